#include "company/api/company_openid.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contacts_service.h"
#include "support/fake_company_server.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString dave = QStringLiteral("@dave:localhost");

// One signed-in account with the company server of its homeserver's users.
class ContactsServiceTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.serveContacts();
        const QString base = company.baseUrl().toString();
        setCompanyServiceUrlSource([base] { return base; });
        ContactsService::setPreferences(nullptr);
    }

    void TearDown() override {
        setCompanyServiceUrlSource({});
        SignedInClientFixture::TearDown();
    }

    QString alice() const { return ownUserId(); }

    QJsonObject serverBook() const {
        return homeserver.accountData(alice(), contactsAccountDataType);
    }

    QList<RecordedRequest> bookWrites() const {
        QList<RecordedRequest> puts;
        for (const RecordedRequest &request :
             homeserver.server().requests("/_matrix/client/v3/user/" + alice() + "/account_data/" +
                                          contactsAccountDataType)) {
            if (request.method == "PUT") {
                puts.append(request);
            }
        }
        return puts;
    }

    // Requests of exactly this endpoint ("contacts/pending" is no prefix of its "/ack").
    QList<RecordedRequest> companyCalls(const QString &endpoint) const {
        QList<RecordedRequest> calls;
        for (const RecordedRequest &request : company.requests(endpoint)) {
            if (request.path == company.basePath() + QLatin1Char('/') + endpoint) {
                calls.append(request);
            }
        }
        return calls;
    }

    QList<RecordedRequest> pings() const {
        return homeserver.server().requests("/_matrix/client/v3/sendToDevice/" +
                                            contactsChangedEventType);
    }

    FakeCompanyServer company;
};

TEST_F(ContactsServiceTest,
       AddingCreatesTheBookWithFourEmptyFieldsAndAnExistingEntryWritesNothing) {
    EXPECT_TRUE(await(addContactIfAbsent(*client, bob)));
    const QJsonObject empty{{"first_name", ""}, {"last_name", ""}, {"phone", ""}, {"note", ""}};
    EXPECT_EQ(serverBook(), QJsonObject({{bob, empty}}));
    EXPECT_TRUE(ContactBook::ofClient(*client).entryFor(bob)) << "seen before the next sync";

    EXPECT_FALSE(await(addContactIfAbsent(*client, bob)));
    EXPECT_EQ(bookWrites().size(), 1);
}

TEST_F(ContactsServiceTest, AKeyThatIsNoEntryStaysThroughOtherWritesAndGoesWhenThatUserIsAdded) {
    homeserver.setAccountData(alice(), contactsAccountDataType,
                              QJsonObject{{carol, 7}, {dave, QJsonObject{{"first_name", "Dave"}}}});
    const ContactBook loaded = await(ContactBook::loadFromServer(*client));
    EXPECT_FALSE(loaded.entryFor(carol));
    ASSERT_TRUE(loaded.entryFor(dave));
    EXPECT_EQ(loaded.entryFor(dave)->displayName(), "Dave");
    EXPECT_EQ(loaded.entryFor(dave)->phone, "");

    EXPECT_TRUE(await(addContactIfAbsent(*client, bob)));
    EXPECT_EQ(serverBook().value(carol), QJsonValue(7));
    EXPECT_TRUE(await(addContactIfAbsent(*client, carol)));
    EXPECT_TRUE(serverBook().value(carol).isObject());
}

QCoro::Task<void> addTwoAtOnce(Client &client, QString first, QString second) {
    QCoro::Task<bool> one = addContactIfAbsent(client, first);
    QCoro::Task<bool> two = addContactIfAbsent(client, second);
    co_await std::move(one);
    co_await std::move(two);
}

TEST_F(ContactsServiceTest, TwoWritersOfOneAccountAtOnceBothKeepTheirChange) {
    await(addTwoAtOnce(*client, bob, carol));
    EXPECT_TRUE(serverBook().contains(bob));
    EXPECT_TRUE(serverBook().contains(carol));

    // An edit while a pick-up adds keeps both.
    company.addPendingContact(alice(), dave);
    ContactsService &service = ContactsService::of(*client);
    QCoro::Task<void> pickUp = service.refresh();
    ContactEntry edited{"Bob", "B", "", "met at lunch"};
    await(saveContactEntry(*client, bob, edited));
    await(std::move(pickUp));
    EXPECT_TRUE(serverBook().contains(dave));
    EXPECT_EQ(ContactEntry::fromJson(serverBook().value(bob).toObject()), edited);
}

QCoro::Task<void> ignoreTwoAtOnce(ContactsService &service, QString first, QString second) {
    QCoro::Task<void> one = service.removeContactRequest(first);
    QCoro::Task<void> two = service.removeContactRequest(second);
    co_await std::move(one);
    co_await std::move(two);
}

TEST_F(ContactsServiceTest, TwoAnswersToContactRequestsAtOnceBothLeaveTheStore) {
    const QJsonObject requests{{bob, QJsonObject{{"at", 1000}}},
                               {carol, QJsonObject{{"at", 2000}}},
                               {dave, QJsonObject{{"at", 3000}}}};
    homeserver.setAccountData(alice(), contactRequestsAccountDataType, requests);
    ContactsService &service = ContactsService::of(*client);
    await(ignoreTwoAtOnce(service, bob, carol));
    EXPECT_EQ(homeserver.accountData(alice(), contactRequestsAccountDataType),
              (QJsonObject{{dave, QJsonObject{{"at", 3000}}}}));
    // "Add back" while an intake runs: the requester is added and his request goes.
    homeserver.setAccountData(alice(), contactRequestsAccountDataType, requests);
    QCoro::Task<void> intake = service.takeContactRequests();
    await(service.acceptContactRequest(bob));
    await(std::move(intake));
    EXPECT_TRUE(homeserver.accountData(alice(), contactRequestsAccountDataType).isEmpty());
    EXPECT_TRUE(serverBook().contains(bob));
    EXPECT_TRUE(serverBook().contains(carol));
    EXPECT_TRUE(serverBook().contains(dave));
}

TEST_F(ContactsServiceTest, APickUpSkipsTheOwnIdOtherServersBridgedAndIgnoredUsersAndAcksThemAll) {
    homeserver.setAccountData(alice(), "m.ignored_user_list",
                              QJsonObject{{"ignored_users", QJsonObject{{carol, QJsonObject()}}}});
    client->applyAccountData(
        BasicEvent("m.ignored_user_list",
                   QJsonObject{{"ignored_users", QJsonObject{{carol, QJsonObject()}}}}));
    const QStringList ids{alice(), "@erin:other.server", "@telegram_42:localhost", carol};
    for (const QString &id : ids) {
        company.addPendingContact(alice(), id);
    }
    await(ContactsService::of(*client).refresh());
    EXPECT_TRUE(serverBook().isEmpty());
    const QList<RecordedRequest> acks = companyCalls("contacts/pending/ack");
    ASSERT_EQ(acks.size(), 1);
    EXPECT_EQ(acks[0].json().value("user_ids").toArray(), QJsonArray::fromStringList(ids));
    EXPECT_TRUE(company.pendingContacts(alice()).isEmpty());
}

TEST_F(ContactsServiceTest, AnEmptyPendingListSendsNoAck) {
    await(ContactsService::of(*client).refresh());
    EXPECT_EQ(companyCalls("contacts/pending").size(), 1);
    EXPECT_TRUE(companyCalls("contacts/pending/ack").isEmpty());
}

TEST_F(ContactsServiceTest, ThreeRefreshesDuringAPickUpLeadToExactlyOneMore) {
    ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"pending", QJsonArray()}});
    slow.delayMs = 300;
    company.enqueue("contacts/pending", slow);
    ContactsService &service = ContactsService::of(*client);
    QCoro::Task<void> first = service.refresh();
    QCoro::Task<void> second = service.refresh();
    QCoro::Task<void> third = service.refresh();
    QCoro::Task<void> fourth = service.refresh();
    await(std::move(first));
    await(std::move(second));
    await(std::move(third));
    await(std::move(fourth));
    EXPECT_EQ(companyCalls("contacts/pending").size(), 2);
}

TEST_F(ContactsServiceTest, BridgedUsersAndBotsAreNeverQueuedNorReported) {
    ContactsService &service = ContactsService::of(*client);
    await(service.rememberContactAdd("@telegram_7:localhost"));
    await(service.rememberContactAdd("@casebot:localhost"));
    await(service.rememberContactAdd(alice()));
    EXPECT_TRUE(service.unsentAdds().isEmpty());
    EXPECT_TRUE(companyCalls("contacts/added").isEmpty());
}

TEST_F(ContactsServiceTest, QueueOfThreeAnswered200Then404Then500KeepsTheLastAndPingsTheFirst) {
    ContactsService &service = ContactsService::of(*client);
    // Queued while the company server cannot be reached.
    for (int i = 0; i < 3; ++i) {
        company.enqueue("contacts/added", ScriptedResponse::json(QJsonObject{}, 503));
    }
    await(service.rememberContactAdd(bob));
    await(service.rememberContactAdd(carol));
    await(service.rememberContactAdd(dave));
    ASSERT_EQ(service.unsentAdds(), (QStringList{bob, carol, dave}));
    const int before = int(companyCalls("contacts/added").size());

    company.enqueue("contacts/added", ScriptedResponse::json(QJsonObject{}));
    company.enqueue("contacts/added",
                    ScriptedResponse::json(QJsonObject{{"error", "not_found"}}, 404));
    company.enqueue("contacts/added", ScriptedResponse::json(QJsonObject{}, 500));
    await(service.reportUnsentAdds());
    EXPECT_EQ(companyCalls("contacts/added").size(), before + 3);
    EXPECT_EQ(service.unsentAdds(), QStringList{dave});
    const QList<RecordedRequest> sent = pings();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json().value("messages").toObject().keys(), QStringList{bob});
    EXPECT_EQ(sent[0].json().value("messages").toObject().value(bob).toObject().keys(),
              QStringList{"*"});
}

TEST_F(ContactsServiceTest, AnAddRememberedDuringAReportRunSurvivesItsRewrite) {
    ContactsService &service = ContactsService::of(*client);
    ScriptedResponse slow = ScriptedResponse::json(QJsonObject{});
    slow.delayMs = 300;
    company.enqueue("contacts/added", slow);
    company.enqueue("contacts/added", ScriptedResponse::json(QJsonObject{}, 500));
    QCoro::Task<void> first = service.rememberContactAdd(bob);
    ASSERT_TRUE(processEventsUntil([&] { return !companyCalls("contacts/added").isEmpty(); }));
    QCoro::Task<void> second = service.rememberContactAdd(carol);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(service.unsentAdds(), QStringList{carol});
}

TEST_F(ContactsServiceTest, APingFromAColleagueStartsAPickUpAndOneFromAnotherServerDoesNot) {
    ContactsService &service = ContactsService::of(*client);
    const Subscription subscription = service.listen();
    service.onToDeviceEvent(BasicEventWithSender(contactsChangedEventType, {}, "@x:other.server"));
    service.onToDeviceEvent(BasicEventWithSender("m.other", {}, bob));
    company.addPendingContact(alice(), bob);
    service.onToDeviceEvent(BasicEventWithSender(contactsChangedEventType, {}, bob));
    ASSERT_TRUE(
        processEventsUntil([&] { return !companyCalls("contacts/pending/ack").isEmpty(); }));
    EXPECT_EQ(companyCalls("contacts/pending").size(), 1);
    EXPECT_TRUE(serverBook().contains(bob));
}

TEST_F(ContactsServiceTest, AResumeWithinAMinuteOfTheLastStartsNothing) {
    ContactsService &service = ContactsService::of(*client);
    await(service.refreshOnResume());
    clock->advance(std::chrono::seconds(59));
    await(service.refreshOnResume());
    EXPECT_EQ(companyCalls("contacts/pending").size(), 1);
    clock->advance(std::chrono::seconds(1));
    await(service.refreshOnResume());
    EXPECT_EQ(companyCalls("contacts/pending").size(), 2);
}

TEST_F(ContactsServiceTest, TheIntakeTakesColleaguesRequestsAndEmptiesTheStore) {
    homeserver.setAccountData(alice(), contactRequestsAccountDataType,
                              QJsonObject{{bob, QJsonObject{{"display_name", "Bob"}}},
                                          {"@erin:other.server", QJsonObject()},
                                          {"@telegram_3:localhost", QJsonObject()},
                                          {alice(), QJsonObject()}});
    await(ContactsService::of(*client).refresh());
    EXPECT_EQ(serverBook().keys(), QStringList{bob});
    EXPECT_TRUE(homeserver.accountData(alice(), contactRequestsAccountDataType).isEmpty());
    EXPECT_TRUE(companyCalls("contacts/added").isEmpty()) << "the intake reports nothing";
}

TEST_F(ContactsServiceTest, AddingBackAContactRemovesTheRequestWithoutAReport) {
    homeserver.setAccountData(alice(), contactRequestsAccountDataType,
                              QJsonObject{{bob, QJsonObject()}, {carol, QJsonObject()}});
    await(addContactIfAbsent(*client, bob));
    ContactsService &service = ContactsService::of(*client);
    await(service.acceptContactRequest(bob));
    EXPECT_EQ(homeserver.accountData(alice(), contactRequestsAccountDataType).keys(),
              QStringList{carol});
    await(service.acceptContactRequest(carol));
    ASSERT_TRUE(processEventsUntil([&] { return !companyCalls("contacts/added").isEmpty(); }));
    EXPECT_EQ(companyCalls("contacts/added").size(), 1);
    EXPECT_EQ(companyCalls("contacts/added")[0].json().value("user_id"), carol);
    await(service.reportUnsentAdds());
}

} // namespace
} // namespace zv
