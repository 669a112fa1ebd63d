#include "app/run_with_loading_dialog.h"
#include "pages/settings/blocked_users_controller.h"
#include "support/language_scope.h"
#include "support/next_signal.h"
#include "support/signal_recorder.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString ignoredPath =
    QStringLiteral("/_matrix/client/v3/user/@alice:localhost/account_data/m.ignored_user_list");

// Shows the loading dialog until it closes; a failed one is closed at once, as a user would.
class ClosingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        ++shown;
        if (!dialog.failed()) {
            QObject::connect(&dialog, &LoadingDialog::changed, &dialog, [&dialog] {
                if (dialog.failed()) {
                    dialog.close();
                }
            });
            co_await nextSignal(&dialog, &LoadingDialog::closeRequested);
        }
        errorText = dialog.errorText();
    }
    QCoro::Task<void> showAlertDialog(AlertDialog &) override { co_return; }

    int shown = 0;
    QString errorText;
};

QJsonObject ignoredUsers(const QStringList &userIds) {
    QJsonObject users;
    for (const QString &userId : userIds) {
        users.insert(userId, QJsonObject());
    }
    return {{"ignored_users", users}};
}

class BlockedUsersControllerTest : public SignedInClientFixture {
protected:
    void TearDown() override {
        page.reset();
        SignedInClientFixture::TearDown();
    }

    void block(const QStringList &userIds) {
        homeserver.setAccountData(session.userId, QStringLiteral("m.ignored_user_list"),
                                  ignoredUsers(userIds));
        ASSERT_TRUE(eventually([&] { return client->ignoredUsers().size() == userIds.size(); }));
    }

    void openPage() {
        page = std::make_unique<BlockedUsersController>(&dialogs, clock);
        page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    }

    QStringList names() const {
        QStringList shown;
        for (const BlockedUserRow &row : page->rows()) {
            shown.append(row.name);
        }
        return shown;
    }

    ClosingDialogHost dialogs;
    std::unique_ptr<BlockedUsersController> page;
};

TEST_F(BlockedUsersControllerTest, NobodyBlockedShowsTheCountAlone) {
    const LanguageScope english(Language::english);
    openPage();
    EXPECT_FALSE(page->loading());
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_EQ(page->heading(), QStringLiteral("Right now there are 0 users blocked."));
}

TEST_F(BlockedUsersControllerTest, NamesComeFromRoomMembersThenTheServerThenTheId) {
    SyncFixtureBuilder sync(session.userId);
    sync.joined(QStringLiteral("!shared:localhost"))
        .member(session.userId, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bobby"));
    sync.applyTo(*client);
    ASSERT_TRUE(client->getRoomById(QStringLiteral("!shared:localhost")));
    block({bob, carol, QStringLiteral("not-an-id")});
    openPage();
    page->rows();
    ASSERT_TRUE(eventually([&] {
        return names() == QStringList{QStringLiteral("Bobby"), QStringLiteral("carol"),
                                      qtTrId("chatUnknownUser")} &&
               homeserver.server().requests(QStringLiteral("/_matrix/client/v3/profile/")).size() >=
                   1;
    })) << names().join(QStringLiteral(", ")).toStdString();
    // Bob's name came from the room: his profile was never asked for.
    for (const RecordedRequest &request :
         homeserver.server().requests(QStringLiteral("/_matrix/client/v3/profile/"))) {
        EXPECT_FALSE(request.decodedPath.contains(bob)) << request.decodedPath.toStdString();
    }
    EXPECT_EQ(page->heading(), qtTrId("blockedUsersCount").arg(3));
}

TEST_F(BlockedUsersControllerTest, UnblockWritesTheListWithoutThemAndSyncsAfresh) {
    block({bob, carol});
    openPage();
    bool sawSpinner = false;
    QObject::connect(page.get(), &BlockedUsersController::changed,
                     [&] { sawSpinner = sawSpinner || page->loading(); });
    const qsizetype fresh = homeserver.handedOutSyncs(session.userId).size();
    // Unblock as the button does, watched to its end: its loading dialog's wait must be over
    // before the test ends.
    bool unblocked = false;
    runDetached([](BlockedUsersController *p, QString userId, bool *done) -> QCoro::Task<void> {
        co_await p->unblockTask(std::move(userId));
        *done = true;
    }(page.get(), bob, &unblocked));
    // The list loses Bob as soon as the write is in, before the fresh sync: the page is done
    // once a sync from the start has been answered and taken in.
    const auto syncedAfresh = [&] {
        const QList<FakeHomeserver::HandedOutSync> syncs =
            homeserver.handedOutSyncs(session.userId);
        for (qsizetype i = fresh; i < syncs.size(); ++i) {
            if (syncs.at(i).since.isEmpty()) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(eventually([&] {
        return unblocked && syncedAfresh() && !page->loading() && page->rows().size() == 1 &&
               page->rows().first().userId == carol;
    }));
    EXPECT_TRUE(sawSpinner);
    EXPECT_EQ(homeserver.accountData(session.userId, QStringLiteral("m.ignored_user_list")),
              ignoredUsers({carol}));
}

TEST_F(BlockedUsersControllerTest, AFailedUnblockSaysWhyAndTheListStays) {
    block({bob});
    homeserver.routeAuthed("PUT", ignoredPath, [](const RecordedRequest &, const FakeSession &) {
        return ScriptedResponse::json(
            QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "Account data is read-only"}}, 500);
    });
    openPage();
    const auto messages = recordSignal(page.get(), &BlockedUsersController::messageShown);
    page->unblock(bob);
    ASSERT_TRUE(eventually([&] { return messages->size() == 1; }));
    EXPECT_EQ(messages->at(0).at(0).toString(),
              qtTrId("serverErrorMessage").arg(QStringLiteral("Account data is read-only")));
    EXPECT_EQ(messages->at(0).at(1).toInt(), 4000);
    EXPECT_EQ(page->rows().size(), 1);
    EXPECT_FALSE(page->loading());
}

} // namespace
} // namespace zv::testing
