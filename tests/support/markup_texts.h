#pragma once

#include <QObject>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QStringList>

// Texts that senders and servers control, written as markup. A view shows each of them as
// written; drawn as markup they would change sizes, add links or load pictures.
namespace zv::testing {

inline const QString markupFont = QStringLiteral("<font size=\"7\">");
inline const QString markupLink = QStringLiteral("<a href=\"x\">");
inline const QString markupImage = QStringLiteral("<img src=\"image://probe/");
// Short enough for a reaction chip, which cuts longer keys.
inline const QString markupUnderline = QStringLiteral("<u>7</u>");

inline bool holdsMarkup(const QString &text) {
    for (const QString &marker : {markupFont, markupLink, markupImage, markupUnderline}) {
        if (text.contains(marker)) {
            return true;
        }
    }
    return false;
}

namespace detail {
inline QObject *findViewObject(QObject *object, const QString &name, QSet<QObject *> &seen) {
    if (!object || seen.contains(object)) {
        return nullptr;
    }
    seen.insert(object);
    if (object->objectName() == name) {
        return object;
    }
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findViewObject(child, name, seen)) {
                return found;
            }
        }
    }
    for (QObject *child : object->children()) {
        if (QObject *found = findViewObject(child, name, seen)) {
            return found;
        }
    }
    return nullptr;
}
} // namespace detail

// An object of the view by its name, in the item tree or among QObject children (list
// delegates have no QObject parent, popups no parent item while closed).
inline QObject *findViewObject(QObject *root, const QString &name) {
    QSet<QObject *> seen;
    return detail::findViewObject(root, name, seen);
}

struct MarkupTexts {
    // Every text item under the root that shows one of the marked-up texts.
    QStringList shown;
    // Those of them that read their text as markup (any format but plain text).
    QStringList readAsMarkup;
};

namespace detail {
inline void collectMarkupTexts(QObject *object, QSet<QObject *> &seen, MarkupTexts &out) {
    if (!object || seen.contains(object)) {
        return;
    }
    seen.insert(object);
    // Texts in the scene; a style's default part that a view replaced (a dialog's own title
    // label) is in none.
    const bool text = (object->inherits("QQuickText") || object->inherits("QQuickTextEdit")) &&
                      static_cast<QQuickItem *>(object)->window();
    if (text) {
        const QString shown = object->property("text").toString();
        if (holdsMarkup(shown)) {
            out.shown.append(shown);
            // Qt::PlainText is 0 for Text and TextEdit alike.
            if (object->property("textFormat").toInt() != 0) {
                out.readAsMarkup.append(
                    QStringLiteral("%1 \"%2\" (format %3)")
                        .arg(object->objectName().isEmpty()
                                 ? QString::fromLatin1(object->metaObject()->className())
                                 : object->objectName(),
                             shown)
                        .arg(object->property("textFormat").toInt()));
            }
        }
    }
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems()) {
            collectMarkupTexts(child, seen, out);
        }
    }
    for (QObject *child : object->children()) {
        collectMarkupTexts(child, seen, out);
    }
}
} // namespace detail

// The texts under `root` that hold marked-up sender or server text, and how they read it.
inline MarkupTexts markupTextsUnder(QObject *root) {
    MarkupTexts out;
    QSet<QObject *> seen;
    detail::collectMarkupTexts(root, seen, out);
    return out;
}

} // namespace zv::testing
