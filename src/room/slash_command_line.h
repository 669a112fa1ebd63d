#pragma once

#include <QString>

#include <optional>

namespace zv {

// A typed line that begins with "/": the command word after the slash, lower-cased, up to
// the first blank, and everything after that blank exactly as typed.
struct SlashCommandLine {
    QString word;
    QString msg;
};

// None for a text that does not begin with "/".
std::optional<SlashCommandLine> splitSlashCommand(const QString &text);

} // namespace zv
