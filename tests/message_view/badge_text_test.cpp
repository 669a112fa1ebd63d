#include "message_view/message_delivery.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

// The badge's time: "HH:mm", and for a selected message the date in the medium pattern of
// the app's language with the time to the second.
TEST(BadgeTextTest, ASelectedMessageShowsItsDateInTheLanguagesMediumPattern) {
    struct Case {
        const char *name;
        QLocale::Language language;
        bool fullTime;
        bool edited;
        EventStatus status;
        QString expected;
    };
    const Case cases[] = {
        {"time only", QLocale::English, false, false, EventStatus::synced, "13:04"},
        {"english, selected", QLocale::English, true, false, EventStatus::synced,
         "Jan 2, 2027, 13:04:05"},
        {"thai, selected", QLocale::Thai, true, false, EventStatus::synced,
         QStringLiteral("2 ม.ค. 2027, 13:04:05")},
        {"edited and failed", QLocale::English, false, true, EventStatus::error,
         "(edited) 13:04 Could not be sent"},
    };
    const BadgeTexts texts{QStringLiteral("(edited)"), QStringLiteral("Could not be sent")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event event({}, QStringLiteral("m.room.message"), QStringLiteral("$e"),
                          QStringLiteral("@bob:localhost"),
                          QDateTime(QDate(2027, 1, 2), QTime(13, 4, 5)), nullptr, c.status);
        EXPECT_EQ(badgeText(event, c.edited, c.fullTime, QLocale(c.language), texts), c.expected);
    }
}

} // namespace
} // namespace zv
