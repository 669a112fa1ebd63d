#include "app/display_name_dialog.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::ScriptedResponse;

const QString namePath = QStringLiteral("/_matrix/client/v3/profile/@alice:localhost/displayname");

// Plays the user in front of the dialog: types the name and saves, once or twice.
class TypingHost : public DisplayNameDialogHost {
public:
    QCoro::Task<void> showDisplayNameDialog(DisplayNameDialog &dialog) override {
        shownWith = dialog.text();
        saveDisabledAtFirst = !dialog.canSave();
        for (const QString &name : names) {
            dialog.setText(name);
            co_await dialog.saveName();
            errors.append(dialog.errorText());
        }
        closed = dialog.isClosed();
    }

    QStringList names;
    std::optional<QString> shownWith;
    bool saveDisabledAtFirst = false;
    QStringList errors;
    bool closed = false;
};

class DisplayNameDialogTest : public testing::SignedInClientFixture {
protected:
    QStringList namesPut() const {
        QStringList names;
        for (const auto &request : homeserver.server().requests(namePath)) {
            if (request.method == "PUT") {
                names.append(request.json().value(QStringLiteral("displayname")).toString());
            }
        }
        return names;
    }

    // The fixture owns the client; the prompt only looks at it.
    std::shared_ptr<Client> sharedClient() {
        return {client.get(), [](Client *) {}};
    }

    const testing::LanguageScope english{Language::english};
    TypingHost host;
};

TEST_F(DisplayNameDialogTest, ALocalpartNameIsAskedForAndSaved) {
    homeserver.addUser(
        testing::FakeUser{ownUserId(), QStringLiteral("pw"), QStringLiteral("alice"), {}});
    // The server cannot take the first save; it takes the second.
    homeserver.server().enqueue("PUT", namePath,
                                ScriptedResponse::matrixError(503, QStringLiteral("M_UNKNOWN"),
                                                              QStringLiteral("Unavailable")));
    host.names = {QStringLiteral("  Alice Smith "), QStringLiteral("Alice Smith")};
    // The settings page had the profile in hand before.
    EXPECT_EQ(await(client->fetchOwnProfile()).displayName, QStringLiteral("alice"));

    await(promptDisplayNameAfterSignIn(host, sharedClient(), ownUserId()));

    EXPECT_EQ(host.shownWith, QStringLiteral("alice"));
    EXPECT_TRUE(host.saveDisabledAtFirst);
    EXPECT_EQ(host.errors,
              (QStringList{QStringLiteral("Cannot connect. Check your connection and try again."),
                           QString()}));
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(namesPut(),
              (QStringList{QStringLiteral("Alice Smith"), QStringLiteral("Alice Smith")}));
    EXPECT_EQ(homeserver.user(ownUserId())->displayName, QStringLiteral("Alice Smith"));
    // Every view that reads the profile next shows the new name.
    EXPECT_EQ(await(client->fetchOwnProfile()).displayName, QStringLiteral("Alice Smith"));
}

TEST_F(DisplayNameDialogTest, ANamedUserIsNotAsked) {
    homeserver.addUser(
        testing::FakeUser{ownUserId(), QStringLiteral("pw"), QStringLiteral("Alice Smith"), {}});
    await(promptDisplayNameAfterSignIn(host, sharedClient(), ownUserId()));
    EXPECT_FALSE(host.shownWith.has_value());
    EXPECT_TRUE(namesPut().isEmpty());
}

TEST_F(DisplayNameDialogTest, SaveNeedsANewName) {
    int saves = 0;
    DisplayNameDialog dialog(QStringLiteral("alice"), [&saves](QString) -> QCoro::Task<void> {
        ++saves;
        co_return;
    });
    struct Case {
        const char *text;
        bool canSave;
    };
    const Case cases[] = {{"alice", false}, {"  alice ", false}, {"   ", false}, {"Alice", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        dialog.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.canSave(), c.canSave);
    }
    dialog.setText(QStringLiteral("alice"));
    await(dialog.saveName());
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(dialog.isClosed());
}

} // namespace
} // namespace zv
