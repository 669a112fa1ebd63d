#include "pages/chat_details/member_choice.h"
#include "support/coro.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");

// The member picker of the group pages, with a view that answers on a later turn of the event
// loop, as the sheet does.
TEST(MemberPicker, GivesTheMemberTheSheetNamesOrNothing) {
    struct Case {
        const char *name;
        std::optional<QString> answer;
        bool pageEnds;
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        {"Carol chosen", carol, false, carol},
        {"dismissed", QString(), false, std::nullopt},
        {"dismissed without an answer", std::nullopt, false, std::nullopt},
        {"someone not offered", QStringLiteral("@eve:localhost"), false, std::nullopt},
        {"the page ended before the answer", carol, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageState page;
        std::shared_ptr<PendingMemberChoice> open;
        QString shownTitle;
        QStringList shownRows;
        const ShowMemberPickerSheet show = [&](const QString &title,
                                               const QList<MemberRowItem> &rows) {
            shownTitle = title;
            for (const MemberRowItem &row : rows) {
                shownRows.append(row.userId);
            }
            QTimer::singleShot(0, [&] {
                if (c.pageEnds) {
                    page.dispose();
                }
                answerMemberPicker(open, c.answer);
            });
        };
        const std::optional<RoomMember> chosen = await(
            showMemberPicker(open, page.ticket(), show,
                             {RoomMember::fromProfile(bob, nullptr, QStringLiteral("join")),
                              RoomMember::fromProfile(carol, nullptr, QStringLiteral("join"))},
                             QStringLiteral("Add admin")));
        EXPECT_EQ(shownTitle, QStringLiteral("Add admin"));
        EXPECT_EQ(shownRows, (QStringList{bob, carol}));
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->userId()) : std::nullopt, c.chosen);
        EXPECT_FALSE(open) << "the answered choice is let go";
    }
}

// A second choice dismisses the first, whose page gets nothing; the answer goes to the second.
TEST(MemberPicker, ASecondChoiceDismissesTheFirst) {
    PageState page;
    std::shared_ptr<PendingMemberChoice> open;
    const ShowMemberPickerSheet show = [](const QString &, const QList<MemberRowItem> &) {};
    const QList<RoomMember> members{RoomMember::fromProfile(bob, nullptr, QStringLiteral("join"))};
    QCoro::Task<std::optional<RoomMember>> first =
        showMemberPicker(open, page.ticket(), show, members, QStringLiteral("Add admin"));
    QCoro::Task<std::optional<RoomMember>> second =
        showMemberPicker(open, page.ticket(), show, members, QStringLiteral("Add admin"));
    EXPECT_FALSE(await(std::move(first)));
    answerMemberPicker(open, bob);
    const std::optional<RoomMember> chosen = await(std::move(second));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->userId(), bob);
}

} // namespace
} // namespace zv::testing
