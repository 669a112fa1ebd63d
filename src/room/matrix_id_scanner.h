#pragma once

#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace zv {

// Finds Matrix ids and mentions at given positions of one text, in time linear in the
// text however many positions are asked: the same matches as the patterns
//   [@#!][^\s:]*:(?:[^\s]+\.\w+|[\d\.]+|\[[a-fA-F0-9:]+\])(?::\d+)?   (an id)
//   @(?:\[[^\]:]+\]|\w+)(?:#\w+)?                                       (a mention)
// with ASCII \s, \w and \d, where a backtracking matcher would take quadratic time on
// texts such as a long run of "@".
class MatrixIdScanner {
public:
    explicit MatrixIdScanner(const QString &text);

    // End of the id that starts at `start`, if one does.
    std::optional<qsizetype> idEnd(qsizetype start) const;
    // End of the mention that starts at `start`, if one does.
    std::optional<qsizetype> mentionEnd(qsizetype start) const;

private:
    std::optional<qsizetype> serverEnd(qsizetype start) const;
    qsizetype portEnd(qsizetype end) const;

    QString text;
    qsizetype size;
    std::vector<qsizetype> nextSpaceOrColon;
    std::vector<qsizetype> nextBracketOrColon;
    std::vector<qsizetype> wordEnd;
    std::vector<qsizetype> digitEnd;
    std::vector<qsizetype> digitOrDotEnd;
    std::vector<qsizetype> hexOrColonEnd;
    // The last "." followed by a word character in the whitespace-free run from here on.
    std::vector<qsizetype> lastWordDot;
    mutable std::unordered_map<qsizetype, std::optional<qsizetype>> servers;
};

} // namespace zv
