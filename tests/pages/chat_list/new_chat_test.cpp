#include "api/network_http_client.h"
#include "app/app_lock_suspended.h"
#include "company/contacts/contact_book.h"
#include "pages/chat_list/contact_picker.h"
#include "pages/chat_list/new_chat_controller.h"
#include "pages/chat_list/new_group_controller.h"
#include "support/fake_telegram_bridge.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString bridgedUser = QStringLiteral("@telegram_77:localhost");
const QString createRoomPath = QStringLiteral("/_matrix/client/v3/createRoom");
const QString uploadPath = QStringLiteral("/_matrix/media/v3/upload");

class FixedContacts final : public ContactBookReader {
public:
    ContactBook contactBook(const Client &) const override { return ContactBook(content); }
    QJsonObject content;
};

QJsonObject telegramContact(const QString &id, const QString &name,
                            const QStringList &identifiers = {}, const QString &dmRoom = {}) {
    QJsonObject contact{{QStringLiteral("id"), id},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("identifiers"), QJsonArray::fromStringList(identifiers)}};
    if (!dmRoom.isEmpty()) {
        contact.insert(QStringLiteral("dm_room_mxid"), dmRoom);
    }
    return contact;
}

TEST(TelegramIdentifierTest, TypedNamesAndNumbersGiveTheBridgesIdentifiers) {
    struct Case {
        const char *text;
        std::optional<QString> identifier;
    };
    const Case cases[] = {
        {"@ab", QStringLiteral("telegram:ab")},
        {"@a", QStringLiteral("telegram:a")},
        {"@", std::nullopt},
        {"+66 (81) 234-5678", QStringLiteral("tel:+66812345678")},
        {"12345", QStringLiteral("tel:12345")},
        {"1234", std::nullopt},
        {"ann", std::nullopt},
        {"66+812345", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(telegramIdentifierOf(QString::fromUtf8(c.text)), c.identifier);
    }
    EXPECT_EQ(telegramIdentifierLabel(QStringLiteral("telegram:ann")), "@ann");
    EXPECT_EQ(telegramIdentifierLabel(QStringLiteral("tel:+6681")), "+6681");
    EXPECT_EQ(telegramIdentifierLabel(QStringLiteral("chat:5")), "chat:5");
}

TEST(NewGroupTextsTest, TheCountLineSaysHowManyAreChosen) {
    LanguageScope english(Language::english);
    EXPECT_EQ(selectedMembersLine(0), "No one selected");
    EXPECT_EQ(selectedMembersLine(1), "1 person selected");
    EXPECT_EQ(selectedMembersLine(2), "2 people selected");
    LanguageScope thai(Language::thai);
    EXPECT_EQ(selectedMembersLine(0), "ยังไม่ได้เลือก");
    EXPECT_EQ(selectedMembersLine(3), "เลือกแล้ว 3 คน");
}

class NewChatTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        TelegramBridgeStatus::clearCache();
        SignedInClientFixture::SetUp();
        for (const QString &userId : {bob, carol}) {
            homeserver.addUser(userId, QStringLiteral("pw"),
                               userId == bob ? QStringLiteral("Bob") : QStringLiteral("Carol"));
            contacts.content.insert(userId, ContactEntry().toJson());
        }
        contacts.content.insert(bridgedUser, ContactEntry().toJson());
    }
    void TearDown() override {
        chat.reset();
        group.reset();
        TelegramBridgeStatus::clearCache();
        SignedInClientFixture::TearDown();
    }

    ContactPickerEnvironment environment() {
        ContactPickerEnvironment env;
        env.clock = clock;
        env.contacts = &contacts;
        env.openTelegramLink = [this] { ++linkSheets; };
        env.makeApi = [this](Client &c) {
            const CompanyHostRule rule{
                CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
            return std::make_unique<TelegramBridgeApi>(
                c.bearerToken.value_or(QString()), bridge.baseUrl().toString(),
                c.userID().value_or(QString()), std::make_shared<NetworkHttpClient>(),
                c.sharedClock(), rule);
        };
        return env;
    }
    std::shared_ptr<Client> shared() {
        return std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    // The own Telegram account "tg1" (Telegram id "me") with Ann, Abe and a chat with Dan.
    void linkTelegram() {
        FakeTelegramBridge::Login login = FakeTelegramBridge::Login::make(QStringLiteral("me"));
        login.profileName = QStringLiteral("Somchai");
        bridge.addLogin(ownUserId(), login);
        bridge.addContact(telegramContact(QStringLiteral("me"), QStringLiteral("Me")));
        bridge.addContact(telegramContact(QStringLiteral("101"), QStringLiteral("Ann"),
                                          {QStringLiteral("telegram:ann")}));
        bridge.addContact(
            telegramContact(QStringLiteral("102"), QStringLiteral("Abe"),
                            {QStringLiteral("telegram:ab"), QStringLiteral("tel:+66812345678")}));
        bridge.addContact(telegramContact(QStringLiteral("103"), QStringLiteral("Dan"), {},
                                          QStringLiteral("!dan:localhost")));
    }

    template <typename Page>
    bool settled(Page &page) {
        return eventually([&] { return !page.picker()->loading(); });
    }

    void openChat() {
        chat = std::make_unique<NewChatController>(environment());
        chat->setActiveClient(shared());
        ASSERT_TRUE(settled(*chat));
    }
    void openGroup() {
        group = std::make_unique<NewGroupController>(environment());
        group->setActiveClient(shared());
        ASSERT_TRUE(settled(*group));
    }
    void chooseTelegram(ContactPicker &picker) {
        ASSERT_TRUE(eventually([&] { return !picker.offeredLogins().isEmpty(); }));
        picker.selectLogin(QStringLiteral("me"));
        ASSERT_TRUE(eventually([&] { return !picker.loading(); }));
    }
    // The identifier the nth look-up asked for, as the bridge read it.
    std::string resolved(int n) const {
        const QList<RecordedRequest> lookups =
            bridge.requests(QStringLiteral("resolve_identifier"));
        return n < lookups.size() ? QUrl::fromPercentEncoding(
                                        lookups[n].path.section(QLatin1Char('/'), -1).toUtf8())
                                        .toStdString()
                                  : std::string();
    }
    static QStringList shownIds(const ContactPicker &picker) {
        QStringList ids;
        for (const Profile &profile : picker.results()) {
            ids.append(profile.userId);
        }
        return ids;
    }

    const LanguageScope english{Language::english};
    FakeTelegramBridge bridge;
    FixedContacts contacts;
    std::unique_ptr<NewChatController> chat;
    std::unique_ptr<NewGroupController> group;
    int linkSheets = 0;
};

TEST_F(NewChatTest, ColleaguesShowWithoutBridgedUsersAndOpenTheirDirectChat) {
    ASSERT_NO_FATAL_FAILURE(openChat());
    // No Telegram login: only the app, colleagues only, and the entry that links an account.
    EXPECT_TRUE(chat->picker()->loginEntries().isEmpty());
    ASSERT_TRUE(eventually([&] { return chat->telegramEntryShown(); }));
    EXPECT_EQ(shownIds(*chat->picker()), (QStringList{bob, carol}));
    EXPECT_EQ(chat->picker()->sourceLine(), "Pick a colleague");

    chat->picker()->search(QStringLiteral("nobody"));
    ASSERT_TRUE(settled(*chat));
    EXPECT_EQ(chat->picker()->statusText(),
              "Unfortunately no user could be found with \"nobody\". Please check whether you "
              "made a typo.");

    QSignalSpy navigated(chat.get(), &NewChatController::navigate);
    chat->connectTelegram();
    EXPECT_EQ(linkSheets, 1) << "the link sheet opens in place";
    EXPECT_TRUE(navigated.isEmpty());
    chat->openChatWith(bob);
    EXPECT_TRUE(chat->busy());
    // A second pick while the first opens does nothing.
    chat->openChatWith(carol);
    ASSERT_TRUE(eventually([&] { return navigated.size() == 1; }));
    EXPECT_FALSE(chat->busy());
    ASSERT_EQ(homeserver.server().requests(createRoomPath).size(), 1);
    const QJsonObject body = homeserver.server().requests(createRoomPath)[0].json();
    EXPECT_EQ(body.value("invite").toArray(), QJsonArray{bob});
    const QString roomId = navigated[0][0].toString().mid(7);
    ASSERT_NE(client->getRoomById(roomId), nullptr);
}

TEST_F(NewChatTest, AColleagueWhoLeftTheDirectChatIsInvitedAgain) {
    const QString dm = homeserver.createDirectChat(ownUserId(), bob);
    homeserver.appendEvent(dm, bob, QStringLiteral("m.room.member"),
                           QJsonObject{{"membership", "leave"}}, bob);
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> room = client->getRoomById(dm);
        return room && room->directChatPartnerId() == bob;
    }));
    ASSERT_NO_FATAL_FAILURE(openChat());
    QSignalSpy navigated(chat.get(), &NewChatController::navigate);
    chat->openChatWith(bob);
    ASSERT_TRUE(eventually([&] { return navigated.size() == 1; }));
    EXPECT_EQ(navigated[0][0].toString(), QStringLiteral("/rooms/") + dm);
    const QString invitePath = QStringLiteral("/_matrix/client/v3/rooms/") + dm + "/invite";
    ASSERT_EQ(homeserver.server().requests(invitePath).size(), 1);
    EXPECT_EQ(homeserver.server().requests(invitePath)[0].json().value("user_id"), bob);
    EXPECT_EQ(homeserver.server().requestCount(createRoomPath), 0);
}

TEST_F(NewChatTest, TelegramContactsAreKeptPerLoginAndTypedNamesAreResolved) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openChat());
    ContactPicker &picker = *chat->picker();
    ASSERT_NO_FATAL_FAILURE(chooseTelegram(picker));
    EXPECT_FALSE(chat->telegramEntryShown());
    EXPECT_EQ(picker.loginEntries().value(0).toMap().value("label").toString(),
              "Telegram · Somchai");
    EXPECT_EQ(picker.searchHint(), "Search Telegram");
    // The own account is never listed.
    EXPECT_EQ(shownIds(picker), (QStringList{"101", "102", "103"}));
    EXPECT_EQ(bridge.requestCount(QStringLiteral("contacts")), 1);
    EXPECT_EQ(picker.rows().value(1).toMap().value("identifiers").toString(), "@ab · +66812345678");

    picker.search(QStringLiteral("@ab"));
    ASSERT_TRUE(settled(*chat));
    ASSERT_EQ(bridge.requests(QStringLiteral("search_users")).size(), 1);
    EXPECT_EQ(bridge.requests(QStringLiteral("search_users"))[0].json().value("query"), "@ab");
    ASSERT_EQ(bridge.requests(QStringLiteral("resolve_identifier")).size(), 1);
    EXPECT_EQ(resolved(0), "telegram:ab");
    EXPECT_EQ(shownIds(picker), QStringList{"102"});

    picker.search(QStringLiteral("+66 (81) 234-5678"));
    ASSERT_TRUE(settled(*chat));
    EXPECT_EQ(resolved(1), "tel:+66812345678");
    EXPECT_EQ(shownIds(picker), QStringList{"102"});

    // Four digits name nobody: searched, not resolved.
    picker.search(QStringLiteral("1234"));
    ASSERT_TRUE(settled(*chat));
    EXPECT_EQ(bridge.requests(QStringLiteral("resolve_identifier")).size(), 2);
    EXPECT_TRUE(picker.results().isEmpty());

    // Back to the app and again to the login: its contacts show at once, not fetched again.
    picker.selectLogin(QString());
    EXPECT_FALSE(picker.telegramMode());
    picker.selectLogin(QStringLiteral("me"));
    EXPECT_FALSE(picker.loading());
    EXPECT_TRUE(picker.text().isEmpty());
    EXPECT_EQ(shownIds(picker), (QStringList{"101", "102", "103"}));
    EXPECT_EQ(bridge.requestCount(QStringLiteral("contacts")), 1);
}

TEST_F(NewChatTest, AFailedLookupKeepsWhatTheSearchFoundAndFailsAnEmptySearch) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openChat());
    ContactPicker &picker = *chat->picker();
    ASSERT_NO_FATAL_FAILURE(chooseTelegram(picker));
    // "telegram:an" names nobody, but the search found Ann and Dan.
    picker.search(QStringLiteral("@an"));
    ASSERT_TRUE(settled(*chat));
    EXPECT_EQ(resolved(0), "telegram:an");
    EXPECT_EQ(shownIds(picker), (QStringList{"101", "103"}));
    EXPECT_TRUE(picker.errorText().isEmpty());
    // Nobody found and the lookup failed: the bridge's trouble is worded as unavailable.
    picker.search(QStringLiteral("@zz"));
    ASSERT_TRUE(settled(*chat));
    EXPECT_TRUE(picker.results().isEmpty());
    EXPECT_EQ(picker.errorText(), "Telegram connection unavailable");
    EXPECT_EQ(picker.statusText(), "Telegram connection unavailable");
    // A lone "@" is searched but not looked up.
    picker.search(QStringLiteral("@"));
    ASSERT_TRUE(settled(*chat));
    EXPECT_EQ(bridge.requestCount(QStringLiteral("resolve_identifier")), 2);
}

TEST_F(NewChatTest, AnOlderTelegramAnswerIsDropped) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openChat());
    ContactPicker &picker = *chat->picker();
    ASSERT_NO_FATAL_FAILURE(chooseTelegram(picker));
    picker.search(QStringLiteral("Ann"));
    ASSERT_TRUE(
        eventually([&] { return bridge.requestCount(QStringLiteral("search_users")) == 1; }));
    // Typed again before the answer was shown: only the newer text's answer lands.
    picker.search(QStringLiteral("Dan"));
    ASSERT_TRUE(settled(*chat));
    EXPECT_EQ(bridge.requestCount(QStringLiteral("search_users")), 2);
    EXPECT_EQ(shownIds(picker), QStringList{"103"});
}

TEST_F(NewChatTest, AKnownTelegramChatOpensWithoutCreatingOne) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openChat());
    ASSERT_NO_FATAL_FAILURE(chooseTelegram(*chat->picker()));
    homeserver.createRoom(ownUserId(), {}, QStringLiteral("Dan"), QStringLiteral("!dan:localhost"));
    QSignalSpy navigated(chat.get(), &NewChatController::navigate);
    chat->openChatWith(QStringLiteral("103"));
    ASSERT_TRUE(eventually([&] { return navigated.size() == 1; }));
    EXPECT_EQ(navigated[0][0].toString(), "/rooms/!dan:localhost");
    EXPECT_EQ(bridge.requestCount(QStringLiteral("create_dm")), 0);
}

TEST_F(NewChatTest, ATelegramChatThatNeverArrivesLeavesAUsablePage) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openChat());
    ASSERT_NO_FATAL_FAILURE(chooseTelegram(*chat->picker()));
    QSignalSpy messages(chat.get(), &NewChatController::messageShown);
    QSignalSpy navigated(chat.get(), &NewChatController::navigate);
    chat->openChatWith(QStringLiteral("101"));
    ASSERT_TRUE(eventually([&] { return bridge.requestCount(QStringLiteral("create_dm")) == 1; }));
    EXPECT_TRUE(bridge.requests(QStringLiteral("create_dm"))[0].path.endsWith("/create_dm/101"));
    // The bridge's room never reaches the client: after 30 s the page says so and is free.
    ASSERT_TRUE(eventually([&] { return messages.size() == 1; }, 60000));
    EXPECT_EQ(messages[0][0].toString(), "Telegram connection unavailable");
    EXPECT_TRUE(navigated.isEmpty());
    EXPECT_FALSE(chat->busy());
}

TEST_F(NewChatTest, AClosedPageEndsTheWaitForItsRoom) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openChat());
    ASSERT_NO_FATAL_FAILURE(chooseTelegram(*chat->picker()));
    QSignalSpy messages(chat.get(), &NewChatController::messageShown);
    chat->openChatWith(QStringLiteral("101"));
    ASSERT_TRUE(eventually([&] { return bridge.requestCount(QStringLiteral("create_dm")) == 1; }));
    chat->dispose();
    EXPECT_TRUE(chat->picker()->closed());
    chat.reset();
    EXPECT_TRUE(messages.isEmpty());
}

class NewGroupTest : public NewChatTest {
protected:
    QString photoPath() {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.path() + QStringLiteral("/photo.png");
        image.save(path);
        return path;
    }
};

TEST_F(NewGroupTest, AnAppGroupIsMadeOnceWithItsNameInvitesAndPhoto) {
    ASSERT_NO_FATAL_FAILURE(openGroup());
    EXPECT_EQ(group->nextLabel(), "Skip, add members later");
    EXPECT_TRUE(group->canGoNext());
    group->toggleMember(carol);
    group->toggleMember(bob);
    EXPECT_EQ(group->selectedIds(), (QStringList{carol, bob}));
    EXPECT_EQ(group->nextLabel(), "Next");
    EXPECT_EQ(group->countLine(), "2 people selected");
    group->next();
    EXPECT_EQ(group->step(), int(NewGroupController::details));

    group->create();
    EXPECT_EQ(group->errorText(), "Enter a group name");
    EXPECT_EQ(homeserver.server().requestCount(createRoomPath), 0);

    group->setPhotoFile(QUrl::fromLocalFile(photoPath()));
    ASSERT_TRUE(eventually([&] { return !group->photoFile().isEmpty(); }));
    group->setGroupName(QStringLiteral("  Design team "));
    // The server refuses the first try: the photo went up once and stays for the retry.
    homeserver.server().enqueue("POST", createRoomPath,
                                ScriptedResponse::matrixError(500, "M_UNKNOWN", "Try later"));
    group->create();
    ASSERT_TRUE(eventually([&] { return !group->creating(); }));
    EXPECT_EQ(group->errorText(), "Could not do that. Try again");
    EXPECT_EQ(homeserver.server().requestCount(uploadPath), 1);

    QSignalSpy navigated(group.get(), &NewGroupController::navigate);
    group->create();
    group->create();
    ASSERT_TRUE(eventually([&] { return navigated.size() == 1; }));
    EXPECT_EQ(homeserver.server().requestCount(uploadPath), 1);
    ASSERT_EQ(homeserver.server().requestCount(createRoomPath), 2);
    const QJsonObject body = homeserver.server().requests(createRoomPath).last().json();
    EXPECT_EQ(body.value("name").toString(), "Design team");
    EXPECT_EQ(body.value("invite").toArray(), (QJsonArray{carol, bob}));
    EXPECT_EQ(body.value("creation_content").toObject().value("m.federate"), false);
    EXPECT_EQ(body.value("visibility").toString(), "private");
    EXPECT_EQ(body.value("power_level_content_override").toObject(), newGroupPowerLevels());
    const QJsonObject events = newGroupPowerLevels().value("events").toObject();
    EXPECT_EQ(events.value("m.room.history_visibility").toInt(), 100);
    EXPECT_EQ(events.value("org.matrix.msc3401.call.member").toInt(), 0);
    bool avatar = false;
    for (const QJsonValue &state : body.value("initial_state").toArray()) {
        if (state.toObject().value("type") == "m.room.avatar") {
            avatar =
                state.toObject().value("content").toObject().value("url").toString().startsWith(
                    "mxc://");
        }
    }
    EXPECT_TRUE(avatar);
    const QString madeId = navigated[0][0].toString().mid(7);
    EXPECT_NE(client->getRoomById(madeId), nullptr);
    // The server made the group with those levels: its members may start calls.
    EXPECT_EQ(homeserver.stateEvent(madeId, QStringLiteral("m.room.power_levels"))
                  ->value(QStringLiteral("content"))
                  .toObject()
                  .value(QStringLiteral("events")),
              QJsonValue(events));
    // On its way to the new room the page stays busy.
    EXPECT_TRUE(group->creating());
}

TEST_F(NewGroupTest, ATelegramGroupIsWaitedForAgainNotMadeTwice) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openGroup());
    ASSERT_NO_FATAL_FAILURE(chooseTelegram(*group->picker()));
    // Nobody chosen: "Next" and disabled.
    EXPECT_EQ(group->nextLabel(), "Next");
    EXPECT_FALSE(group->canGoNext());
    group->toggleMember(QStringLiteral("101"));
    group->toggleMember(QStringLiteral("102"));
    group->next();
    group->setGroupName(QStringLiteral("Trip"));
    bridge.server().enqueue(
        "POST", bridge.path(QStringLiteral("create_group/group")),
        ScriptedResponse::json(QJsonObject{
            {"id", "chat:9"},
            {"mxid", "!trip:localhost"},
            {"failed_participants", QJsonObject{{"102", "privacy"}, {"555", "gone"}}}}));
    group->create();
    // The room does not come within 30 s: the page is free again.
    ASSERT_TRUE(eventually([&] { return !group->creating(); }, 60000));
    EXPECT_EQ(group->errorText(), "Telegram connection unavailable");
    const QList<RecordedRequest> made = bridge.requests(QStringLiteral("create_group"));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].queryValue(QStringLiteral("login_id")), "me");
    EXPECT_EQ(made[0].json().value("name").toObject().value("name").toString(), "Trip");
    EXPECT_EQ(made[0].json().value("participants").toArray(), (QJsonArray{"101", "102"}));

    // The retry waits for the same room; once it arrives the page goes there.
    QSignalSpy navigated(group.get(), &NewGroupController::navigate);
    QSignalSpy messages(group.get(), &NewGroupController::messageShown);
    group->create();
    homeserver.createRoom(ownUserId(), {}, QStringLiteral("Trip"),
                          QStringLiteral("!trip:localhost"));
    ASSERT_TRUE(eventually([&] { return navigated.size() == 1; }));
    EXPECT_EQ(navigated[0][0].toString(), "/rooms/!trip:localhost");
    EXPECT_EQ(bridge.requestCount(QStringLiteral("create_group")), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), "Could not add: Abe, 555");
}

TEST_F(NewGroupTest, AnAppGroupThatNeverArrivesFreesThePageAndIsNotMadeAgain) {
    ASSERT_NO_FATAL_FAILURE(openGroup());
    group->next();
    group->setGroupName(QStringLiteral("Lost"));
    // The server makes the room but sync never brings it.
    homeserver.server().enqueue(
        "POST", createRoomPath,
        ScriptedResponse::json(QJsonObject{{"room_id", "!lost:localhost"}}));
    group->create();
    ASSERT_TRUE(eventually([&] { return !group->creating(); }, 60000));
    EXPECT_EQ(group->errorText(), "Could not do that. Try again");
    EXPECT_TRUE(group->back());
    EXPECT_EQ(group->step(), int(NewGroupController::members));
    group->next();
    group->create();
    EXPECT_TRUE(group->creating());
    group->dispose();
    group.reset();
    EXPECT_EQ(homeserver.server().requestCount(createRoomPath), 1);
}

TEST_F(NewGroupTest, SwitchingWhereToCreateStartsTheSelectionAgain) {
    ASSERT_NO_FATAL_FAILURE(linkTelegram());
    ASSERT_NO_FATAL_FAILURE(openGroup());
    group->toggleMember(bob);
    group->next();
    ASSERT_TRUE(eventually([&] { return !group->picker()->offeredLogins().isEmpty(); }));
    group->selectLogin(QStringLiteral("me"));
    ASSERT_TRUE(settled(*group));
    EXPECT_EQ(group->step(), int(NewGroupController::members));
    EXPECT_TRUE(group->selectedIds().isEmpty());
    // The chip already chosen changes nothing.
    group->picker()->search(QStringLiteral("Ann"));
    group->selectLogin(QStringLiteral("me"));
    EXPECT_EQ(group->picker()->text(), "Ann");
    ASSERT_TRUE(settled(*group));
}

TEST_F(NewGroupTest, TheBackActionStepsBackWaitsWhileCreatingAndLeavesFromTheMembers) {
    ASSERT_NO_FATAL_FAILURE(openGroup());
    QSignalSpy left(group.get(), &NewGroupController::leaveRequested);
    group->next();
    ASSERT_EQ(group->step(), int(NewGroupController::details));
    EXPECT_TRUE(group->stepBack());
    EXPECT_EQ(group->step(), int(NewGroupController::members));
    // On the members step the page is left by the back action itself, not a second time.
    EXPECT_FALSE(group->stepBack());
    EXPECT_TRUE(left.isEmpty());

    QSignalSpy navigated(group.get(), &NewGroupController::navigate);
    group->next();
    group->setGroupName(QStringLiteral("Held"));
    group->create();
    ASSERT_TRUE(group->creating());
    EXPECT_TRUE(group->stepBack()) << "nothing leaves while the group is made";
    EXPECT_EQ(group->step(), int(NewGroupController::details));
    ASSERT_TRUE(eventually([&] { return navigated.size() == 1; }));
    EXPECT_TRUE(left.isEmpty());
}

TEST_F(NewGroupTest, ThePhotoPickerHoldsTheAppLockBackUntilItClosesOrThePageGoes) {
    ASSERT_NO_FATAL_FAILURE(openGroup());
    ASSERT_FALSE(appLockSuspended().value());
    group->setFilePickerOpen(true);
    EXPECT_TRUE(appLockSuspended().value());
    group->setFilePickerOpen(false);
    EXPECT_FALSE(appLockSuspended().value());

    group->setFilePickerOpen(true);
    group->dispose();
    EXPECT_FALSE(appLockSuspended().value()) << "a closed page gives the lock back";
    group->setFilePickerOpen(true);
    EXPECT_FALSE(appLockSuspended().value());
}

} // namespace
} // namespace zv::testing
