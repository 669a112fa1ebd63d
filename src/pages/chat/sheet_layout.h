#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Where the shared sheets of the chat page go: bottom sheets of at most 512 wide, and sheets
// that become a dialog in the wide layout. They move on the app's transition curve
// (Theme.easingEnter and Theme.easingExit).
struct SheetPlacement {
    Q_GADGET
    QML_VALUE_TYPE(sheetPlacement)
    Q_PROPERTY(bool dialog MEMBER dialog)
    Q_PROPERTY(qreal width READ width)
    Q_PROPERTY(qreal height READ height)
    Q_PROPERTY(qreal bottomInset MEMBER bottomInset)

public:
    // A dialog in the middle of the window, else a sheet at the bottom.
    bool dialog = false;
    // The largest size the content may take.
    QSizeF maximum{512, 600};
    // A bottom sheet stands this far above the window's bottom (the on-screen keyboard).
    qreal bottomInset = 0;

    qreal width() const { return maximum.width(); }
    qreal height() const { return maximum.height(); }
};

// The list of actions as a bottom sheet.
SheetPlacement constrainedSheetPlacement(QSizeF window);
// A view as a dialog in the wide layout (above 840 wide), else as a bottom sheet; the
// keyboard's height adds to the sheet's room.
SheetPlacement adaptiveSheetPlacement(QSizeF window, qreal keyboardHeight = 0);
// A form (the add-employee dialogs): a dialog at most 480 wide in the wide layout, else a
// bottom sheet at most 85 % of the height above the on-screen keyboard.
SheetPlacement formSheetPlacement(QSizeF window, qreal keyboardHeight = 0);

// The add-contact sheet: a dialog 420 wide in the wide layout, else a bottom sheet as tall as
// the window.
SheetPlacement contactSheetPlacement(QSizeF window);

// The About page: a dialog at most 520 wide and 85 % of the window's height in the wide
// layout, else a bottom sheet of at most 90 % of its height.
SheetPlacement aboutSheetPlacement(QSizeF window);

} // namespace zv
