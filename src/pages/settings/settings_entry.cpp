#include "pages/settings/settings_entry.h"

namespace zv {

QStringList entryKeys(const QList<SettingsEntry> &entries) {
    QStringList keys;
    for (const SettingsEntry &entry : entries) {
        keys.append(entry.key);
    }
    return keys;
}

} // namespace zv
