#pragma once

#include <QString>

#include <optional>

namespace zv {

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool meta = false;
};

// Whether Enter sends: never with Shift; with Control or Meta always; else by the setting.
bool enterSends(bool sendOnEnter, KeyModifiers modifiers);

// The text after Enter on a markdown list line: the next item's prefix appended at the end of
// the text. None when the caret line is no list item or an empty one (a plain line break ends
// the list).
std::optional<QString> continueMarkdownList(const QString &text, int caret);

struct TextSelection {
    QString text;
    int start = 0;
    int end = 0;
};
// Replaces the selection by the inserted text, the caret after it; a negative selection appends.
TextSelection insertTextAtSelection(const TextSelection &value, const QString &inserted);

// "png", "jpeg", "gif" or "webp" by the first bytes, else none.
std::optional<QString> sniffPastedImageType(const QByteArray &bytes);

} // namespace zv
