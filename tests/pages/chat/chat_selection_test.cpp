#include "pages/chat/chat_selection.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(ChatSelection, SelectedEventsStayOldestFirstAndOnlyLoadedOnesAreSelected) {
    struct Step {
        enum { toggle, enterMode, clear, deselectAll } action;
        QString eventId;
        QStringList selected;
        bool active;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    };
    const Case cases[] = {
        {"picked newest first, kept oldest first",
         {{Step::toggle, "$30", {"$30"}, true},
          {Step::toggle, "$10", {"$10", "$30"}, true},
          {Step::toggle, "$20", {"$10", "$20", "$30"}, true}}},
        {"a second pick deselects",
         {{Step::toggle, "$10", {"$10"}, true}, {Step::toggle, "$10", {}, false}}},
        {"an event not loaded is not selected", {{Step::toggle, "$99", {}, false}}},
        {"selection mode with nothing selected",
         {{Step::enterMode, "", {}, true},
          {Step::toggle, "$10", {"$10"}, true},
          {Step::toggle, "$10", {}, false}}},
        {"deselecting all keeps the mode",
         {{Step::enterMode, "", {}, true},
          {Step::deselectAll, "", {}, true},
          {Step::clear, "", {}, false}}},
        {"clear ends it", {{Step::toggle, "$20", {"$20"}, true}, {Step::clear, "", {}, false}}},
    };
    const QHash<QString, qint64> loaded{{"$10", 10}, {"$20", 20}, {"$30", 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatSelection selection([&](const QString &id) -> std::optional<qint64> {
            if (!loaded.contains(id)) {
                return std::nullopt;
            }
            return loaded.value(id);
        });
        int changes = 0;
        QObject::connect(&selection, &ChatSelection::changed, [&] { ++changes; });
        for (const Step &step : c.steps) {
            switch (step.action) {
            case Step::toggle:
                selection.toggle(step.eventId);
                break;
            case Step::enterMode:
                selection.enterMode();
                break;
            case Step::clear:
                selection.clear();
                break;
            case Step::deselectAll:
                selection.deselectAll();
                break;
            }
            EXPECT_EQ(QStringList(selection.eventIds()), step.selected);
            EXPECT_EQ(selection.active(), step.active);
            EXPECT_EQ(selection.count(), step.selected.size());
            EXPECT_EQ(selection.oldest(), step.selected.value(0));
        }
        EXPECT_EQ(changes, c.steps.size());
    }
}

} // namespace
} // namespace zv
