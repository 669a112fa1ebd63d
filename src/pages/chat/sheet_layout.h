#pragma once

#include <QEasingCurve>
#include <QSizeF>

#include <chrono>

namespace zv {

// Where the shared sheets of the chat page go and how they move: bottom sheets of at most
// 512 wide, and sheets that become a dialog in the wide layout.
struct SheetPlacement {
    // A dialog in the middle of the window, else a sheet at the bottom.
    bool dialog = false;
    // The largest size the content may take.
    QSizeF maximum;
};

// The list of actions as a bottom sheet.
SheetPlacement constrainedSheetPlacement(QSizeF window);
// A view as a dialog in the wide layout (above 840 wide), else as a bottom sheet; the
// keyboard's height adds to the sheet's room.
SheetPlacement adaptiveSheetPlacement(QSizeF window, qreal keyboardHeight = 0);

struct AnimationStyle {
    QEasingCurve forward;
    std::chrono::milliseconds forwardDuration{0};
    QEasingCurve reverse;
    std::chrono::milliseconds reverseDuration{0};
};

// The app's sheet motion; no motion when the platform asks for reduced animations.
AnimationStyle
animationStyleFor(bool animationsDisabled,
                  std::chrono::milliseconds duration = std::chrono::milliseconds(240));
// 1.0 (the end state) when animations are off, else the running value.
qreal animatedOrStatic(bool animationsDisabled, qreal value);

} // namespace zv
