/*
 * Runs the contact page controllers against a fake homeserver and a fake company server, with a
 * clock that the tests move by hand. Usernames are looked up on the company server, while contacts
 * and contact requests live in the account data of the homeserver, from where they reach the
 * client by sync. Answers arrive through the event loop, so the tests wait for a condition before
 * they check a result, and they count requests to prove that nothing extra was sent. Some tests
 * put account data straight into the client to skip the sync. The request rows and the presence
 * text are tested as plain functions without a server.
 */
#include "api/matrix_names.h"
#include "api/matrix_permalink.h"
#include "client/open_client_database.h"
#include "company/api/company_openid.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contacts_service.h"
#include "pages/contacts/add_contact_controller.h"
#include "pages/contacts/contacts_page_controller.h"
#include "pages/contacts/edit_contact_controller.h"
#include "pages/contacts/my_qr_code_controller.h"
#include "pages/contacts/profile_link_controller.h"
#include "pages/sign_in/qr_code_image.h"
#include "support/fake_company_server.h"
#include "support/language_scope.h"
#include "support/next_signal.h"
#include "support/signed_in_client_fixture.h"
#include "support/stored_session.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The localpart is also the username registered with the company server in SetUp(), so a lookup of
// "qz-k3m9px" answers with this user id.
const QString bob = QStringLiteral("@qz-k3m9px:localhost");

// The contact pages of a signed-in account over the fake homeserver and company server.
class ContactPagesTest : public SignedInClientFixture {
protected:
    // In place before a test body creates a controller, since the tests compare the English texts
    // word for word.
    LanguageScope english{Language::english};

    // As the app: the company roles are kept in memory.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents.insert(eventType::companyRoles);
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"));
        // The company server resolves an OpenID token through the fake homeserver, so both agree
        // on who is asking.
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.serveContacts();
        company.addColleague("qz-k3m9px", bob, "Bob");
        // Carol has no display name on purpose: a lookup of her shows what a page falls back to.
        company.addColleague("carol", "@carol:localhost", "");
        const QString base = company.baseUrl().toString();
        // The address is captured by value, since the source is called long after this local is
        // gone.
        setCompanyServiceUrlSource([base] { return base; });
        // The fixture keeps owning the client. The empty deleter lets the controllers take a
        // shared_ptr without deleting the client a second time, so the client has to outlive every
        // copy of this pointer.
        shared = std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    void TearDown() override {
        // The source is not part of the fixture object, so without this it would go on naming this
        // test's server after the server has gone.
        setCompanyServiceUrlSource({});
        SignedInClientFixture::TearDown();
    }

    // Counts what reached the company server since the test began, so a lookup answered from
    // memory or refused on the page does not show here.
    int lookups() const { return company.requestCount("lookup"); }

    // The report of an add ends with the ping of the colleague's devices; a test waits for it
    // so that nothing is left in flight.
    bool pinged(int count) {
        // Compared with ==, not >=: if more pings than expected have already come, the condition
        // stays false and the wait fails.
        return processEventsUntil([&] {
            return homeserver.server()
                       .requests("/_matrix/client/v3/sendToDevice/" + contactsChangedEventType)
                       .size() == count;
        });
    }

    // Sets the whole text, as a text field does after each key, so typing key by key means calling
    // this with ever longer prefixes.
    void type(AddContactController &page, const QString &text) { page.setUsername(text); }

    FakeCompanyServer company;
    std::shared_ptr<Client> shared;
};

TEST_F(ContactPagesTest, TypingAUsernameKeyByKeySendsOneLookup600MsAfterTheLastKey) {
    AddContactController page(shared);
    const QString name = QStringLiteral("qz-k3m9px");
    for (qsizetype n = 1; n <= name.size(); ++n) {
        // The keys come 100 ms apart, less than the 600 ms delay, so each one has to start the
        // wait anew. If the first key's timer kept running, a lookup of a prefix would go out
        // within the loop.
        type(page, name.left(n));
        clock->advance(100ms);
    }
    EXPECT_EQ(lookups(), 0);
    // The loop's last step already moved the clock 100 ms past the last key. This one reaches 599
    // ms, where nothing may be sent yet, and the next one exactly 600 ms.
    clock->advance(499ms);
    EXPECT_FALSE(page.lookingUp());
    clock->advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return page.hasResult(); }));
    EXPECT_EQ(lookups(), 1);
    // The one request carries the full name, not a prefix from an earlier key.
    EXPECT_EQ(company.lastRequest("lookup").json().value("login_id"), name);
    EXPECT_EQ(page.resultName(), "Bob");
    EXPECT_EQ(page.resultUsername(), name);
    EXPECT_FALSE(page.resultIsContact());

    // Away and back: the kept answer, no request.
    type(page, "qz-k3m9p");
    type(page, name);
    // search() does not wait for the typing delay, so a needed request would start here and the
    // result would not be there at once. The result is checked without running the event loop.
    page.search();
    EXPECT_TRUE(page.hasResult());
    EXPECT_EQ(lookups(), 1);
}

TEST_F(ContactPagesTest, TheSearchKeyOnNoUsernameOrTheOwnUsernameSendsNothing) {
    AddContactController page(shared);
    // Searching with an empty field is no mistake to report: the page stays without an error.
    page.search();
    EXPECT_EQ(page.errorText(), "");
    // Refused on the page by the username rules, so the message is there right after search()
    // without waiting for an answer.
    type(page, "12345");
    page.search();
    EXPECT_EQ(page.errorText(), "Enter a valid username");
    // The leading "@" is dropped before the comparison with the signed-in user, so "@alice" counts
    // as the own username "alice".
    type(page, "@alice");
    page.search();
    EXPECT_EQ(page.errorText(), "This is your own account.");
    EXPECT_FALSE(page.hasResult());
    type(page, "nobody");
    page.search();
    ASSERT_TRUE(processEventsUntil([&] { return !page.lookingUp(); }));
    EXPECT_EQ(page.errorText(), "No one has this username");
    // Only "nobody" got as far as the server. The empty, the invalid and the own username were
    // settled on the page.
    EXPECT_EQ(lookups(), 1);
}

TEST_F(ContactPagesTest, ASlowAnswerForAnOldTextNeverReplacesTheCurrentOne) {
    AddContactController page(shared);
    int settled = 0;
    // An outdated answer changes nothing that the page shows, so this signal is the only way for
    // the test to know that it has arrived.
    QObject::connect(&page, &AddContactController::lookupSettled, [&] { ++settled; });
    ScriptedResponse slow =
        ScriptedResponse::json(QJsonObject{{"user_id", "@old:localhost"}, {"displayname", "Old"}});
    // Holds the answer for "oldname" back for 400 ms, so that the answer for "carol", asked later,
    // overtakes it.
    slow.delayMs = 400;
    company.enqueue("lookup", slow);
    type(page, "oldname");
    page.search();
    type(page, "carol");
    page.search();
    ASSERT_TRUE(processEventsUntil([&] { return page.hasResult(); }));
    EXPECT_EQ(page.resultUserId(), "@carol:localhost");
    EXPECT_EQ(page.resultName(), "carol") << "the username when the name is empty";
    // Two lookups were started, so two must settle. Without this wait the last check could pass
    // simply because the old answer had not come yet.
    ASSERT_TRUE(processEventsUntil([&] { return settled == 2; })) << "the old answer came";
    EXPECT_EQ(page.resultUserId(), "@carol:localhost");
}

TEST_F(ContactPagesTest, AnOpeningUsernameIsLookedUpOnceAndOneOfSpacesNever) {
    // Spaces alone count as no opening username, so this page must neither look up nor show an
    // error.
    AddContactController blank(shared, QStringLiteral("   "));
    AddContactController page(shared, QStringLiteral("qz-k3m9px"));
    ASSERT_TRUE(processEventsUntil([&] { return page.hasResult(); }));
    // Neither the opening nor the typing delay looks up again.
    clock->advance(AddContactController::lookupDelay * 2);
    // A later lookup's answer comes after anything sent before it.
    AddContactController later(shared, QStringLiteral("carol"));
    ASSERT_TRUE(processEventsUntil([&] { return later.hasResult(); }));
    // One lookup for "qz-k3m9px" and one for "carol". A lookup by the blank page, or a second one
    // after the delay, would make it three.
    EXPECT_EQ(lookups(), 2);
    EXPECT_FALSE(blank.hasResult());
    EXPECT_FALSE(blank.lookingUp());
    EXPECT_EQ(blank.errorText(), QString());
}

TEST_F(ContactPagesTest, AddingCostsOneWriteAndAKnownContactOffersMessage) {
    AddContactController page(shared, "qz-k3m9px");
    // The lookup is left to finish first, so that there is a found user for addTask() to add.
    ASSERT_TRUE(processEventsUntil([&] { return page.hasResult(); }));
    std::optional<AddContactResult> closed;
    QObject::connect(&page, &AddContactController::finished,
                     [&](const AddContactResult &result) { closed = result; });
    await(page.addTask());
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->added);
    EXPECT_EQ(closed->userId, bob);
    // Checked without waiting for a sync: the client's own book has to hold the new contact when
    // the add returns.
    EXPECT_TRUE(ContactBook::ofClient(*client).entryFor(bob));
    ASSERT_TRUE(pinged(1));

    AddContactController again(shared, "qz-k3m9px");
    ASSERT_TRUE(processEventsUntil([&] { return again.hasResult(); }));
    EXPECT_TRUE(again.resultIsContact());
    QObject::connect(&again, &AddContactController::finished,
                     [&](const AddContactResult &result) { closed = result; });
    again.message();
    // The variable still held the first page's result, whose "added" is true. False therefore
    // proves that message() closed this page with a result of its own.
    EXPECT_FALSE(closed->added);
}

TEST_F(ContactPagesTest, EditKeepsThePhoneAndTheUsernameIsReadOnly) {
    // The stored entry and the one handed to the page carry the same phone number. No phone is set
    // below, so the number in the saved entry has to be carried over from the start.
    homeserver.setAccountData(
        ownUserId(), contactsAccountDataType,
        QJsonObject{{bob, QJsonObject{{"first_name", "B"}, {"phone", "081 234 5678"}}}});
    EditContactController page(shared, bob, ContactEntry{"B", "", "081 234 5678", ""});
    EXPECT_EQ(page.username(), "@qz-k3m9px");
    page.setFirstName("Bob");
    page.setLastName("Builder");
    page.setNote("two\nlines");
    std::optional<QString> saved;
    QObject::connect(&page, &EditContactController::saved,
                     [&](const QString &userId) { saved = userId; });
    await(page.doneTask());
    EXPECT_EQ(saved, bob);
    // The whole entry is compared, so the line break in the note must survive as well as the
    // phone.
    EXPECT_EQ(homeserver.accountData(ownUserId(), contactsAccountDataType).value(bob),
              (ContactEntry{"Bob", "Builder", "081 234 5678", "two\nlines"}.toJson()));

    await(deleteContact(*client, bob));
    EXPECT_FALSE(homeserver.accountData(ownUserId(), contactsAccountDataType).contains(bob));
    // No sync is waited for: once the deletion has returned, the entry has to be gone from the
    // client's own book too.
    EXPECT_FALSE(ContactBook::ofClient(*client).entryFor(bob));
}

// "Done" stores the texts as typed, four empty ones included, with or without an entry to
// start from; a refused write shows why, keeps the page and leaves the book as it was.
TEST_F(ContactPagesTest, DoneStoresTheTypedTextsAndARefusedWriteKeepsThePageOpen) {
    // "current" is the entry the page opens with, nullopt for a user without one. "typed" is both
    // what the test enters and what has to be stored.
    struct Case {
        const char *name;
        std::optional<ContactEntry> current;
        ContactEntry typed;
    };
    const Case cases[] = {
        {"no entry, nothing typed", std::nullopt, ContactEntry()},
        {"every field emptied", ContactEntry{"B", "Builder", "", "a note"}, ContactEntry()},
        {"spaces kept", std::nullopt, ContactEntry{" Ann ", "Lee ", "", " n "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The book the page starts from reaches the client by its sync; a late one would
        // overwrite what "Done" stores.
        const QJsonObject start =
            c.current ? QJsonObject{{bob, c.current->toJson()}} : QJsonObject();
        homeserver.setAccountData(ownUserId(), contactsAccountDataType, start);
        // Compares the content with this case's start and not only the presence of the event,
        // because from the second case on the previous case's book is still there.
        ASSERT_TRUE(processEventsUntil([&] {
            const auto stored = client->accountData().constFind(contactsAccountDataType);
            return stored != client->accountData().constEnd() && stored->content == start;
        }));
        EditContactController page(shared, bob, c.current);
        page.setFirstName(c.typed.firstName);
        page.setLastName(c.typed.lastName);
        page.setNote(c.typed.note);
        await(page.doneTask());
        EXPECT_TRUE(page.errorText().isEmpty());
        EXPECT_EQ(homeserver.accountData(ownUserId(), contactsAccountDataType).value(bob),
                  c.typed.toJson());
        // An entry of four empty texts is still an entry. Were it treated as a deletion, the
        // contact would vanish from the list.
        EXPECT_TRUE(ContactBook::ofClient(*client).entryFor(bob));
    }

    // Taken after the last case and before the refused write, so the comparison at the end shows
    // that the server's book did not change.
    const QJsonObject before = homeserver.accountData(ownUserId(), contactsAccountDataType);
    // The scripted 500 answers the next write to this path in place of the fake homeserver's own
    // handling, so the stored account data stays untouched.
    homeserver.server().enqueue(
        "PUT",
        "/_matrix/client/v3/user/" + ownUserId() + "/account_data/" + contactsAccountDataType,
        ScriptedResponse::json(QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500));
    EditContactController page(shared, bob, ContactEntry());
    bool saved = false;
    QObject::connect(&page, &EditContactController::saved, [&] { saved = true; });
    page.setFirstName("Changed");
    await(page.doneTask());
    EXPECT_FALSE(saved);
    // The page must leave its saving state after a failure, or "Done" would stay blocked and the
    // user could not try again.
    EXPECT_FALSE(page.saving());
    EXPECT_FALSE(page.errorText().isEmpty());
    EXPECT_EQ(homeserver.accountData(ownUserId(), contactsAccountDataType), before);
}

// A desktop has no camera: the scan action points to the phone.
TEST_F(ContactPagesTest, ScanningPointsToThePhone) {
    ContactsPageController page(shared);
    QList<std::pair<QString, int>> shown;
    QObject::connect(&page, &ContactsPageController::messageShown,
                     [&](const QString &text, int ms) {
                         shown.append({text, ms});
                     });
    page.scanQrCode();
    // The size is asserted first, because first() on an empty list is undefined.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().first, QStringLiteral("Scan with ZaviVari on your phone"));
    EXPECT_EQ(shown.first().second, 4000);
    // The page started a load when it was created. Waiting for it keeps a request from still
    // running when the page is destroyed.
    ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
}

TEST_F(ContactPagesTest, TheOwnProfileLinkAsksNothingAndAScannedOneAddsOnce) {
    // The link names the signed-in user, so the controller knows the answer at once: it never
    // shows as loading and sends no lookup.
    ProfileLinkController own(shared, "alice", false);
    EXPECT_TRUE(own.ownLink());
    EXPECT_FALSE(own.loading());
    EXPECT_EQ(lookups(), 0);

    // With true the controller adds the user and opens the chat by itself: nothing in the test
    // asks for either before the room id arrives.
    ProfileLinkController scanned(shared, "qz-k3m9px", true);
    std::optional<QString> room;
    QObject::connect(&scanned, &ProfileLinkController::roomOpened,
                     [&](const QString &roomId) { room = roomId; });
    ASSERT_TRUE(processEventsUntil([&] { return room.has_value(); }));
    EXPECT_TRUE(scanned.isContact());
    // The user is a contact by now, so this second add must not write again. The count of writes
    // below has to stay at one.
    await(scanned.addTask());
    int writes = 0;
    for (const RecordedRequest &request :
         homeserver.server().requests("/_matrix/client/v3/user/" + ownUserId() + "/account_data/" +
                                      contactsAccountDataType)) {
        // Reads and writes of account data share one path, so only the PUT requests count as
        // writes. The bool adds 1 or 0.
        writes += request.method == "PUT";
    }
    EXPECT_EQ(writes, 1);
    ASSERT_TRUE(pinged(1));

    ProfileLinkController nobody(shared, "nobody", false);
    ASSERT_TRUE(processEventsUntil([&] { return !nobody.loading(); }));
    EXPECT_EQ(nobody.problemText(), "No one has this username");
    // An unknown username is a final answer, so asking again is not offered. The rate limit below
    // passes with time, so there it is.
    EXPECT_FALSE(nobody.canRetry());
    // The 429 answer names a wait of 30 seconds, which has to appear in the text as "Try again in
    // 30 s".
    company.enqueue("lookup", ScriptedResponse::json(QJsonObject{{"retry_after", 30}}, 429));
    ProfileLinkController limited(shared, "someone", false);
    ASSERT_TRUE(processEventsUntil([&] { return !limited.loading(); }));
    EXPECT_EQ(limited.problemText(), "Try again in 30 s");
    EXPECT_TRUE(limited.canRetry());
    {
        // The same controller is read again after the language change, with no new request. The
        // text therefore has to be built when it is asked for and not kept from the moment of the
        // failure.
        LanguageScope thai(Language::thai);
        EXPECT_EQ(limited.problemText(), "ลองใหม่ได้ใน 30 วินาที")
            << "a lookup asks for no code: the Thai text says when to try again";
    }
}

// Reads the rendered picture back with a barcode reader, so the test checks what a phone would see
// and not merely what was passed to the renderer.
QString decodedQr(const QString &text) {
    const QImage image = renderQrCode(text).convertToFormat(QImage::Format_Grayscale8);
    // The view only points into the image's pixels, so the image has to live until the reading is
    // done. The row length is passed along because QImage pads its rows to a multiple of four
    // bytes, so it can be larger than the width.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    return QString::fromStdWString(ZXing::ReadBarcode(view).text());
}

TEST_F(ContactPagesTest, MyQrCodeIsTheProfileLinkAndCopiedStaysTwoSecondsAfterTheLastCopy) {
    QStringList clipboard;
    // The sheet gets its clipboard as a function, so the test collects the copied texts and leaves
    // the system clipboard alone.
    MyQrCodeController sheet(shared, [&](const QString &text) { clipboard.append(text); });
    const QString link = "https://" + matrixPermalinkHost() + "/u/alice";
    EXPECT_EQ(sheet.link(), link);
    EXPECT_EQ(decodedQr(sheet.link()), link);

    sheet.copyLink();
    clock->advance(1s);
    sheet.copyLink();
    EXPECT_EQ(clipboard, (QStringList{link, link}));
    // This is 2.5 s after the first copy but only 1.5 s after the second, so "copied" must still
    // show. The next 500 ms complete the two seconds since the last copy.
    clock->advance(1500ms);
    EXPECT_TRUE(sheet.copied());
    clock->advance(500ms);
    EXPECT_FALSE(sheet.copied());

    // No share panel here: the share text is copied and a message bar says so.
    QStringList messages;
    QObject::connect(&sheet, &MyQrCodeController::messageShown,
                     [&](const QString &text) { messages.append(text); });
    sheet.shareLink();
    EXPECT_EQ(clipboard.last(), "Add me on ZaviVari: " + link);
    EXPECT_EQ(messages, QStringList{qtTrId("myQrShareCopied")});
    LanguageScope thai(Language::thai);
    // The text follows the language at the time of sharing, so the same sheet now copies the Thai
    // sentence with the same link.
    sheet.shareLink();
    EXPECT_EQ(clipboard.last(), "เพิ่มฉันเป็นรายชื่อใน ZaviVari: " + link);
}

TEST(ContactRequestRowsTest, ColleaguesNotYetContactsNewestFirstAndAWrongTimeLast) {
    const QString own = QStringLiteral("@alice:localhost");
    // Most entries that have to be left out carry the newest time, 9000, so a missed filter would
    // put them at the top of the list. The last entry is a number where an object is expected and
    // has to be skipped.
    const QJsonObject requests{
        {"@old:localhost", QJsonObject{{"display_name", "Old"}, {"at", 1000}}},
        {"@new:localhost",
         QJsonObject{{"display_name", "New"}, {"at", 5000}, {"avatar_url", "mxc://localhost/n"}}},
        {"@texttime:localhost",
         QJsonObject{{"at", "yesterday"}, {"avatar_url", "https://example.com/t.png"}}},
        {"@casebot:localhost", QJsonObject{{"at", 9000}}},
        {"@known:localhost", QJsonObject{{"at", 9000}}},
        {"@ignored:localhost", QJsonObject{{"at", 9000}}},
        {"@far:other.server", QJsonObject{{"at", 9000}}},
        {"@telegram_1:localhost", QJsonObject{{"at", 9000}}},
        {own, QJsonObject{{"at", 9000}}},
        {"@number:localhost", 5},
    };
    // An empty object is enough to make someone a contact: the book goes by the user id, not by
    // the fields.
    const ContactBook book(QJsonObject{{"@known:localhost", QJsonObject()}});
    QStringList ids;
    QStringList names;
    QStringList avatars;
    for (const ContactRequestRow &row :
         contactRequestRows(requests, own, book, {QStringLiteral("@ignored:localhost")})) {
        ids.append(row.userId);
        names.append(row.name);
        avatars.append(row.avatarUrl);
    }
    // The order is 5000, then 1000, then "yesterday", which is not a number and therefore sorts
    // behind every real time.
    EXPECT_EQ(ids, (QStringList{"@new:localhost", "@old:localhost", "@texttime:localhost"}));
    // The third request has no display name, so its row shows the localpart of the user id.
    EXPECT_EQ(names, (QStringList{"New", "Old", "texttime"}));
    EXPECT_EQ(avatars, (QStringList{"mxc://localhost/n", "", ""})) << "only an mxc:// picture";
}

TEST_F(ContactPagesTest, NoRequestIsListedWhileSearching) {
    // Put straight into the client, so the page sees the request as soon as it is created. The
    // request has no time and is listed all the same.
    client->applyAccountData(BasicEvent(contactRequestsAccountDataType,
                                        QJsonObject{{bob, QJsonObject{{"display_name", "Bob"}}}}));
    ContactsPageController page(shared);
    ASSERT_EQ(page.requests().size(), 1);
    // "b" would match Bob, so the request is hidden because a search is on and not because the
    // name does not fit.
    page.setSearch(QStringLiteral("b"));
    EXPECT_TRUE(page.requests().isEmpty());
    page.setSearch(QString());
    EXPECT_EQ(page.requests().size(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
}

TEST_F(ContactPagesTest, TheContactsLoadTheirProfilesAndTheColleaguesTheirPresence) {
    const QString bridged = QStringLiteral("@telegram_9:localhost");
    const QJsonObject book{{bob, ContactEntry().toJson()}, {bridged, ContactEntry().toJson()}};
    // Applied before the page is created, so that its first load already covers both entries of
    // the book.
    client->applyAccountData(BasicEvent(contactsAccountDataType, book));
    ContactsPageController page(shared);
    ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
    EXPECT_TRUE(client->presences().contains(bob));
    EXPECT_FALSE(client->presences().contains(bridged)) << "no presence of a bridged user";
    ASSERT_EQ(page.rows().size(), 1) << "bridged users are not listed";
    EXPECT_EQ(page.rows().first().userId, bob);
}

// The list's pull-down runs the load; one asked while a load runs joins it, so a contact's
// profile is asked once, and the pull shows until that load is over.
TEST_F(ContactPagesTest, APullDownLoadsAgainAndJoinsTheRunningLoad) {
    std::optional<Responder> held;
    int asked = 0;
    // The responder is kept and not answered, which holds the load open for as long as the test
    // needs it.
    homeserver.server().routeDeferred("GET", QStringLiteral("/_matrix/client/v3/profile/{userId}"),
                                      [&](const RecordedRequest &, Responder responder) {
                                          ++asked;
                                          held = responder;
                                      });
    client->applyAccountData(
        BasicEvent(contactsAccountDataType, QJsonObject{{bob, ContactEntry().toJson()}}));
    ContactsPageController page(shared);
    ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));
    // A load is running, but the page started it and not a pull, so the pull indicator stays off.
    EXPECT_FALSE(page.refreshing());
    // Joins the load that is still waiting for the held answer. A second load would ask for the
    // profile again and raise the count to 2.
    page.refresh();
    EXPECT_TRUE(page.refreshing());
    EXPECT_TRUE(page.loading());
    held->respond(ScriptedResponse::json(QJsonObject{{"displayname", "Bob"}}));
    ASSERT_TRUE(processEventsUntil([&] { return !page.refreshing(); }));
    EXPECT_FALSE(page.loading());
    EXPECT_TRUE(page.error().isEmpty());
    // Counted only after both the load and the pull are over, so a late second request could not
    // be missed.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.rows().first().name, QStringLiteral("Bob"));

    // A later pull loads again; the profile it holds is not asked for again.
    page.refresh();
    // Nobody answers a profile request here, so this wait would fail if the second load asked for
    // the profile again.
    ASSERT_TRUE(processEventsUntil([&] { return !page.refreshing(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(page.rows().first().name, QStringLiteral("Bob"));
}

// News from the server runs the load again, so a contact whose profile could not be fetched
// gets it then; an answer that brings nothing (an idle long poll's) asks the server nothing.
TEST_F(ContactPagesTest, ASyncWithUpdatesLoadsAgainAndOneWithoutAsksNothing) {
    // The route reads this flag at each request, so the test can bring the profiles back without
    // replacing the route.
    bool profilesDown = true;
    int asked = 0;
    homeserver.server().route(
        "GET", QStringLiteral("/_matrix/client/v3/profile/{userId}"), [&](const RecordedRequest &) {
            ++asked;
            return profilesDown
                       ? ScriptedResponse::matrixError(500, "M_UNKNOWN", "Down for a while")
                       : ScriptedResponse::json(QJsonObject{{"displayname", "Bob"}});
        });
    client->applyAccountData(
        BasicEvent(contactsAccountDataType, QJsonObject{{bob, ContactEntry().toJson()}}));
    ContactsPageController page(shared);
    ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.rows().first().name, QStringLiteral("qz-k3m9px")) << "shown by the localpart";
    // The count after the failed load is the baseline. The test does not rely on how many requests
    // that load made, only that there was at least one.
    const int failed = asked;
    ASSERT_GT(failed, 0);

    QObject context;
    int syncs = 0;
    const Subscription counted =
        client->onSync.listen(&context, [&](const SyncUpdate &) { ++syncs; });
    homeserver.pushSync(QJsonObject());
    // The answer is handled and the client polls again.
    ASSERT_TRUE(eventually([&] { return syncs >= 1 && homeserver.heldSyncCount() >= 1; }));
    EXPECT_EQ(asked, failed) << "nothing new: no load";

    profilesDown = false;
    // The marker has nothing to do with contacts or profiles: an update of other account data is
    // enough to run the load again.
    homeserver.setAccountData(ownUserId(), QStringLiteral("com.zavivari.test_marker"),
                              QJsonObject{{"n", 1}});
    homeserver.pushSync(QJsonObject());
    ASSERT_TRUE(eventually([&] { return page.rows().first().name == QStringLiteral("Bob"); }));
    // Exactly one more request: the new load asks for the missing profile once.
    EXPECT_EQ(asked, failed + 1);
    EXPECT_TRUE(page.error().isEmpty());
}

TEST_F(ContactPagesTest, OpeningAContactsChatShowsWhoIsOpeningAndASecondTapWaits) {
    const QJsonObject book{{bob, ContactEntry().toJson()}};
    client->applyAccountData(BasicEvent(contactsAccountDataType, book));
    ContactsPageController page(shared);
    ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
    QStringList opened;
    QObject::connect(&page, &ContactsPageController::roomOpened,
                     [&](const QString &roomId) { opened.append(roomId); });
    // Compared as a difference, so rooms created before this point do not matter.
    const int creations = homeserver.server().requestCount("/_matrix/client/v3/createRoom");
    page.openDirectChat(bob);
    EXPECT_EQ(page.openingUserId(), bob);
    // Asked while Bob's chat is still opening. The call is dropped and not queued: in the end one
    // room has opened and one was created.
    page.openDirectChat(QStringLiteral("@carol:localhost"));
    EXPECT_EQ(page.openingUserId(), bob) << "one chat opens at a time";
    ASSERT_TRUE(processEventsUntil([&] { return page.openingUserId().isEmpty(); }));
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(homeserver.server().requestCount("/_matrix/client/v3/createRoom"), creations + 1);
    const QJsonObject body =
        QJsonDocument::fromJson(
            homeserver.server().requests("/_matrix/client/v3/createRoom").last().body)
            .object();
    // The invite list holds Bob alone, which also shows that the dropped second tap did not slip
    // into this request.
    EXPECT_EQ(body.value(QStringLiteral("invite")).toArray(), QJsonArray{bob});
    EXPECT_TRUE(body.value(QStringLiteral("is_direct")).toBool());
}

// What the add sheet closed with: the colleague is listed under the name it found before the
// profile has come, "Contact added" only for someone new, and the chat opens either way.
TEST_F(ContactPagesTest, TheAddedColleagueIsListedAtOnceAndOnlyANewOneIsAnnounced) {
    std::optional<Responder> held;
    homeserver.server().routeDeferred(
        "GET", QStringLiteral("/_matrix/client/v3/profile/{userId}"),
        [&](const RecordedRequest &, Responder responder) { held = responder; });
    // The profile a client fetched it keeps for a while: each case adds someone else.
    struct Case {
        QString userId;
        bool added;
    };
    const Case cases[] = {{bob, true}, {QStringLiteral("@carol:localhost"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userId.toStdString());
        // Forgets the previous case's responder. Otherwise the wait below would end at once, and
        // the answer would go to a request that is already over.
        held.reset();
        ContactsPageController page(shared);
        // The book is still empty here, so this load ends without a held profile answer. Once the
        // colleague is in the book, a load stays open until the test responds.
        ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
        QStringList messages;
        QStringList opened;
        QObject::connect(&page, &ContactsPageController::messageShown,
                         [&](const QString &text, int) { messages.append(text); });
        QObject::connect(&page, &ContactsPageController::roomOpened,
                         [&](const QString &roomId) { opened.append(roomId); });
        // The sheet's write: the book holds the colleague, and the page's load asks for the
        // profile.
        client->applyAccountData(
            BasicEvent(contactsAccountDataType, QJsonObject{{c.userId, ContactEntry().toJson()}}));
        ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));

        // The profile request is still unanswered, so the name in the row can only come from the
        // result that is handed over here.
        page.finishAdd(AddContactResult{c.userId, QStringLiteral("Found Name"), {}, c.added});
        ASSERT_EQ(page.rows().size(), 1);
        EXPECT_EQ(page.rows().first().name, QStringLiteral("Found Name"));
        EXPECT_EQ(messages, c.added ? QStringList{QStringLiteral("Contact added")} : QStringList());
        held->respond(ScriptedResponse::json(QJsonObject{{"displayname", "Found Name"}}));
        // finishAdd() also starts opening the chat. An empty opening user id means that this is
        // over, whether the colleague was new or not.
        ASSERT_TRUE(processEventsUntil([&] { return page.openingUserId().isEmpty(); }));
        EXPECT_EQ(opened.size(), 1);
        // Empties the book again, so the next case starts without rows and with a load that asks
        // for nobody.
        client->applyAccountData(BasicEvent(contactsAccountDataType, QJsonObject()));
        ASSERT_TRUE(processEventsUntil([&] { return page.rows().isEmpty(); }));
    }
}

TEST_F(ContactPagesTest, AContactWhoIsADeveloperWearsTheBadge) {
    SyncFixtureBuilder sync{ownUserId()};
    // The roles are a state event in the announcements room. The type is listed in clientOptions()
    // above, so the client keeps it in memory where the page can read it.
    sync.joined(QStringLiteral("news"))
        .canonicalAlias(QStringLiteral("#announcements:localhost"))
        .state(eventType::companyRoles, QString(), {{"developer", QJsonArray{bob}}});
    sync.applyTo(*client);
    ContactsPageController page(shared);
    EXPECT_TRUE(page.developerRoles()->isDeveloper(bob));
    EXPECT_FALSE(page.developerRoles()->isDeveloper(QStringLiteral("@carol:localhost")));
}

TEST_F(ContactPagesTest, AddBackTwiceRunsOnceAndTheRequestGoes) {
    const QJsonObject requests{{bob, QJsonObject{{"display_name", "Bob"}}}};
    // The server needs the request because the action removes it there, and the client gets it
    // directly so that the page lists it without waiting for a sync.
    homeserver.setAccountData(ownUserId(), contactRequestsAccountDataType, requests);
    client->applyAccountData(BasicEvent(contactRequestsAccountDataType, requests));
    ContactsPageController page(shared);
    ASSERT_EQ(page.requests().size(), 1);
    // A QCoro task starts running when it is called, not when it is awaited. The second call
    // therefore meets the first one half done, as a double click would.
    QCoro::Task<void> first = page.requestActionTask(bob, true);
    QCoro::Task<void> second = page.requestActionTask(bob, true);
    // Checked before either task is awaited: the row has to show as busy while the action runs.
    EXPECT_TRUE(page.requests().first().busy);
    await(std::move(first));
    await(std::move(second));
    EXPECT_TRUE(page.requests().isEmpty());
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.rows().first().userId, bob);
    int writes = 0;
    for (const RecordedRequest &request :
         homeserver.server().requests("/_matrix/client/v3/user/" + ownUserId() + "/account_data/" +
                                      contactsAccountDataType)) {
        writes += request.method == "PUT";
    }
    // One write and, below, one ping and one report to the company server. A second run of the
    // action would show up in at least one of these counts.
    EXPECT_EQ(writes, 1);
    ASSERT_TRUE(pinged(1));
    EXPECT_EQ(company.requestCount("contacts/added"), 1);

    // Deleting goes through to the server: the entry has to leave both the list and the stored
    // account data.
    await(page.deleteTask(bob));
    EXPECT_TRUE(page.rows().isEmpty());
    EXPECT_FALSE(homeserver.accountData(ownUserId(), contactsAccountDataType).contains(bob));
}

// Ignoring a request drops it and adds nobody; an action the server does not take says why
// for 4 s, frees the row and keeps the request listed.
TEST_F(ContactPagesTest, IgnoringDropsTheRequestAndAFailedActionSaysWhy) {
    struct Case {
        bool accept;
        bool serverAway;
    };
    // Accepting with a working server is not repeated here, since the test of adding back twice
    // covers it.
    const Case cases[] = {{false, false}, {true, true}, {false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE((c.accept ? "accept" : "ignore") + std::string(c.serverAway ? " away" : ""));
        // The server must be reachable before the request is stored and synced, or the wait below
        // could not succeed.
        homeserver.setAway(FakeHomeserver::Away::none);
        // The requests reach the client by its sync, after the previous case's answer: a late
        // one would take the request away under the page.
        const QJsonObject requests{{bob, QJsonObject{{"display_name", "Bob"}}}};
        homeserver.setAccountData(ownUserId(), contactRequestsAccountDataType, requests);
        ASSERT_TRUE(processEventsUntil([&] {
            const auto stored = client->accountData().constFind(contactRequestsAccountDataType);
            return stored != client->accountData().constEnd() && stored->content == requests;
        }));
        ContactsPageController page(shared);
        ASSERT_EQ(page.requests().size(), 1);
        QList<std::pair<QString, int>> shown;
        QObject::connect(&page, &ContactsPageController::messageShown,
                         [&](const QString &text, int ms) {
                             shown.append({text, ms});
                         });
        // The server goes away only once the page lists the request, so it is the action itself
        // that meets the failure.
        if (c.serverAway) {
            homeserver.setAway(FakeHomeserver::Away::serviceUnavailable);
        }
        await(page.requestActionTask(bob, c.accept));
        if (c.serverAway) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().first.startsWith(
                QStringLiteral("Unfortunately, an unexpected error has occurred: ")))
                << shown.first().first.toStdString();
            EXPECT_EQ(shown.first().second, 4000);
            ASSERT_EQ(page.requests().size(), 1);
            // A row that stayed busy would block every further try, although the request is still
            // listed.
            EXPECT_FALSE(page.requests().first().busy);
            EXPECT_TRUE(
                homeserver.accountData(ownUserId(), contactRequestsAccountDataType).contains(bob));
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_TRUE(page.requests().isEmpty());
            // Ignoring must not add the sender as a contact, neither in the list nor, as checked
            // below, on the server.
            EXPECT_TRUE(page.rows().isEmpty());
            EXPECT_FALSE(
                homeserver.accountData(ownUserId(), contactRequestsAccountDataType).contains(bob));
            EXPECT_FALSE(
                homeserver.accountData(ownUserId(), contactsAccountDataType).contains(bob));
        }
        // Brought back before the wait, so that a load still running can finish before the page is
        // destroyed.
        homeserver.setAway(FakeHomeserver::Away::none);
        ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
    }
}

// Alice finds Bob by his username and adds him; Bob's own client, told by the ping, picks
// the add up from the company server, adds Alice back and acknowledges it.
TEST_F(ContactPagesTest, AColleagueAddedOnOneClientIsAddedBackByTheOtherClient) {
    const FakeSession bobSession = homeserver.createSession(bob, QStringLiteral("BOBDEV"));
    // Bob's client gets a database of its own, so the two clients share nothing except the two
    // fake servers.
    std::unique_ptr<ClientDatabase> database =
        await(openClientDatabase(QStringLiteral("bob"), environment));
    // The session has to be in the database before init(), which is how the client comes up signed
    // in as Bob without a login.
    await(database->insertClient(storedSession(homeserver, bobSession)));
    std::unique_ptr<Client> bobClient =
        std::make_unique<Client>(QStringLiteral("bob"), std::move(database), clientOptions());
    await(bobClient->init());
    // Held in an optional so that listening can be ended by hand before the client is disposed of.
    std::optional<Subscription> bobListens(ContactsService::of(*bobClient).listen());

    AddContactController page(shared);
    type(page, "qz-k3m9px");
    clock->advance(600ms);
    ASSERT_TRUE(processEventsUntil([&] { return page.hasResult(); }));
    EXPECT_EQ(lookups(), 1);
    await(page.addTask());
    // An add without typed details stores all four fields as empty texts and does not leave them
    // out.
    const QJsonObject empty{{"first_name", ""}, {"last_name", ""}, {"phone", ""}, {"note", ""}};
    EXPECT_EQ(homeserver.accountData(ownUserId(), contactsAccountDataType),
              QJsonObject({{bob, empty}}));
    ASSERT_TRUE(pinged(1));
    EXPECT_EQ(company.requests("contacts/added").first().json().value("user_id"), bob);

    // The two conditions fall at different times: the contact is written to the homeserver first
    // and acknowledged to the company server afterwards. Waiting for both keeps the shutdown below
    // from cutting off the acknowledgement.
    const bool addedBack = eventually([&] {
        return homeserver.accountData(bob, contactsAccountDataType).contains(ownUserId()) &&
               company.pendingContacts(bob).isEmpty();
    });
    // A failed ASSERT leaves the test at once, so the result is only kept at first. Bob's client
    // stops listening and is disposed of before it is checked, and so shuts down in order on
    // failure too.
    bobListens.reset();
    await(bobClient->dispose());
    bobClient.reset();
    ASSERT_TRUE(addedBack);
    const QList<RecordedRequest> acks = company.requests("contacts/pending/ack");
    // A single acknowledgement that names Alice alone: the add was picked up once and not handled
    // again by a later sync.
    ASSERT_EQ(acks.size(), 1);
    EXPECT_EQ(acks.first().json().value("user_ids").toArray(), QJsonArray{ownUserId()});
}

TEST(ContactPresenceTextTest, OnlineOrHowLongAgoInWholeUnits) {
    LanguageScope english{Language::english};
    // A fixed time that is passed in, so the results do not depend on when the test runs.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    // Makes a presence last active the given number of seconds before "now" and not active at the
    // moment.
    const auto seen = [&](qint64 secondsAgo) {
        CachedPresence presence = CachedPresence::neverSeen(bob);
        presence.lastActiveTimestamp = now.addSecs(-secondsAgo);
        return std::optional(presence);
    };
    // Has no real last activity, so "Online" has to come from the active flag before any time is
    // looked at.
    CachedPresence active = CachedPresence::neverSeen(bob);
    active.currentlyActive = true;
    struct Case {
        const char *name;
        std::optional<CachedPresence> presence;
        const char *text;
    };
    // Units are cut off and not rounded: 90 minutes are 1.5 hours and give 1, and 25 hours give 1
    // day. Below 60 seconds the text names no number, the same as without a presence.
    const Case cases[] = {
        {"no presence", std::nullopt, "last seen recently"},
        {"currently active", active, "Online"},
        {"59 s", seen(59), "last seen recently"},
        {"60 s", seen(60), "last seen 1 minutes ago"},
        {"90 min", seen(90 * 60), "last seen 1 hours ago"},
        {"25 h", seen(25 * 3600), "last seen 1 days ago"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contactPresenceText(c.presence, now), QString::fromUtf8(c.text));
    }
}

// The list is the people search's filter and order: a contact is found by the name its
// profile gave before the book renamed it, and by a link that names its user.
TEST_F(ContactPagesTest, ContactsAreFoundByTheirProfilesNameAndByALinkToThem) {
    const QString dave = QStringLiteral("@dave:localhost");
    // The name is set on the server only, so the search for "smith" can succeed only after the
    // page's load has fetched the profile.
    homeserver.addUser(dave, QStringLiteral("pw"), QStringLiteral("Mr Smith"));
    const QJsonObject book{{bob, ContactEntry{QStringLiteral("Robert"), {}, {}, {}}.toJson()},
                           {dave, ContactEntry{QStringLiteral("Zed"), {}, {}, {}}.toJson()}};
    client->applyAccountData(BasicEvent(contactsAccountDataType, book));
    ContactsPageController page(shared);
    ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
    // Written with capital letters while the username is in small ones, so the match must not
    // depend on case.
    const QString link = QStringLiteral("https://") + matrixPermalinkHost() + "/u/QZ-k3m9px";
    struct Case {
        const char *name;
        QString search;
        QStringList names;
    };
    const Case cases[] = {
        {"everyone by name", QString(), {"Robert", "Zed"}},
        {"the profile's name", QStringLiteral("smith"), {"Zed"}},
        {"the book's name", QStringLiteral("rob"), {"Robert"}},
        {"a link to the user", link, {"Robert"}},
        {"nobody", QStringLiteral("alice"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.setSearch(c.search);
        QStringList names;
        for (const ContactRow &row : page.rows()) {
            names.append(row.name);
        }
        // The lists are compared in order, so the empty search also checks that "Robert" comes
        // before "Zed". The rows show the book's name even when the profile's name was the one
        // that matched.
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ContactPagesTest, FindUsernameIsOfferedOnlyWithoutMatchingRowsAndNeverForOneself) {
    const QJsonObject book{{bob, ContactEntry{QStringLiteral("Bob"), {}, {}, {}}.toJson()}};
    client->applyAccountData(BasicEvent(contactsAccountDataType, book));
    ContactsPageController page(shared);
    ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
    struct Case {
        const char *search;
        const char *find;
        const char *empty;
    };
    // "bob" matches a row, so nothing is offered. "@newbie" matches none and is offered without
    // its "@". "alice" is the own username and "12345" is not a valid one, so both leave only the
    // text for an empty list.
    const Case cases[] = {
        {"bob", "", ""},
        {"@newbie", "newbie", ""},
        {"alice", "", "Nothing found"},
        {"12345", "", "Nothing found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        page.setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(page.findUsername(), QString::fromUtf8(c.find));
        EXPECT_EQ(page.emptyText(), QString::fromUtf8(c.empty));
        EXPECT_TRUE(page.requests().isEmpty());
    }
    // Checked while the last search matches nobody: the book counts as empty by its entries and
    // not by the rows shown.
    EXPECT_FALSE(page.bookEmpty());

    // The name found through the search is added: that search is over.
    page.setSearch(QStringLiteral("@newbie"));
    // Created without a parent, so the test owns the sheet and deletes it through the unique_ptr.
    std::unique_ptr<AddContactController> sheet(
        page.createAddContact(page.findUsername(), nullptr));
    // Closes with a user who is already a contact. The search ends because the sheet was opened
    // with the name from it, not because someone new was added.
    page.finishAdd(AddContactResult{bob, {}, {}, false});
    EXPECT_TRUE(page.search().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return page.openingUserId().isEmpty(); }));
    // An add opened without a name leaves the search as it is.
    page.setSearch(QStringLiteral("bo"));
    // Creating a sheet without a name has to replace what the page remembers of the previous one,
    // or the next finishAdd() would clear this search as well.
    sheet.reset(page.createAddContact(QString(), nullptr));
    page.finishAdd(AddContactResult{bob, {}, {}, false});
    EXPECT_EQ(page.search(), QStringLiteral("bo"));
    ASSERT_TRUE(processEventsUntil([&] { return page.openingUserId().isEmpty(); }));
}

} // namespace
} // namespace zv
