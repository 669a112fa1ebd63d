#include "room/slash_command_line.h"

namespace zv {

std::optional<SlashCommandLine> splitSlashCommand(const QString &text) {
    if (!text.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const QString rest = text.mid(1);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        return SlashCommandLine{rest.toLower(), QString()};
    }
    return SlashCommandLine{rest.left(blank).toLower(), rest.mid(blank + 1)};
}

} // namespace zv
