/*
 * Precomputes, in backward passes over one text, tables of where runs of characters end, so that
 * ids and mentions are measured by lookups instead of rescanning. idEnd steps from the sigil to
 * the colon and hands the position after it to serverEnd, which remembers its answers by position;
 * portEnd adds a port. mentionEnd works from the tables alone. Results are positions just past the
 * match, and the tables hold one entry beyond the last character, so a lookup at the end of the
 * text stays in range.
 */
#include "room/matrix_id_scanner.h"

namespace zv {

namespace {

bool isSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isWord(QChar c) {
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool isHexOrColon(QChar c) {
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == ':';
}

bool isSigil(QChar c) {
    return c == QLatin1Char('@') || c == QLatin1Char('#') || c == QLatin1Char('!');
}

// For each position, the end of the run of characters that `belongs` holds for.
template <typename Predicate>
std::vector<qsizetype> runEnds(const QString &text, Predicate belongs) {
    const qsizetype size = text.size();
    // The extra last entry lets the backward pass read i + 1 at the last character. With isWord,
    // "ab c" gives 2, 2, 2, 4, 4: a position outside a run maps to itself.
    std::vector<qsizetype> ends(size_t(size) + 1, size);
    for (qsizetype i = size - 1; i >= 0; --i) {
        ends[size_t(i)] = belongs(text[i]) ? ends[size_t(i) + 1] : i;
    }
    return ends;
}

// For each position, the first position from there on that `stops` holds for.
template <typename Predicate>
std::vector<qsizetype> nextStops(const QString &text, Predicate stops) {
    return runEnds(text, [&stops](QChar c) { return !stops(c); });
}

} // namespace

MatrixIdScanner::MatrixIdScanner(const QString &text)
    : text(text)
    , size(text.size())
    , nextSpaceOrColon(nextStops(text, [](QChar c) { return isSpace(c) || c == QLatin1Char(':'); }))
    , nextBracketOrColon(
          nextStops(text, [](QChar c) { return c == QLatin1Char(']') || c == QLatin1Char(':'); }))
    , wordEnd(runEnds(text, isWord))
    , digitEnd(runEnds(text, isDigit))
    , digitOrDotEnd(runEnds(text, [](QChar c) { return isDigit(c) || c == QLatin1Char('.'); }))
    , hexOrColonEnd(runEnds(text, isHexOrColon))
    , lastWordDot(size_t(size) + 1, -1) {
    for (qsizetype i = size - 1; i >= 0; --i) {
        // Whitespace keeps -1, which cuts the search there; otherwise a dot found later in the run
        // wins. In "a.b.c" entry 0 is 3, not 1.
        if (isSpace(text[i])) {
            continue;
        }
        const qsizetype later = lastWordDot[size_t(i) + 1];
        const bool wordDot = text[i] == QLatin1Char('.') && i + 1 < size && isWord(text[i + 1]);
        lastWordDot[size_t(i)] = later >= 0 ? later : (wordDot ? i : -1);
    }
}

qsizetype MatrixIdScanner::portEnd(qsizetype end) const {
    // A colon without a digit after it stays outside, so "x.org: hi" ends before the colon.
    if (end + 1 < size && text[end] == QLatin1Char(':') && isDigit(text[end + 1])) {
        return digitEnd[size_t(end) + 1];
    }
    return end;
}

std::optional<qsizetype> MatrixIdScanner::serverEnd(qsizetype start) const {
    const auto cached = servers.find(start);
    if (cached != servers.end()) {
        return cached->second;
    }
    std::optional<qsizetype> end;
    // The dot must lie past start, so the name has at least one character before it. For
    // "@a:x.org:80" start is 3, the dot 4, the word ends at 8 and the port at 11.
    if (start < size && !isSpace(text[start]) && lastWordDot[size_t(start) + 1] > start) {
        // A dotted name: the longest run without whitespace that ends in "." and a word.
        end = portEnd(wordEnd[size_t(lastWordDot[size_t(start) + 1]) + 1]);
    } else if (start < size && digitOrDotEnd[size_t(start)] > start) {
        end = portEnd(digitOrDotEnd[size_t(start)]);
    } else if (start + 1 < size && text[start] == QLatin1Char('[') &&
               hexOrColonEnd[size_t(start) + 1] > start + 1 &&
               hexOrColonEnd[size_t(start) + 1] < size &&
               text[hexOrColonEnd[size_t(start) + 1]] == QLatin1Char(']')) {
        end = portEnd(hexOrColonEnd[size_t(start) + 1] + 1);
    }
    servers.emplace(start, end);
    return end;
}

std::optional<qsizetype> MatrixIdScanner::idEnd(qsizetype start) const {
    if (start < 0 || start >= size || !isSigil(text[start])) {
        return std::nullopt;
    }
    // The part before the colon may be empty, and the stop found may be whitespace, which means no
    // id.
    const qsizetype colon = nextSpaceOrColon[size_t(start) + 1];
    if (colon >= size || text[colon] != QLatin1Char(':')) {
        return std::nullopt;
    }
    return serverEnd(colon + 1);
}

std::optional<qsizetype> MatrixIdScanner::mentionEnd(qsizetype start) const {
    if (start < 0 || start + 1 >= size || text[start] != QLatin1Char('@')) {
        return std::nullopt;
    }
    qsizetype end;
    if (text[start + 1] == QLatin1Char('[')) {
        // Brackets may hold spaces but may not be empty. In "@[a b]#12" close is 5, end becomes 6
        // and the "#" suffix carries it to 9.
        const qsizetype close = start + 2 < size ? nextBracketOrColon[size_t(start) + 2] : size;
        if (close >= size || text[close] != QLatin1Char(']') || close == start + 2) {
            return std::nullopt;
        }
        end = close + 1;
    } else if (wordEnd[size_t(start) + 1] > start + 1) {
        end = wordEnd[size_t(start) + 1];
    } else {
        return std::nullopt;
    }
    if (end + 1 < size && text[end] == QLatin1Char('#') && wordEnd[size_t(end) + 1] > end + 1) {
        end = wordEnd[size_t(end) + 1];
    }
    return end;
}

} // namespace zv
