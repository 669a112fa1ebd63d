/*
 * Publishes the current language's texts as QML properties, refilled in one insert whenever the
 * language is set.
 */
#include "app/app_strings.h"

namespace zv {

AppStrings::AppStrings(const L10n &strings, QObject *parent)
    : QQmlPropertyMap(this, parent)
    , strings_(&strings) {
    setStrings(strings);
}

void AppStrings::setStrings(const L10n &strings) {
    // Only the address is kept, so the L10n must live as long as it is in use here.
    strings_ = &strings;
    QVariantHash texts;
    for (L10nKey key : allL10nKeys()) {
        texts.insert(l10nKeyName(key), strings.text(key));
    }
    texts.insert(QStringLiteral("localeName"), strings.localeName());
    insert(texts);
}

QString AppStrings::format(const QString &key, const QStringList &values) const {
    const std::optional<L10nKey> found = l10nKeyFromName(key);
    // An unknown key gives a null string.
    return found ? strings_->text(*found, values) : QString();
}

} // namespace zv
