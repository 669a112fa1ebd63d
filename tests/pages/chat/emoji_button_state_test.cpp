#include "pages/chat/emoji_button_state.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// Runs a script against the button and checks it on the way. Steps, space-separated:
// "in:button", "out:panel"  the mouse pointer enters or leaves an area;
// "press"                   the button is pressed;
// "close"                   a tap outside or Escape;
// "hide"                    the page hides the panel by itself (say, the attach menu opened);
// "+150"                    150 ms pass;
// "=open", "=closed"        the panel is shown or not;
// "=pinned", "=unpinned"    the pin;
// "=idle"                   no timer is pending.
struct Script {
    const char *name;
    bool hoverMode;
    const char *steps;
};

class EmojiButtonStateTest : public ::testing::Test {
protected:
    void run(const Script &script) {
        SCOPED_TRACE(script.name);
        auto clock = std::make_shared<testing::FakeClock>();
        bool shown = false;
        std::unique_ptr<EmojiButtonState> state;
        state = std::make_unique<EmojiButtonState>(
            clock, EmojiButtonState::Panel{[&] { return shown; },
                                           [&](bool value) {
                                               shown = value;
                                               state->panelFlagChanged();
                                           }});
        state->setHoverMode(script.hoverMode);
        const QStringList steps =
            QString::fromUtf8(script.steps).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            SCOPED_TRACE(QStringLiteral("step %1: %2").arg(i + 1).arg(step).toStdString());
            const auto area = [](const QString &name) {
                return name == QLatin1String("panel") ? EmojiButtonState::Area::panel
                                                      : EmojiButtonState::Area::button;
            };
            if (step.startsWith(QLatin1String("in:"))) {
                state->pointerEntered(area(step.mid(3)));
            } else if (step.startsWith(QLatin1String("out:"))) {
                state->pointerLeft(area(step.mid(4)));
            } else if (step == QLatin1String("press")) {
                state->pressed();
            } else if (step == QLatin1String("close")) {
                state->close();
            } else if (step == QLatin1String("hide")) {
                shown = false;
                state->panelFlagChanged();
            } else if (step.startsWith(QLatin1Char('+'))) {
                clock->advance(std::chrono::milliseconds(step.mid(1).toInt()));
            } else if (step == QLatin1String("=open")) {
                EXPECT_TRUE(shown);
            } else if (step == QLatin1String("=closed")) {
                EXPECT_FALSE(shown);
            } else if (step == QLatin1String("=pinned")) {
                EXPECT_TRUE(state->pinned());
            } else if (step == QLatin1String("=unpinned")) {
                EXPECT_FALSE(state->pinned());
            } else if (step == QLatin1String("=idle")) {
                EXPECT_FALSE(state->openPending());
                EXPECT_FALSE(state->closePending());
                EXPECT_EQ(clock->pendingTimers(), 0);
            } else {
                ADD_FAILURE() << "unknown step";
            }
        }
    }
};

TEST_F(EmojiButtonStateTest, HoverOpensAndClosesWithItsDelaysAndAPressPins) {
    const Script scripts[] = {
        {"hovering opens after 150 ms", true, "in:button +149 =closed +1 =open =unpinned =idle"},
        {"passing over within 150 ms opens nothing", true,
         "in:button +100 out:button =idle +500 =closed"},
        {"leaving closes after 300 ms", true,
         "in:button +150 =open out:button +299 =open +1 =closed =idle"},
        {"coming back within 300 ms keeps it open", true,
         "in:button +150 out:button +200 in:button +500 =open =idle"},
        {"moving from the button onto the panel keeps it open", true,
         "in:button +150 out:button in:panel +1000 =open out:panel +300 =closed"},
        {"entering the panel before leaving the button keeps it open", true,
         "in:button +150 in:panel out:button +1000 =open"},
        {"a press pins and opens at once", true, "press =open =pinned =idle"},
        {"a pinned panel stays when the pointer leaves", true,
         "in:button press =open =pinned =idle out:button +1000 =open"},
        {"a press cancels a pending open and pins", true,
         "in:button +100 press =open =pinned =idle +100 =open"},
        {"a press pins a panel the hover opened", true,
         "in:button +150 =open press =pinned out:button +1000 =open"},
        {"a second press closes and unpins", true,
         "press press =closed =unpinned =idle in:button +150 =open"},
        {"a press while a close is pending pins instead", true,
         "in:button +150 out:button +100 press =pinned =open +1000 =open"},
        {"a tap outside closes the pinned panel", true, "press close =closed =unpinned =idle"},
        {"a tap outside cancels a pending open", true, "in:button +100 close =idle +200 =closed"},
        {"a closed panel no longer counts as hovered", true,
         "in:button +150 out:button in:panel close in:button +150 =open out:button +300 =closed"},
        {"hidden by the page, the pin goes", true,
         "press hide =unpinned =idle in:button +150 =open out:button +300 =closed"},
        {"the narrow layout toggles and never hovers", false,
         "in:button +500 =closed press =open =unpinned out:button +500 =open press =closed =idle"},
    };
    for (const Script &script : scripts) {
        run(script);
    }
}

TEST_F(EmojiButtonStateTest, TurningNarrowDropsPendingTimersButKeepsThePanel) {
    auto clock = std::make_shared<testing::FakeClock>();
    bool shown = false;
    EmojiButtonState state(clock, {[&] { return shown; }, [&](bool value) { shown = value; }});
    state.setHoverMode(true);
    state.pointerEntered(EmojiButtonState::Area::button);
    clock->advance(std::chrono::milliseconds(150));
    ASSERT_TRUE(shown);
    state.pointerLeft(EmojiButtonState::Area::button);
    state.setHoverMode(false);
    EXPECT_FALSE(state.closePending());
    clock->advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(shown) << "the docked panel takes over";
}

} // namespace
} // namespace zv
