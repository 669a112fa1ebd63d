#include "services/event_date_texts.h"
#include "support/fake_clock.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::inLanguage;

QDateTime local(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

TEST(EventDateTexts, ADateReadsByItsAgeInThaiAndEnglish) {
    struct Case {
        const char *name;
        QDateTime now;
        QDateTime time;
        QString english;
        QString thai;
    };
    const QDateTime wednesday = local(2027, 3, 10, 12, 0);
    const Case cases[] = {
        {"earlier today", wednesday, local(2027, 3, 10, 9, 5), "09:05", "09:05"},
        {"6 days and 23 hours ago", wednesday, wednesday.addSecs(-(6 * 24 + 23) * 3600), "Wed",
         "พ."},
        {"exactly 7 days ago", wednesday, wednesday.addDays(-7), "Mar 3", "3 มี.ค."},
        {"later this year", wednesday, local(2027, 3, 12, 8, 0), "Fri", "ศ."},
        {"30 December seen on 2 January", local(2027, 1, 2, 10, 0), local(2026, 12, 30, 10, 0),
         "Dec 30, 2026", "30 ธ.ค. 2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testing::FakeClock clock(c.now);
        EXPECT_EQ(
            inLanguage(Language::english, [&] { return formatEventDate(c.time, clock.now()); }),
            c.english);
        EXPECT_EQ(inLanguage(Language::thai, [&] { return formatEventDate(c.time, clock.now()); }),
                  c.thai);
    }
}

TEST(EventDateTexts, TheTimeHasTwoDigitHoursAndMinutesAndNoTimeIsEmpty) {
    EXPECT_EQ(
        inLanguage(Language::english, [] { return formatEventTime(local(2027, 3, 10, 7, 3)); }),
        "07:03");
    EXPECT_EQ(formatEventDate(QDateTime(), QDateTime::currentDateTime()), QString());
    EXPECT_EQ(formatEventDate(QDateTime::fromMSecsSinceEpoch(0), QDateTime::currentDateTime()),
              QString());
}

} // namespace
} // namespace zv
