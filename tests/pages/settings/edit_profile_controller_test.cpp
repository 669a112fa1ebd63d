/*
 * Drives EditProfileController against a fake homeserver and checks both what the page shows and
 * which requests it sends. A test prepares the server's answers first, because setting the active
 * client starts the loading, and then waits until the page reports itself loaded. After an edit it
 * waits for a visible end, such as a visited location, a cleared flag or a recorded PUT, before it
 * compares the request bodies. Navigation and copied text reach the fixture through callbacks that
 * append to its lists, and dialogs go to a host that records them.
 */
#include "app/avatar.h"
#include "client/open_client_database.h"
#include "pages/settings/edit_profile_controller.h"
#include "pages/text_avatar/text_avatar_editor.h"
#include "support/language_scope.h"
#include "support/open_dialog_host.h"
#include "support/signal_recorder.h"
#include "support/signed_in_client_fixture.h"
#include "support/stored_session.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// The paths name @alice:localhost outright, so they match only while the fixture signs in as that
// user.
const QString presencePath = QStringLiteral("/_matrix/client/v3/presence/@alice:localhost/status");
const QString namePath = QStringLiteral("/_matrix/client/v3/profile/@alice:localhost/displayname");
const QString avatarPath = QStringLiteral("/_matrix/client/v3/profile/@alice:localhost/avatar_url");

// The page gets a pointer to `dialogs` and callbacks that capture the fixture, so it must not
// outlive either.
class EditProfileControllerTest : public SignedInClientFixture {
protected:
    void TearDown() override {
        // The page refers to the fixture's client without owning it, so it is destroyed before the
        // base class starts its own teardown.
        page.reset();
        SignedInClientFixture::TearDown();
    }

    // Returns nothing because gtest's ASSERT macros can only be used in a void function. The tests
    // get the loaded page from the `page` member.
    void openPage() {
        EditProfileEnvironment environment;
        environment.dialogs = &dialogs;
        environment.clock = clock;
        environment.go = [this](const QString &location) { visited.append(location); };
        environment.copyText = [this](const QString &text) { copied.append(text); };
        page = std::make_unique<EditProfileController>(std::move(environment));
        // The page wants a shared pointer but the fixture keeps the ownership. The empty deleter
        // stops the client from being deleted when the page drops its last reference.
        page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
        ASSERT_TRUE(eventually([&] { return page->loaded(); }));
    }

    // Gives the bodies of the PUT requests alone, in the order the server lists them. The filter
    // matters because the page also reads from some of these paths: loading asks for the presence,
    // and that request must not count as a save.
    QList<QJsonObject> puts(const QString &path) const {
        QList<QJsonObject> bodies;
        for (const RecordedRequest &request : homeserver.server().requests(path)) {
            if (request.method == "PUT") {
                bodies.append(request.json());
            }
        }
        return bodies;
    }

    // Keeps English in force for the whole test, since several tests compare literal English
    // texts.
    const LanguageScope english{Language::english};
    OpenDialogHost dialogs;
    QStringList visited;
    QStringList copied;
    std::unique_ptr<EditProfileController> page;
};

TEST_F(EditProfileControllerTest, DoneWantsANameAndAChange) {
    homeserver.setPresence(session.userId, QStringLiteral("online"), QStringLiteral("At lunch"));
    openPage();
    EXPECT_EQ(page->nameText(), QStringLiteral("alice"));
    EXPECT_EQ(page->statusText(), QStringLiteral("At lunch"));
    EXPECT_FALSE(page->canSave());
    // Blanks differ from the saved name, but trimmed they leave no name at all, so saving stays
    // off.
    page->setNameText(QStringLiteral("   "));
    EXPECT_FALSE(page->canSave());
    page->setNameText(QStringLiteral("Alice Smith"));
    EXPECT_TRUE(page->canSave());
    // Typed back to the saved name, apart from spaces around it.
    page->setNameText(QStringLiteral(" alice "));
    EXPECT_FALSE(page->canSave());
}

TEST_F(EditProfileControllerTest, SwitchingAccountsWhileOpenLoadsTheOtherAccountsValues) {
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob B"));
    homeserver.setPresence(bob, QStringLiteral("online"), QStringLiteral("In a meeting"));
    homeserver.setPresence(session.userId, QStringLiteral("online"), QStringLiteral("At lunch"));
    const FakeSession bobSession = homeserver.createSession(bob, QStringLiteral("BOBDEV"));
    // Bob gets a client with a database of its own. The session has to be inserted before the move
    // into the client below, because after that the test can't reach the database any more.
    std::unique_ptr<ClientDatabase> database =
        await(openClientDatabase(QStringLiteral("bob"), environment));
    await(database->insertClient(storedSession(homeserver, bobSession)));
    auto bobClient =
        std::make_shared<Client>(QStringLiteral("bob"), std::move(database), clientOptions());
    await(bobClient->init());
    openPage();
    // Alice has no display name: her localpart stands in.
    EXPECT_EQ(page->nameText(), QStringLiteral("alice"));
    EXPECT_EQ(page->statusText(), QStringLiteral("At lunch"));

    page->setActiveClient(bobClient);
    // The flag drops within the call itself. Without that, the wait below could end at once on
    // Alice's loaded state and the checks would read her values.
    EXPECT_FALSE(page->loaded());
    ASSERT_TRUE(eventually([&] { return page->loaded(); }));
    EXPECT_EQ(page->nameText(), QStringLiteral("Bob B"));
    EXPECT_EQ(page->statusText(), QStringLiteral("In a meeting"));
    EXPECT_FALSE(page->canSave());
    // The page shares ownership of Bob's client and is released before the client is disposed. The
    // reset in TearDown then finds an empty pointer and does nothing.
    page.reset();
    await(bobClient->dispose());
}

// The page asks for the profile and the presence at once, and fills the fields once both
// are there.
TEST_F(EditProfileControllerTest, TheProfileAndThePresenceAreAskedAtOnce) {
    homeserver.setPresence(session.userId, QStringLiteral("online"), QStringLiteral("At lunch"));
    // Holds the profile request open: the route stores the responder without answering, so the
    // test decides when the reply goes out.
    std::optional<Responder> heldProfile;
    homeserver.routeAuthedDeferred(
        "GET", QStringLiteral("/_matrix/client/v3/profile/{userId}"),
        [&](const RecordedRequest &, const FakeSession &, Responder responder) {
            heldProfile = std::move(responder);
        });
    // openPage can't be used here, because it waits for the page to load and that can't happen
    // while the profile is held back. The two callbacks stay unset, as this test neither saves nor
    // copies.
    EditProfileEnvironment environment;
    environment.dialogs = &dialogs;
    environment.clock = clock;
    page = std::make_unique<EditProfileController>(std::move(environment));
    page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    ASSERT_TRUE(eventually([&] {
        // Both must hold together. A page that asked for the presence only after the profile's
        // reply would never get here, since that reply is sent further down.
        return heldProfile.has_value() && !homeserver.server().requests(presencePath).isEmpty();
    })) << "the presence is asked while the profile is still on its way";
    EXPECT_FALSE(page->loaded());
    heldProfile->respond(ScriptedResponse::json(
        QJsonObject{{QStringLiteral("displayname"), QStringLiteral("Alice Wong")}}));
    ASSERT_TRUE(eventually([&] { return page->loaded(); }));
    EXPECT_EQ(page->nameText(), QStringLiteral("Alice Wong"));
    EXPECT_EQ(page->statusText(), QStringLiteral("At lunch"));
}

TEST_F(EditProfileControllerTest, OnlyTheStatusChangedSendsThePresenceAlone) {
    openPage();
    // The spaces at both ends are there to be trimmed: the body below carries the text without
    // them.
    page->setStatusText(QStringLiteral(" Working from home "));
    page->save();
    // Going back to the settings marks the end of a successful save, so the requests are complete
    // once it is seen.
    ASSERT_TRUE(
        eventually([&] { return visited == QStringList{QStringLiteral("/rooms/settings")}; }));
    const QList<QJsonObject> sent = puts(presencePath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(),
              (QJsonObject{{"presence", "online"}, {"status_msg", "Working from home"}}));
    EXPECT_TRUE(puts(namePath).isEmpty());
    // Other views have the status at once.
    EXPECT_EQ(client->presences().value(session.userId).statusMsg,
              std::optional<QString>(QStringLiteral("Working from home")));
}

TEST_F(EditProfileControllerTest, AFailingStatusAfterTheNameKeepsTheName) {
    // Only PUT is replaced. Loading still gets its normal answer to the GET on the same path, so
    // the page opens as usual.
    homeserver.routeAuthed("PUT", presencePath, [](const RecordedRequest &, const FakeSession &) {
        return ScriptedResponse::json(QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "Busy"}},
                                      500);
    });
    openPage();
    const auto messages = recordSignal(page.get(), &EditProfileController::messageShown);
    page->setNameText(QStringLiteral("Alice Smith"));
    page->setStatusText(QStringLiteral("Away"));
    page->save();
    // Saving is already under way when save() returns, so the wait for its end can't pass before
    // it has begun.
    EXPECT_TRUE(page->saving());
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(0).toString(),
              qtTrId("serverErrorMessage").arg(QStringLiteral("Busy")));
    EXPECT_EQ(messages->at(0).at(1).toInt(), 4000);
    EXPECT_EQ(puts(namePath).size(), 1);
    EXPECT_TRUE(visited.isEmpty());
    // The name was saved: only the status is left to save.
    page->setStatusText(QString());
    // The status is empty again, as it was loaded, and "Alice Smith" now counts as the saved name.
    // If the page still compared with "alice", the name would be seen as a change and saving would
    // be on.
    EXPECT_FALSE(page->canSave());
}

TEST_F(EditProfileControllerTest, RemovingThePhotoEmptiesItsAddress) {
    homeserver.setAvatarUrl(session.userId, QStringLiteral("mxc://localhost/face"));
    openPage();
    EXPECT_TRUE(page->hasAvatar());
    page->removePhoto();
    ASSERT_TRUE(eventually([&] { return !page->hasAvatar(); }));
    const QList<QJsonObject> sent = puts(avatarPath);
    ASSERT_EQ(sent.size(), 1);
    // Removal is a PUT with an empty address, and the field must be present in the body.
    EXPECT_EQ(sent.first(), (QJsonObject{{"avatar_url", ""}}));
}

TEST_F(EditProfileControllerTest, ATextPhotoIsUploadedAndItsTextAndColourKept) {
    openPage();
    // Nothing stored: the initials in the default colour.
    EXPECT_EQ(page->textPhotoInitialText(), Avatar::initialsOf(QStringLiteral("alice")));
    EXPECT_EQ(page->textPhotoInitialColor(), QColor(QStringLiteral("#2563EB")));
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // A real PNG is encoded in memory, as the result carries finished image bytes and not a
    // QImage.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    TextAvatarResult result{QStringLiteral("AB"), QColor::fromRgba(0xFF112233), png};
    // The error dialog's short wait runs on the test's clock, which `eventually` moves.
    bool done = false;
    // The lambda needs a name: a coroutine reaches its captures through the lambda object, so that
    // object has to live until the coroutine ends. A temporary would be gone after the first
    // suspension.
    const auto apply = [&]() -> QCoro::Task<void> {
        co_await page->applyTextPhoto(result);
        done = true;
    };
    QCoro::Task<void> applying = apply();
    ASSERT_TRUE(eventually([&] { return done; }));
    const QList<QJsonObject> avatars = puts(avatarPath);
    ASSERT_EQ(avatars.size(), 1);
    EXPECT_TRUE(avatars.first()
                    .value(QStringLiteral("avatar_url"))
                    .toString()
                    .startsWith(QStringLiteral("mxc://")));
    const QList<QJsonObject> kept = puts(QStringLiteral(
        "/_matrix/client/v3/user/@alice:localhost/account_data/com.zavivari.text_avatar"));
    ASSERT_EQ(kept.size(), 1);
    // The colour is kept as a number with its alpha, 0xFF112233 = 4279312947. That is beyond a
    // signed 32-bit int (2147483647), while a double holds it exactly.
    EXPECT_EQ(kept.first(), (QJsonObject{{"text", "AB"}, {"color", double(0xFF112233u)}}));
    // The next time the editor starts from what was kept.
    EXPECT_EQ(page->textPhotoInitialText(), QStringLiteral("AB"));
    EXPECT_EQ(page->textPhotoInitialColor(), QColor::fromRgba(0xFF112233));
}

TEST_F(EditProfileControllerTest, APickedPictureGoesUpAtMost1024PixelsWide) {
    openPage();
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("holiday.png"));
    ASSERT_TRUE(picture.save(path));
    page->setPhotoFromFile(QUrl::fromLocalFile(path));
    // The avatar address comes from the upload's reply, so once this PUT is recorded the upload is
    // too.
    ASSERT_TRUE(eventually([&] { return !puts(avatarPath).isEmpty(); }));
    const QList<RecordedRequest> uploads =
        homeserver.server().requests(QStringLiteral("/_matrix/media/v3/upload"));
    ASSERT_EQ(uploads.size(), 1);
    const QImage sent = QImage::fromData(uploads.first().body);
    // The width falls from 3000 to 1024 and the height keeps the ratio: 2000 * 1024 / 3000 =
    // 682.67, rounded to 683. The size is read from the bytes sent, not from anything the page
    // reports.
    EXPECT_EQ(sent.size(), QSize(1024, 683));
    EXPECT_TRUE(puts(avatarPath)
                    .first()
                    .value(QStringLiteral("avatar_url"))
                    .toString()
                    .startsWith(QStringLiteral("mxc://")));
}

TEST_F(EditProfileControllerTest, BytesThatAreNoPictureSayTheActionFailed) {
    openPage();
    // The name promises a JPEG but the bytes are plain text, so the failure has to come from
    // decoding the content.
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    // Closing writes out the buffered bytes before the page opens the file.
    file.close();
    page->setPhotoFromFile(QUrl::fromLocalFile(path));
    ASSERT_TRUE(eventually([&] { return !dialogs.loadingErrors.isEmpty(); }));
    EXPECT_EQ(dialogs.loadingErrors.first(), QStringLiteral("Couldn't complete this. Try again."));
    EXPECT_TRUE(puts(avatarPath).isEmpty());
}

TEST_F(EditProfileControllerTest, CopyingTheIdTakesTheLocalpart) {
    openPage();
    const auto messages = recordSignal(page.get(), &EditProfileController::messageShown);
    page->copyId();
    // Of @alice:localhost only the part between the @ and the colon is copied.
    EXPECT_EQ(copied, QStringList{QStringLiteral("alice")});
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(0).toString(), QStringLiteral("ID copied"));
}

} // namespace
} // namespace zv::testing
