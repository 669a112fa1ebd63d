#include "pages/admin/admin_console_model.h"
#include "pages/admin/reports_page_controller.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::ScriptedResponse;

const QString joinedRoom = QStringLiteral("!joined:localhost");

QJsonObject reportJson(qint64 id, const QString &roomId) {
    return QJsonObject{{"report_id", id},
                       {"received_ts", 1'700'000'000},
                       {"room_id", roomId},
                       {"event_id", QStringLiteral("$e&%1").arg(id)},
                       {"reporter_id", "@bob:localhost"},
                       {"reason", "Rude\n> hello there"}};
}

class ReportsPageControllerTest : public testing::AdminCompanyFixture {
protected:
    void SetUp() override {
        AdminCompanyFixture::SetUp();
        model = std::make_unique<AdminConsoleModel>(api);
        model->setWhoami(aliceAsAdmin());
        ReportsPageEnvironment environment;
        environment.go = [this](const QString &location) { visited.append(location); };
        environment.joinedRoomName = [](const QString &roomId) -> std::optional<QString> {
            if (roomId == joinedRoom) {
                return QStringLiteral("Team");
            }
            return std::nullopt;
        };
        environment.clock = clock;
        page = std::make_unique<ReportsPageController>(model.get(), std::move(environment));
    }

    std::unique_ptr<AdminConsoleModel> model;
    std::unique_ptr<ReportsPageController> page;
    QStringList visited;
};

TEST_F(ReportsPageControllerTest, CardsNameTheSenderOrFallBackAndGoToJoinedChatsOnly) {
    const testing::LanguageScope english(Language::english);
    QJsonObject named = reportJson(1, joinedRoom);
    named.insert("sender_id", "@bob:localhost");
    named.insert("sender_name", "Bob");
    QJsonObject idOnly = reportJson(2, QStringLiteral("!other:localhost"));
    idOnly.insert("sender_id", "@carol:localhost");
    company.addReport(named);
    company.addReport(idOnly);
    company.addReport(reportJson(3, QStringLiteral("!other:localhost")));
    EXPECT_TRUE(page->loading());
    await(model->reloadReports());
    const QList<ReportRow> rows = page->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].title, "Message from Bob");
    EXPECT_EQ(rows[1].title, "Message from @carol:localhost");
    EXPECT_EQ(rows[2].title, "Reported messages");
    EXPECT_EQ(rows[0].roomName, "Team");
    EXPECT_TRUE(rows[1].roomName.isEmpty());
    EXPECT_EQ(rows[0].quote, "hello there");
    EXPECT_EQ(rows[0].words, "Rude");
    EXPECT_EQ(rows[0].reporterLine, "Reported by @bob:localhost");
    EXPECT_TRUE(rows[0].canGoToChat);
    EXPECT_FALSE(rows[1].canGoToChat);
    EXPECT_FALSE(page->loading());

    page->goToChat(2);
    page->goToChat(1);
    EXPECT_EQ(visited, QStringList{QStringLiteral("/rooms/%21joined%3Alocalhost?event=%24e%261")});
}

TEST_F(ReportsPageControllerTest, HandledTakesTheReportOffAndAFailureIsReported) {
    const testing::LanguageScope english(Language::english);
    company.addReport(reportJson(1, joinedRoom));
    company.addReport(reportJson(2, joinedRoom));
    await(model->reloadReports());
    await(page->handleTask(1));
    ASSERT_EQ(page->rows().size(), 1);
    EXPECT_EQ(api->openReportCount(), 1);

    QStringList reported;
    QObject::connect(page.get(), &ReportsPageController::errorReported,
                     [&](const QString &text) { reported.append(text); });
    company.enqueue(QStringLiteral("admin/reports/handle"),
                    ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500));
    await(page->handleTask(2));
    EXPECT_EQ(page->rows().size(), 1);
    EXPECT_FALSE(page->rows()[0].handling);
    EXPECT_EQ(reported,
              QStringList{QStringLiteral("Cannot connect. Check your connection and try again.")});

    await(page->handleTask(2));
    EXPECT_TRUE(page->empty());
}

} // namespace
} // namespace zv
