#include "calls/matrix_rtc_support.h"
#include "client/cached_presence.h"
#include "client/open_client_database.h"
#include "pages/chat_details/answering_dialogs.h"
#include "pages/chat_details/user_profile_controller.h"
#include "pages/contacts/edit_contact_controller.h"
#include "pages/contacts/my_qr_code_controller.h"
#include "support/event_json.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"
#include "support/stored_session.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class UserProfileTest : public ChatDetailsFixture {
protected:
    void TearDown() override {
        profile.reset();
        ChatDetailsFixture::TearDown();
    }

    void open(const QString &userId) {
        profile = std::make_unique<UserProfileController>(userId, &dialogs, clock);
        profile->setActiveClient(sharedClient());
        // Whether the homeserver offers calls is known before the page is looked at.
        testing::await(MatrixRtcSupport::of(*sharedClient()).check());
    }

    std::unique_ptr<UserProfileController> profile;
};

TEST_F(UserProfileTest, WhoTheProfileIsDecidesWhatItOffers) {
    struct Case {
        const char *name;
        QString userId;
        bool valid;
        bool own;
        QString username;
        bool copyLink;
    };
    const Case cases[] = {
        {"own", alice, true, true, QStringLiteral("@alice"), false},
        {"colleague", bob, true, false, QStringLiteral("@bob"), true},
        {"another server", QStringLiteral("@nok:partner.example"), true, false, QString(), false},
        {"bridged", QStringLiteral("@telegram_42:localhost"), true, false, QString(), false},
        {"not a user", QStringLiteral("!room:localhost"), false, false, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.userId);
        EXPECT_EQ(profile->valid(), c.valid);
        EXPECT_EQ(profile->isOwnProfile(), c.own);
        EXPECT_EQ(profile->username(), c.username);
        // The own profile and a non-user have no menu at all; Copy link needs a username.
        const QList<ProfileMenuEntry::Value> menu = profile->menuEntryList();
        EXPECT_EQ(menu.isEmpty(), c.own || !c.valid);
        EXPECT_EQ(menu.contains(ProfileMenuEntry::CopyLink), c.copyLink);
    }
}

TEST_F(UserProfileTest, BlockingAsksThenIgnoresAndClosesThePage) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    ASSERT_TRUE(eventually([&] { return profile->displayName() == QStringLiteral("Bob"); }));
    bool closed = false;
    QObject::connect(profile.get(), &UserProfileController::closeRequested, [&] { closed = true; });
    dialogs.accept = false;
    EXPECT_FALSE(finish(profile->blockTask()));
    EXPECT_FALSE(closed);
    dialogs.accept = true;
    EXPECT_TRUE(finish(profile->blockTask()));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(homeserver.accountData(alice, QStringLiteral("m.ignored_user_list"))
                    .value(QStringLiteral("ignored_users"))
                    .toObject()
                    .contains(bob));
    EXPECT_EQ(dialogs.titles.size(), 2);

    // Shown beside the chat, with its own close control, the profile stays open.
    open(bob);
    profile->setCloseable(true);
    ASSERT_TRUE(eventually([&] { return profile->displayName() == QStringLiteral("Bob"); }));
    closed = false;
    QObject::connect(profile.get(), &UserProfileController::closeRequested, [&] { closed = true; });
    EXPECT_TRUE(finish(profile->blockTask()));
    EXPECT_FALSE(closed);
    EXPECT_EQ(dialogs.titles.size(), 3);
}

TEST_F(UserProfileTest, AChatsInformationPageIsTheProfileOfItsDirectChat) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    const QString direct = homeserver.createDirectChat(alice, bob);
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> room = client->getRoomById(direct);
        return room && room->directChatPartnerId() == bob;
    }));
    open(bob);
    profile->setGivenRoomId(direct);
    EXPECT_EQ(profile->roomId(), direct);
    const QList<ProfileMenuEntry::Value> menu = profile->menuEntryList();
    EXPECT_TRUE(menu.contains(ProfileMenuEntry::Search));
    EXPECT_TRUE(menu.contains(ProfileMenuEntry::DeleteChat));
    QStringList searched;
    QObject::connect(profile.get(), &UserProfileController::searchRequested,
                     [&](const QString &roomId) { searched.append(roomId); });
    profile->runMenuAction(ProfileMenuEntry::Search);
    EXPECT_TRUE(eventually([&] { return !searched.isEmpty(); }));
    EXPECT_EQ(searched, QStringList{direct});
    // A chat the account no longer has falls back to the direct chat it finds.
    profile->setGivenRoomId(QStringLiteral("!gone:localhost"));
    EXPECT_EQ(profile->roomId(), direct);
}

TEST_F(UserProfileTest, WithoutADirectChatSearchMuteAndDeleteChatDoNothing) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    ASSERT_TRUE(eventually([&] { return profile->displayName() == QStringLiteral("Bob"); }));
    ASSERT_EQ(profile->roomId(), QString());
    QStringList asked;
    QObject::connect(profile.get(), &UserProfileController::locationRequested,
                     [&](const QString &location) { asked.append(location); });
    QObject::connect(profile.get(), &UserProfileController::searchRequested,
                     [&](const QString &roomId) { asked.append(roomId); });
    QObject::connect(profile.get(), &UserProfileController::muteOptionsRequested,
                     [&] { asked.append(QStringLiteral("mute sheet")); });
    for (const auto entry :
         {ProfileMenuEntry::Search, ProfileMenuEntry::Mute, ProfileMenuEntry::DeleteChat}) {
        finish(
            [](UserProfileController &page, ProfileMenuEntry::Value chosen) -> QCoro::Task<bool> {
                co_await page.runMenuActionTask(chosen);
                co_return true;
            }(*profile, entry));
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
    EXPECT_TRUE(dialogs.titles.isEmpty());
}

TEST_F(UserProfileTest, TheMenuCopiesTheLinkBlocksAfterAskingAndSearchesTheDirectChat) {
    const LanguageScope english(Language::english);
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    ASSERT_TRUE(eventually([&] { return profile->displayName() == QStringLiteral("Bob"); }));
    const auto run = [this](ProfileMenuEntry::Value entry) {
        finish(
            [](UserProfileController &page, ProfileMenuEntry::Value chosen) -> QCoro::Task<bool> {
                co_await page.runMenuActionTask(chosen);
                co_return true;
            }(*profile, entry));
    };
    QStringList copied;
    QStringList messages;
    QStringList locations;
    QObject::connect(profile.get(), &UserProfileController::copyRequested,
                     [&](const QString &text) { copied.append(text); });
    QObject::connect(profile.get(), &UserProfileController::messageShown,
                     [&](const QString &text, int) { messages.append(text); });
    QObject::connect(
        profile.get(), &UserProfileController::searchRequested, [&](const QString &roomId) {
            locations.append(QStringLiteral("/rooms/") + roomId + QStringLiteral("/search"));
        });

    run(ProfileMenuEntry::CopyLink);
    ASSERT_EQ(copied, QStringList{profileLinkOfUser(bob)});
    EXPECT_TRUE(copied.first().endsWith(QStringLiteral("/u/bob")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Link copied")});

    // The direct chat with Bob arrives with sync, marked in "m.direct".
    const QString chat = QStringLiteral("!direct:localhost");
    const SyncUpdate update = SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QString()},
                    {QStringLiteral("account_data"),
                     eventList(QJsonArray{QJsonObject{
                         {QStringLiteral("type"), QStringLiteral("m.direct")},
                         {QStringLiteral("content"), QJsonObject{{bob, QJsonArray{chat}}}}}})},
                    {QStringLiteral("rooms"), roomsSection(QJsonObject{{chat, QJsonObject()}})}});
    auto work = [this, update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await client->handleSync(update, std::nullopt, &t);
    };
    await(client->database().transaction(std::move(work)));
    ASSERT_EQ(profile->roomId(), chat);
    run(ProfileMenuEntry::Search);
    ASSERT_FALSE(locations.isEmpty());
    EXPECT_EQ(locations.last(), QStringLiteral("/rooms/") + chat + QStringLiteral("/search"));

    dialogs.accept = false;
    run(ProfileMenuEntry::Block);
    ASSERT_FALSE(dialogs.titles.isEmpty());
    EXPECT_EQ(dialogs.titles.last(), QStringLiteral("Block Bob?"));
    dialogs.accept = true;
    run(ProfileMenuEntry::Block);
    EXPECT_TRUE(homeserver.accountData(alice, QStringLiteral("m.ignored_user_list"))
                    .value(QStringLiteral("ignored_users"))
                    .toObject()
                    .contains(bob));
}

// The "More" menu offers only what applies to the person: nothing on the own profile; the
// chat's entries only once a direct chat exists; the contact's entries by the contact book.
TEST_F(UserProfileTest, TheMoreMenuOffersWhatAppliesToThePerson) {
    LanguageScope english(Language::english);
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    using namespace ProfileMenuEntry;
    open(alice);
    EXPECT_TRUE(profile->menuEntryList().isEmpty());
    open(QStringLiteral("@nok:partner.example"));
    EXPECT_EQ(profile->menuEntryList(), QList<Value>{Block}) << "no colleague: no contact, no link";

    open(bob);
    ASSERT_EQ(profile->menuEntryList(), (QList<Value>{AddContact, CopyLink, Block}));
    // The presence line under the name.
    EXPECT_EQ(profile->presence(), QString());
    CachedPresence online;
    online.userid = bob;
    online.presence = PresenceType::online;
    client->applyPresence(online);
    EXPECT_EQ(profile->presence(), QStringLiteral("Online"));
    const auto copies = recordSignal(profile.get(), &UserProfileController::copyRequested);
    const auto messages = recordSignal(profile.get(), &UserProfileController::messageShown);
    finish([&]() -> QCoro::Task<bool> {
        co_await profile->runMenuActionTask(CopyLink);
        co_return true;
    }());
    ASSERT_EQ(copies->size(), 1);
    EXPECT_TRUE(copies->first().first().toString().endsWith(QStringLiteral("/u/bob")));
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->first().first().toString(), QStringLiteral("Link copied"));

    // Adding the contact stores an empty entry; the menu then edits and deletes it.
    finish([&]() -> QCoro::Task<bool> {
        co_await profile->runMenuActionTask(AddContact);
        co_return true;
    }());
    EXPECT_EQ(homeserver.accountData(alice, QStringLiteral("com.zavivari.contacts"))
                  .value(bob)
                  .toObject()
                  .value(QStringLiteral("first_name")),
              QJsonValue(QString()));
    ASSERT_TRUE(eventually([&] {
        return profile->menuEntryList() ==
               QList<Value>{EditContact, CopyLink, Block, DeleteContact};
    }));
    EXPECT_EQ(messages->last().first().toString(), QStringLiteral("Contact added"));

    // A direct chat brings Search, Mute and Delete chat.
    const QString chat = homeserver.createRoom(alice, {bob}, QString());
    homeserver.setAccountData(alice, QStringLiteral("m.direct"),
                              QJsonObject{{bob, QJsonArray{chat}}});
    const QList<Value> withChat{Search, Mute,          EditContact, CopyLink,
                                Block,  DeleteContact, DeleteChat};
    ASSERT_TRUE(eventually([&] { return profile->menuEntryList() == withChat; }))
        << QDebug::toString(profile->menuEntryList()).toStdString();
    const auto searches = recordSignal(profile.get(), &UserProfileController::searchRequested);
    profile->runMenuAction(Search);
    ASSERT_EQ(searches->size(), 1);
    EXPECT_EQ(searches->first().first().toString(), chat);
    const QVariantList rows = profile->menuEntries();
    EXPECT_EQ(rows.at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Mute"));
    EXPECT_TRUE(rows.last().toMap().value(QStringLiteral("destructive")).toBool());
}

} // namespace
} // namespace zv::testing

namespace zv::testing {
namespace {

TEST_F(UserProfileTest, AddingAColleagueWritesTheBookOnceAndSaysSo) {
    open(bob);
    const auto messages = recordSignal(profile.get(), &UserProfileController::messageShown);
    EXPECT_TRUE(profile->canAddContact());
    EXPECT_TRUE(finish(profile->addContactTask()));
    EXPECT_EQ(homeserver.accountData(alice, QStringLiteral("com.zavivari.contacts")).keys(),
              QStringList{bob});
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(0).toString(), qtTrId("contactAdded"));
    EXPECT_FALSE(profile->canAddContact());

    // Already a contact: nothing written, nothing shown.
    const auto bookWrites = [&] {
        int count = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            count +=
                request.method == "PUT" &&
                request.decodedPath.endsWith(QStringLiteral("/account_data/com.zavivari.contacts"));
        }
        return count;
    };
    EXPECT_EQ(bookWrites(), 1);
    EXPECT_FALSE(finish(profile->addContactTask()));
    EXPECT_EQ(messages->size(), 1);
    EXPECT_EQ(bookWrites(), 1);
}

// The fields show what is known of the person, trimmed; a tap copies the value with "Copied";
// links of the status open, and the status text is escaped.
TEST_F(UserProfileTest, TheFieldsShowPhoneAndStatusAndATapCopiesThem) {
    const LanguageScope thai(Language::thai);
    open(bob);
    EXPECT_EQ(profile->phone(), QString()) << "not in the contact book";
    EXPECT_EQ(profile->statusMessage(), QString());
    const auto redraws = recordSignal(profile.get(), &UserProfileController::changed);

    homeserver.setAccountData(alice, QStringLiteral("com.zavivari.contacts"),
                              QJsonObject{{bob, QJsonObject{{"first_name", "Bob"},
                                                            {"last_name", ""},
                                                            {"phone", " 081 234 5678 "},
                                                            {"note", ""}}}});
    ASSERT_TRUE(eventually([&] { return !profile->phone().isEmpty(); }));
    EXPECT_EQ(profile->phone(), QStringLiteral("081 234 5678"));

    const qsizetype before = redraws->size();
    CachedPresence presence = CachedPresence::neverSeen(bob);
    presence.presence = PresenceType::online;
    presence.statusMsg = QStringLiteral("  <b>Away</b> see https://example.org/a?b=1&c=2  ");
    client->applyPresence(presence);
    EXPECT_TRUE(eventually([&] { return redraws->size() > before; }))
        << "a presence change redraws the page";
    EXPECT_EQ(profile->statusMessage(),
              QStringLiteral("<b>Away</b> see https://example.org/a?b=1&c=2"));
    const QString html = profile->statusHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Away"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.org/a?b=1&amp;c=2\">")))
        << html.toStdString();

    QStringList copied;
    QStringList messages;
    QObject::connect(profile.get(), &UserProfileController::copyRequested,
                     [&](const QString &text) { copied.append(text); });
    QObject::connect(profile.get(), &UserProfileController::messageShown,
                     [&](const QString &text, int) { messages.append(text); });
    profile->copyField(profile->phone());
    profile->copyField(QString());
    EXPECT_EQ(copied, QStringList{QStringLiteral("081 234 5678")}) << "nothing to copy: nothing";
    EXPECT_EQ(messages, QStringList{QStringLiteral("คัดลอกแล้ว")});
}

TEST_F(UserProfileTest, CallIsOfferedForAPersonOnly) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    struct Case {
        QString userId;
        bool callsWired;
        bool offered;
    };
    const Case cases[] = {
        {bob, true, true},
        {bob, false, false},
        {alice, true, false},
        {QStringLiteral("@casebot:localhost"), true, false},
        {QStringLiteral("@telegram_12345:localhost"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userId.toStdString());
        open(c.userId);
        QStringList called;
        if (c.callsWired) {
            profile->setStartCall([&](const QString &roomId) { called.append(roomId); });
        }
        EXPECT_EQ(profile->canCall(), c.offered);
        // Video waits for the call controller to start video calls.
        EXPECT_FALSE(profile->canVideoCall());
        if (!c.offered) {
            EXPECT_FALSE(finish(profile->callTask()));
            EXPECT_TRUE(called.isEmpty());
        }
    }
    open(bob);
    QStringList videoCalls;
    profile->setStartCall([](const QString &) {});
    profile->setStartVideoCall([&](const QString &roomId) { videoCalls.append(roomId); });
    EXPECT_TRUE(profile->canVideoCall());
    EXPECT_TRUE(finish(profile->callTask(true)));
    EXPECT_EQ(videoCalls.size(), 1);
}

TEST_F(UserProfileTest, CallingOpensTheDirectChatThenCallsInIt) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    QStringList called;
    profile->setStartCall([&](const QString &roomId) { called.append(roomId); });
    EXPECT_TRUE(finish(profile->callTask()));
    ASSERT_EQ(called.size(), 1);
    EXPECT_EQ(homeserver.membership(called.first(), bob), QStringLiteral("invite"))
        << "the call goes to the direct chat just made with Bob";
}

TEST_F(UserProfileTest, AContactBookEditOnAnotherDeviceRedrawsTheOpenProfile) {
    open(bob);
    // The load may be over already: the wait for the call check in open() runs the loop.
    const auto redraws = recordSignal(profile.get(), &UserProfileController::changed);
    ASSERT_TRUE(eventually([&] { return profile->canAddContact(); })) << "the profile was loaded";
    const qsizetype loaded = redraws->size();

    homeserver.setAccountData(
        alice, QStringLiteral("com.zavivari.contacts"),
        QJsonObject{
            {bob,
             QJsonObject{{"first_name", "Bob"}, {"last_name", ""}, {"phone", ""}, {"note", ""}}}});
    // The book is the client's as soon as the sync is read; the page hears of it when the
    // sync's listeners run, a turn later. Other redraws may come meanwhile.
    EXPECT_TRUE(eventually([&] { return !profile->canAddContact() && redraws->size() > loaded; }))
        << "the add action is gone once the book names Bob, and the page was told to redraw";
}

TEST_F(UserProfileTest, SwitchingTheActiveAccountFollowsTheOtherAccountsContactBook) {
    const QString carol = QStringLiteral("@carol:localhost");
    homeserver.addUser(carol, QStringLiteral("pw"));
    const FakeSession carolSession = homeserver.createSession(carol, QStringLiteral("CAROLDEV"));
    std::unique_ptr<ClientDatabase> database =
        await(openClientDatabase(QStringLiteral("carol"), environment));
    await(database->insertClient(storedSession(homeserver, carolSession)));
    auto carolClient =
        std::make_unique<Client>(QStringLiteral("carol"), std::move(database), clientOptions());
    await(carolClient->init());

    open(bob);
    profile->setActiveClient(std::shared_ptr<Client>(carolClient.get(), [](Client *) {}));
    const auto redraws = recordSignal(profile.get(), &UserProfileController::changed);
    const bool loaded = eventually([&] { return !redraws->isEmpty(); });
    const QJsonObject bobEntry{{"first_name", ""}, {"last_name", ""}, {"phone", ""}, {"note", ""}};
    homeserver.setAccountData(carol, QStringLiteral("com.zavivari.contacts"),
                              QJsonObject{{bob, bobEntry}});
    // Other redraws may come before the sync that brings the book: wait for the book's.
    const qsizetype before = redraws->size();
    const bool followed =
        eventually([&] { return !profile->canAddContact() && redraws->size() > before; });
    const bool addGone = !profile->canAddContact();
    profile.reset();
    await(carolClient->dispose());
    carolClient.reset();
    EXPECT_TRUE(loaded) << "the profile was loaded for the new account";
    EXPECT_TRUE(followed) << "the new account's sync redraws the page";
    EXPECT_TRUE(addGone) << "Bob is in the new account's book";
}

// "Edit contact" opens the editor on the book's entry of the person; its save redraws the
// profile. A deletion the server refuses says why and leaves the contact as it was.
TEST_F(UserProfileTest, TheMenuEditsTheContactAndAFailedDeletionKeepsIt) {
    const LanguageScope english(Language::english);
    const QJsonObject bobEntry{
        {"first_name", "Bob"}, {"last_name", "B."}, {"phone", "0812"}, {"note", "desk 4"}};
    homeserver.setAccountData(alice, QStringLiteral("com.zavivari.contacts"),
                              QJsonObject{{bob, bobEntry}});
    open(bob);
    using namespace ProfileMenuEntry;
    ASSERT_TRUE(eventually([&] { return profile->menuEntryList().contains(EditContact); }));
    const auto run = [this](Value entry) {
        finish([](UserProfileController &page, Value chosen) -> QCoro::Task<bool> {
            co_await page.runMenuActionTask(chosen);
            co_return true;
        }(*profile, entry));
    };
    const auto edits = recordSignal(profile.get(), &UserProfileController::editContactRequested);
    run(EditContact);
    ASSERT_EQ(edits->size(), 1);
    QObject view;
    EditContactController *editor = profile->createEditContact(&view);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->firstName(), QStringLiteral("Bob"));
    EXPECT_EQ(editor->lastName(), QStringLiteral("B."));
    EXPECT_EQ(editor->note(), QStringLiteral("desk 4"));
    const auto redraws = recordSignal(profile.get(), &UserProfileController::changed);
    editor->setFirstName(QStringLiteral("Robert"));
    await(editor->doneTask());
    EXPECT_FALSE(redraws->isEmpty()) << "the save redraws the profile";
    const QJsonObject saved = homeserver.accountData(alice, QStringLiteral("com.zavivari.contacts"))
                                  .value(bob)
                                  .toObject();
    EXPECT_EQ(saved.value(QStringLiteral("first_name")).toString(), QStringLiteral("Robert"));
    EXPECT_EQ(saved.value(QStringLiteral("phone")).toString(), QStringLiteral("0812"));

    const auto messages = recordSignal(profile.get(), &UserProfileController::messageShown);
    homeserver.server().enqueue(
        "PUT",
        QStringLiteral("/_matrix/client/v3/user/") + alice +
            QStringLiteral("/account_data/com.zavivari.contacts"),
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));
    const qsizetype before = redraws->size();
    run(DeleteContact);
    ASSERT_EQ(messages->size(), 1);
    EXPECT_FALSE(messages->first().first().toString().isEmpty());
    EXPECT_EQ(messages->first().at(1).toInt(), UserProfileController::messageDurationMs);
    EXPECT_GT(redraws->size(), before) << "the page redraws either way";
    EXPECT_TRUE(
        homeserver.accountData(alice, QStringLiteral("com.zavivari.contacts")).contains(bob));
    EXPECT_TRUE(profile->menuEntryList().contains(DeleteContact)) << "still a contact";

    run(DeleteContact);
    EXPECT_FALSE(
        homeserver.accountData(alice, QStringLiteral("com.zavivari.contacts")).contains(bob));
}

} // namespace
} // namespace zv::testing
