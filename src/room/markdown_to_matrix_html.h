#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

// One emote pack as the converter sees it: short code -> image URL ("mxc://...").
struct EmotePack {
    QString name;
    QMap<QString, QString> emotes;
};

// Packs in their order; a short code named without a pack takes the first pack that has it.
using EmotePacks = QList<EmotePack>;

// Asked at most once per conversion, at the first emote short code.
using EmotePacksProvider = std::function<EmotePacks()>;

// The matched mention text (@name, @[Display Name], @name#tag) -> a Matrix user id.
using MentionResolver = std::function<std::optional<QString>(const QString &mention)>;

// The "org.matrix.custom.html" form of composer text: markdown with the Matrix extensions
// (pills, mentions, emotes, spoilers, maths). Raw HTML typed by the user is kept as text;
// a single paragraph comes without its <p> tags.
QString markdownToMatrixHtml(const QString &text, bool convertLinebreaks,
                             const EmotePacksProvider &getEmotePacks = {},
                             const MentionResolver &getMention = {});

// The same conversion under the name the sending code uses, with the providers in its order.
inline QString markdownToHtml(const QString &text, bool convertLinebreaks,
                              const MentionResolver &getMention = {},
                              const EmotePacksProvider &getEmotePacks = {}) {
    return markdownToMatrixHtml(text, convertLinebreaks, getEmotePacks, getMention);
}

// Splits `html` at the start and end tags of `element` and replaces the newlines of the pieces
// inside the element (with `exclude`, of the pieces outside it) by `replacement`.
QString convertLinebreaksToBr(const QString &html, const QString &element, bool exclude = false,
                              const QString &replacement = QStringLiteral("<br/>"));

} // namespace zv
