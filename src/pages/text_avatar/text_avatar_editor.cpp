/*
 * Keeps the text and colour being edited and ends the dialog with either a drawn photo or a
 * cancellation. busy_ is set when drawing starts and is not cleared again; closed_ is set just
 * before the closing signal. Together they let at most one of saved and cancelled go out, once.
 */
#include "pages/text_avatar/text_avatar_editor.h"

#include "api/async.h"
#include "pages/text_avatar/text_avatar.h"

#include <QPointer>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

TextAvatarEditorState::TextAvatarEditorState(const QString &initialText, QColor color,
                                             QObject *parent)
    : QObject(parent)
    , text_(normalizeTextAvatarText(initialText))
    , color_(color.isValid() ? color : textAvatarDefaultColor()) {}

QString TextAvatarEditorState::normalizedText() const {
    return normalizeTextAvatarText(text_);
}

void TextAvatarEditorState::setColor(const QColor &color) {
    // Setting the same colour again emits nothing, which keeps a two-way binding from looping.
    if (color.isValid() && color != color_) {
        color_ = color;
        emit changed();
    }
}

QColor TextAvatarEditorState::contrastColor() const {
    return textAvatarContrastColor(color_);
}

bool TextAvatarEditorState::canSave() const {
    return !busy_ && !normalizedText().isEmpty();
}

QVariantList TextAvatarEditorState::palette() {
    QVariantList values;
    for (const QColor &color : textAvatarPalette()) {
        values.append(QVariant::fromValue(color));
    }
    return values;
}

QString TextAvatarEditorState::edit(const QString &proposed) {
    // The raw text is kept, so a space typed at the end stays in the field while normalizedText
    // leaves it out. Spaces count towards the limit here: "  abc" has five characters and is
    // refused.
    if (proposed != text_ && graphemeCount(proposed) <= textAvatarMaxCharacters) {
        text_ = proposed;
        emit changed();
    }
    return text_;
}

QString TextAvatarEditorState::swatchKey(const QColor &color) const {
    return textAvatarSwatchKey(color);
}

QColor TextAvatarEditorState::contrastOf(const QColor &color) const {
    return textAvatarContrastColor(color);
}

void TextAvatarEditorState::save() {
    const QString text = normalizedText();
    if (text.isEmpty() || busy_ || closed_) {
        return;
    }
    // Stays set: the dialog closes with the photo.
    busy_ = true;
    emit changed();
    const QPointer<TextAvatarEditorState> self(this);
    // The lambda captures nothing and takes its values as parameters. Those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    runDetached(
        [](QPointer<TextAvatarEditorState> self, QColor color, QString text) -> QCoro::Task<void> {
            auto draw = [color, text] { return renderTextAvatarPng(color, text); };
            QByteArray png = co_await QtConcurrent::run(std::move(draw));
            // The state may have been destroyed while the worker drew, so self is checked before
            // any member is read.
            if (!self || self->closed_) {
                co_return;
            }
            self->closed_ = true;
            emit self->saved(TextAvatarResult{text, color, std::move(png)});
        }(self, color_, text));
}

void TextAvatarEditorState::cancel() {
    if (busy_ || closed_) {
        return;
    }
    closed_ = true;
    emit cancelled();
}

} // namespace zv
