/*
 * Pins down the size limits of chat sheets and dialogs for given window sizes, and whether a
 * window gets a dialog or a sheet. The placement functions take plain numbers and return a
 * SheetPlacement, so no window is needed.
 */
#include "pages/chat/sheet_layout.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(SheetLayout, SheetsAndDialogsKeepTheirLimits) {
    struct Case {
        const char *name;
        QSizeF window;
        qreal keyboard;
        bool adaptive;
        bool dialog;
        QSizeF maximum;
    };
    // A low window leaves 32 in height: 500 gives 468. The adaptive sheet's 600 grows by the
    // keyboard's height, so 300 gives 900.
    const Case cases[] = {
        {"bottom sheet in a low window", {700, 500}, 0, false, false, {512, 468}},
        {"adaptive in a wide window", {900, 1000}, 0, true, true, {480, 720}},
        {"adaptive narrow", {800, 1000}, 0, true, false, {512, 600}},
        {"adaptive narrow with a keyboard", {800, 1000}, 300, true, false, {512, 900}},
        {"adaptive narrow and low", {400, 500}, 0, true, false, {400, 468}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The keyboard reaches only the adaptive call.
        const SheetPlacement placement = c.adaptive ? adaptiveSheetPlacement(c.window, c.keyboard)
                                                    : constrainedSheetPlacement(c.window);
        EXPECT_EQ(placement.dialog, c.dialog);
        EXPECT_EQ(placement.maximum, c.maximum);
    }
}

TEST(SheetLayout, AFormIsANarrowDialogWhenWideElseASheetAboveTheKeyboard) {
    // Narrow sheets take 85% of the height left above the keyboard: 1000 gives 850, and (1000 -
    // 400) * 0.85 gives 510.
    const struct {
        const char *name;
        QSizeF window;
        qreal keyboard;
        bool dialog;
        QSizeF maximum;
    } cases[] = {
        {"wide", {1200, 900}, 0, true, {480, 720}},
        {"wide and low", {900, 400}, 0, true, {480, 368}},
        {"narrow", {600, 1000}, 0, false, {600, 850}},
        {"narrow with a keyboard", {600, 1000}, 400, false, {600, 510}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SheetPlacement placement = formSheetPlacement(c.window, c.keyboard);
        EXPECT_EQ(placement.dialog, c.dialog);
        // QSizeF compares fuzzily, so a height computed as a fraction need not be bit-exact.
        EXPECT_EQ(placement.maximum, c.maximum);
        EXPECT_EQ(placement.bottomInset, c.dialog ? 0 : c.keyboard);
    }
}

TEST(SheetLayout, TheContactSheetIsANarrowDialogWhenWideElseAsTallAsTheWindow) {
    // Here a narrow sheet keeps the full window height, with its width capped at 512; the dialog
    // still leaves 32 in a low window.
    const struct {
        const char *name;
        QSizeF window;
        bool dialog;
        QSizeF maximum;
    } cases[] = {
        {"wide", {1200, 900}, true, {420, 720}},
        {"wide and low", {900, 400}, true, {420, 368}},
        {"narrow and tall", {600, 1000}, false, {512, 1000}},
        {"narrow", {400, 700}, false, {400, 700}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SheetPlacement placement = contactSheetPlacement(c.window);
        EXPECT_EQ(placement.dialog, c.dialog);
        EXPECT_EQ(placement.maximum, c.maximum);
    }
}

} // namespace
} // namespace zv
