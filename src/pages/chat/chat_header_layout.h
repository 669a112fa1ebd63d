#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The chat page's top bar: a row of the leading view, the title and the action views, and
// under it, when it has one, the bottom view; it stands inset from the window's edges.
inline constexpr int chatHeaderGap = 8;
inline constexpr int chatHeaderSideInset = 16;
inline constexpr int chatHeaderTopInset = 4;
inline constexpr int chatHeaderBottomInset = 8;
inline constexpr int chatHeaderBottomRadius = 20;
inline constexpr int chatHeaderTitleMorphMs = 200;

// The height the bar asks for: the row, the insets above and below it, and the bottom view
// with the gap above it when its height is above 0.
double chatHeaderImplicitHeight(double barHeight, double bottomHeight);
// The title stands on its glass pill unless the bar shows it plain (the chat page does in
// selection mode, ChatSelection.active).
bool chatHeaderTitleOnGlass(bool plainTitle);
// A header, composer, search or action-bar button stands on a glass surface of its own in
// the narrow layout only.
bool narrowLayoutGlassShown(bool wideLayout);

// The rules above and their measures for the views.
class ChatHeaderLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int gap READ gap CONSTANT)
    Q_PROPERTY(int sideInset READ sideInset CONSTANT)
    Q_PROPERTY(int topInset READ topInset CONSTANT)
    Q_PROPERTY(int bottomInset READ bottomInset CONSTANT)
    Q_PROPERTY(int bottomRadius READ bottomRadius CONSTANT)
    Q_PROPERTY(int titleMorphDuration READ titleMorphDuration CONSTANT)

public:
    using QObject::QObject;

    static int gap() { return chatHeaderGap; }
    static int sideInset() { return chatHeaderSideInset; }
    static int topInset() { return chatHeaderTopInset; }
    static int bottomInset() { return chatHeaderBottomInset; }
    static int bottomRadius() { return chatHeaderBottomRadius; }
    static int titleMorphDuration() { return chatHeaderTitleMorphMs; }

    Q_INVOKABLE double implicitHeight(double barHeight, double bottomHeight) const {
        return chatHeaderImplicitHeight(barHeight, bottomHeight);
    }
    Q_INVOKABLE bool titleOnGlass(bool plainTitle) const {
        return chatHeaderTitleOnGlass(plainTitle);
    }
    Q_INVOKABLE bool glassShown(bool wideLayout) const {
        return narrowLayoutGlassShown(wideLayout);
    }
};

} // namespace zv
