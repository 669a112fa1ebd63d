/*
 * Checks the easing function and the two functions that turn a transition kind and a progress
 * value into opacity, scale and offsets. Tables of cases cover start, middle and end, and the
 * middle values are derived from the easing function itself. Page transitions and reveals are
 * tested apart because they treat the opacity of a slide differently.
 */
#include "app/app_transition.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(AppTransitionTest, EachKindMovesItsChildAlongTheEasedCurve) {
    // Ends and a mid point: the forward curve is ahead of linear, the reverse one behind.
    EXPECT_DOUBLE_EQ(easedTransitionProgress(0.0, false), 0.0);
    EXPECT_DOUBLE_EQ(easedTransitionProgress(1.0, false), 1.0);
    // Linear progress would be 0.5 here. Bounds are used instead of exact values, so the curve may
    // change a little without failing the test.
    EXPECT_GT(easedTransitionProgress(0.5, false), 0.8);
    EXPECT_LT(easedTransitionProgress(0.5, true), 0.35);

    struct Case {
        const char *name;
        TransitionKind kind;
        double t;
        // The values are opacity, scale, dx and dy, in that order.
        TransitionEffect expected;
    };
    const Case cases[] = {
        {"fade starts hidden", TransitionKind::fade, 0.0, {0.0, 1.0, 0.0, 0.0}},
        {"scale starts small", TransitionKind::scale, 0.0, {0.0, 0.96, 0.0, 0.0}},
        {"rise starts below", TransitionKind::rise, 0.0, {0.0, 1.0, 0.0, 12.0}},
        {"slide starts a width to the right", TransitionKind::slide, 0.0, {1.0, 1.0, 300.0, 0.0}},
        {"scale ends in place", TransitionKind::scale, 1.0, {1.0, 1.0, 0.0, 0.0}},
        {"slide ends in place", TransitionKind::slide, 1.0, {1.0, 1.0, 0.0, 0.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 12.0 is the distance a rise starts below its place, and the 300.0 is the width a
        // slide starts to the right.
        const TransitionEffect effect = appTransitionEffect(c.kind, c.t, false, 12.0, 300.0);
        EXPECT_NEAR(effect.opacity, c.expected.opacity, 1e-9);
        EXPECT_NEAR(effect.scale, c.expected.scale, 1e-9);
        EXPECT_NEAR(effect.dx, c.expected.dx, 1e-9);
        EXPECT_NEAR(effect.dy, c.expected.dy, 1e-9);
    }
    // Disabled animations show the child as it is, at any moment.
    EXPECT_EQ(appTransitionEffect(TransitionKind::rise, 0.0, false, 12.0, 300.0, true),
              TransitionEffect{});
}

// A revealed child fades in with every kind, a slide as well (a page's slide does not fade).
TEST(AppTransitionTest, ARevealFadesItsChildInWithEveryKind) {
    struct Case {
        const char *name;
        TransitionKind kind;
        double t;
        bool reverse;
        TransitionEffect expected;
    };
    // Taken from the easing function so that opacity and offset must follow the same curve. As
    // halfIn is above 0.8, a slide half way in has less than 60 of its 300 left to travel; half
    // way out, with halfOut below 0.35, it is more than 195 away.
    const double halfIn = easedTransitionProgress(0.5, false);
    const double halfOut = easedTransitionProgress(0.5, true);
    const Case cases[] = {
        {"slide starts hidden a width to the right",
         TransitionKind::slide,
         0.0,
         false,
         {0.0, 1.0, 300.0, 0.0}},
        {"slide half way in",
         TransitionKind::slide,
         0.5,
         false,
         {halfIn, 1.0, 300.0 * (1.0 - halfIn), 0.0}},
        {"slide half way out",
         TransitionKind::slide,
         0.5,
         true,
         {halfOut, 1.0, 300.0 * (1.0 - halfOut), 0.0}},
        {"slide ends in place", TransitionKind::slide, 1.0, false, {1.0, 1.0, 0.0, 0.0}},
        {"fade as the app's", TransitionKind::fade, 0.5, false, {halfIn, 1.0, 0.0, 0.0}},
        {"rise as the app's", TransitionKind::rise, 0.0, false, {0.0, 1.0, 0.0, 12.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TransitionEffect effect = revealTransitionEffect(c.kind, c.t, c.reverse, 12.0, 300.0);
        EXPECT_NEAR(effect.opacity, c.expected.opacity, 1e-9);
        EXPECT_NEAR(effect.scale, c.expected.scale, 1e-9);
        EXPECT_NEAR(effect.dx, c.expected.dx, 1e-9);
        EXPECT_NEAR(effect.dy, c.expected.dy, 1e-9);
    }
    // Uses progress 0, where a slide would otherwise be hidden and offset by 300, so the disabled
    // flag alone accounts for the default effect.
    EXPECT_EQ(revealTransitionEffect(TransitionKind::slide, 0.0, false, 12.0, 300.0, true),
              TransitionEffect{})
        << "with animations disabled the child shows as it is";
}

} // namespace
} // namespace zv
