/*
 * Drives message actions on a chat page (pin, react, delete, edit, copy, forward, retry, save,
 * poll votes) and checks the requests the fake homeserver gets, the signals the page emits and
 * what the timeline then shows. Two rooms serve many of the tests: buildRoom() makes one where
 * Alice may act, buildQuietRoom() one where she lacks the rights. Refusals are scripted by
 * queueing an error answer before the action. Several tests count the requests first and look at
 * the later ones alone. The table tests check the flags behind the action menu and the bottom bar
 * without sending those actions.
 */
#include "app/run_with_loading_dialog.h"
#include "encryption/attachment_cipher.h"
#include "media/attachment_download.h"
#include "message_view/message_actions.h"
#include "pages/chat/chat_message_actions.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/timeline_item_flags.h"
#include "room/poll.h"
#include "room/room.h"
#include "room/timeline.h"
#include "services/l10n.h"
#include "support/event_json.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QVariantList>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!dev:localhost");
const QString quietRoomId = QStringLiteral("!quiet:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// Records the error a loading dialog shows (it waits for one), then takes the dialog away.
class RecordingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    // Returns only after a failure: the coroutine sleeps until the dialog changes and looks again,
    // since a change need not be the error. A dialog whose work succeeds is therefore never
    // counted in shown.
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        while (!dialog.failed()) {
            co_await qCoro(&dialog, &LoadingDialog::changed);
        }
        errorText = dialog.errorText();
        // Raised after the text is stored, so a test that waits for shown can read errorText at
        // once.
        ++shown;
    }
    QCoro::Task<void> showAlertDialog(AlertDialog &) override { co_return; }

    int shown = 0;
    QString errorText;
};

class ChatPageActionsTest : public ChatPageFixture {
protected:
    // The homeserver's room reaches the client first, so the fixture's events land on top.
    void buildRoom() {
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, {}, roomId);
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .message(bob, QStringLiteral("hello"));
        bobMessage = room.lastEventId();
        room.message(sync.ownUserId(), QStringLiteral("first words"));
        ownMessage = room.lastEventId();
        // The edit is an event of its own, with "* better words" as the body for clients that do
        // not know edits. ownMessage keeps the id of the original, which is what actions on the
        // message are given.
        room.event(
            QStringLiteral("m.room.message"), sync.ownUserId(),
            QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                        {QStringLiteral("body"), QStringLiteral("* better words")},
                        {QStringLiteral("m.new_content"),
                         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                     {QStringLiteral("body"), QStringLiteral("better words")}}},
                        {QStringLiteral("m.relates_to"),
                         QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                                     {QStringLiteral("event_id"), ownMessage}}}});
        sync.applyTo(*client);
    }

    // A room on the client only, where Alice may neither write nor pin nor redact others.
    void buildQuietRoom() {
        RoomSyncBuilder &room = sync.joined(quietRoomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .state(QStringLiteral("m.room.power_levels"), QString(),
                   QJsonObject{{QStringLiteral("users"), QJsonObject{{bob, 100}}},
                               {QStringLiteral("events"),
                                QJsonObject{{QStringLiteral("m.room.message"), 50},
                                            {QStringLiteral("m.room.pinned_events"), 50}}}})
            .message(bob, QStringLiteral("announcement"));
        quietMessage = room.lastEventId();
        sync.applyTo(*client);
    }

    std::shared_ptr<Room> pageRoom() const { return client->getRoomById(roomId); }

    // Sends the text from the open page with the server refusing it: the failed echo's key.
    QString sendRefused(const QString &text) {
        homeserver.server().enqueue(
            "PUT", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/send/{eventType}/{txnId}"),
            ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"),
                                          QStringLiteral("No")));
        page->composer().setValue(text);
        await(page->sendNow());
        QString failed;
        EXPECT_TRUE(settle([&] {
            for (const Event &event : page->timeline()->chunk.events) {
                if (event.status == EventStatus::error) {
                    failed = eventKey(event);
                }
            }
            return !failed.isEmpty();
        }));
        return failed;
    }

    // An absent state event and an empty pin list both give an empty result. It reads the
    // homeserver's state, not the client's, so it tells what was really stored.
    QStringList serverPins() const {
        const std::optional<QJsonObject> state =
            homeserver.stateEvent(roomId, QStringLiteral("m.room.pinned_events"));
        QStringList pins;
        if (state) {
            for (const QJsonValue &id : state->value(QStringLiteral("content"))
                                            .toObject()
                                            .value(QStringLiteral("pinned"))
                                            .toArray()) {
                pins.append(id.toString());
            }
        }
        return pins;
    }

    // Returns a copy, so the caller can keep it while sync changes the timeline.
    std::optional<Event> timelineEvent(const QString &eventId) const {
        for (const Event &event : page->timeline()->chunk.events) {
            if (event.eventId == eventId) {
                return event;
            }
        }
        return std::nullopt;
    }

    // The own reaction with the key on the event, once the server has given it an id.
    std::optional<QString> ownReaction(const QString &eventId, const QString &key) const {
        const std::optional<Event> event = timelineEvent(eventId);
        if (!event) {
            return std::nullopt;
        }
        for (const ReactionGroup &group : reactionGroups(*event, *page->timeline())) {
            if (group.key == key && group.ownReactionEventId) {
                return group.ownReactionEventId;
            }
        }
        return std::nullopt;
    }

    QString bobMessage;
    QString ownMessage;
    QString quietMessage;
};

// Each step runs one action; the requests the homeserver got since the step before are checked.
TEST_F(ChatPageActionsTest, ActionsReachTheHomeserver) {
    buildRoom();
    openPage(roomId);
    const auto unpinAsked =
        recordSignal(page.get(), &ChatPageController::unpinConfirmationRequested);
    const auto deleteAsked =
        recordSignal(page.get(), &ChatPageController::deleteConfirmationRequested);
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
    const QString thumbsUp = QStringLiteral("👍");
    // Set when the double tap's reaction has come back, and read by the next step, which must
    // redact exactly that event.
    QString reactionId;

    // The steps build on each other and must stay in this order: the second needs the pin of the
    // first, and the second double tap needs the reaction of the one before.
    struct Case {
        const char *name;
        std::function<void()> act;
        // The request it makes: method and path part; empty: none at all.
        QByteArray method;
        // A function, since the path may hold an id that is not known when the table is built; it
        // is called after the request was made.
        std::function<QString()> path;
        std::function<void(const RecordedRequest &)> check;
        // Waits for what the step's request changes to come back through sync.
        std::function<bool()> settled;
    };
    const Case cases[] = {
        {"pin Bob's message", [&] { page->onMessageAction(bobMessage, MessageAction::pin); }, "PUT",
         [] { return QStringLiteral("/state/m.room.pinned_events/"); },
         [&](const RecordedRequest &request) {
             // The pin list is sent as a whole: one id after the pin, an empty array after the
             // unpin.
             EXPECT_EQ(request.json().value(QStringLiteral("pinned")).toArray(),
                       QJsonArray{bobMessage});
         },
         [&] { return page->isPinned(bobMessage); }},
        {"pin of a pinned message asks first",
         [&] {
             // Pinning a pinned message emits the question and sends nothing; the next step gives
             // the answer by calling unpinEvent().
             page->onMessageAction(bobMessage, MessageAction::pin);
             ASSERT_EQ(unpinAsked->size(), 1);
             EXPECT_EQ(unpinAsked->first().first().toString(), bobMessage);
         },
         {},
         {},
         {},
         {}},
        {"unpin after the yes", [&] { page->unpinEvent(bobMessage); }, "PUT",
         [] { return QStringLiteral("/state/m.room.pinned_events/"); },
         [&](const RecordedRequest &request) {
             EXPECT_EQ(request.json().value(QStringLiteral("pinned")).toArray(), QJsonArray());
         },
         [&] { return pinnedEventIds(*pageRoom()).isEmpty(); }},
        {"double tap reacts", [&] { page->doubleTapReact(bobMessage); }, "PUT",
         [] { return QStringLiteral("/send/m.reaction/"); },
         [&](const RecordedRequest &request) {
             const QJsonObject relation =
                 request.json().value(QStringLiteral("m.relates_to")).toObject();
             EXPECT_EQ(relation.value(QStringLiteral("event_id")).toString(), bobMessage);
             EXPECT_EQ(relation.value(QStringLiteral("key")).toString(), thumbsUp);
         },
         [&] {
             // An empty string stands for "not yet", so the wait goes on until the reaction has
             // the id that the redaction will name.
             reactionId = ownReaction(bobMessage, thumbsUp).value_or(QString());
             return !reactionId.isEmpty();
         }},
        {"a second double tap takes it back",
         [&] { page->doubleTapReact(bobMessage); },
         "PUT",
         [&]() -> QString { return QStringLiteral("/redact/") + reactionId + u'/'; },
         {},
         [&] { return !ownReaction(bobMessage, thumbsUp); }},
        {"delete own message for everyone",
         [&] {
             // The menu action acts on this one message without a prior selection: the question
             // reports a count of 1. The deletion starts with redactSelectedEvents(true), the
             // answer for everyone.
             page->onMessageAction(ownMessage, MessageAction::delete_);
             ASSERT_EQ(deleteAsked->size(), 1);
             EXPECT_EQ(deleteAsked->first().value(0).toInt(), 1);
             EXPECT_TRUE(deleteAsked->first().value(1).toBool()) << "may delete for everyone";
             EXPECT_FALSE(deleteAsked->first().value(2).toBool()) << "not a direct chat";
             page->redactSelectedEvents(true);
         },
         "PUT",
         [&]() -> QString { return QStringLiteral("/redact/") + ownMessage + u'/'; },
         {},
         [&] {
             const std::optional<Event> deleted = timelineEvent(ownMessage);
             return deleted && deleted->isRedacted();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = homeserver.server().requests().size();
        c.act();
        QList<RecordedRequest> made;
        // Starts from an empty list on each call, because the wait below calls it repeatedly and
        // would otherwise add the same request again. Read markers and typing notices are left
        // out, as they are not what a step is checked for.
        const auto collect = [&] {
            made.clear();
            for (const RecordedRequest &request : homeserver.server().requests().mid(before)) {
                if (request.method == "PUT" || request.method == "POST") {
                    if (!request.decodedPath.contains(QLatin1String("/read_markers")) &&
                        !request.decodedPath.contains(QLatin1String("/typing/"))) {
                        made.append(request);
                    }
                }
            }
        };
        if (c.method.isEmpty()) {
            // There is no event to wait for when nothing should happen, so the page gets a short
            // time in which a wrong request could arrive.
            settleBriefly();
            collect();
            // The text after << is evaluated only when the check fails, so first() is not called
            // on an empty list.
            EXPECT_TRUE(made.isEmpty()) << made.first().decodedPath.toStdString();
            continue;
        }
        ASSERT_TRUE(settle([&] {
            collect();
            return !made.isEmpty();
        }));
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made.first().method, c.method);
        EXPECT_TRUE(made.first().decodedPath.contains(c.path()))
            << made.first().decodedPath.toStdString();
        if (c.check) {
            c.check(made.first());
        }
        // The next step may start only when this one's change has come back; a second pin sent too
        // early would not find the message pinned and would not ask.
        if (c.settled) {
            ASSERT_TRUE(settle(c.settled));
        }
    }
    EXPECT_TRUE(serverPins().isEmpty());
    EXPECT_TRUE(errors->isEmpty());
}

TEST_F(ChatPageActionsTest, DeletingForOneselfHidesTheMessageOnEveryDevice) {
    buildRoom();
    openPage(roomId);
    // The message has to be in the model first; otherwise the later wait for its absence would
    // succeed without any deletion.
    ASSERT_TRUE(settle([&] { return page->model().rowOfEvent(bobMessage) >= 0; }));
    const qsizetype before = homeserver.server().requests().size();
    page->onMessageAction(bobMessage, MessageAction::delete_);
    // The argument false means "for me only": the id goes into Alice's account data under the
    // room's id, and no redaction is sent.
    page->redactSelectedEvents(false);
    ASSERT_TRUE(settle([&] { return page->model().rowOfEvent(bobMessage) < 0; }))
        << "the message leaves the chat";
    EXPECT_EQ(homeserver.accountData(sync.ownUserId(), QStringLiteral("com.zavivari.hidden_events"))
                  .value(roomId)
                  .toArray(),
              QJsonArray{bobMessage})
        << "the account data every device reads";
    for (const RecordedRequest &request : homeserver.server().requests().mid(before)) {
        EXPECT_FALSE(request.decodedPath.contains(QLatin1String("/redact/")))
            << "nothing is deleted for the others";
    }
    EXPECT_GE(page->model().rowOfEvent(ownMessage), 0);
}

TEST_F(ChatPageActionsTest, NothingReachesTheServerWithoutTheRight) {
    buildRoom();
    buildQuietRoom();
    openPage(quietRoomId);
    const auto deleteAsked =
        recordSignal(page.get(), &ChatPageController::deleteConfirmationRequested);
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
    const qsizetype before = homeserver.server().requests().size();

    page->doubleTapReact(quietMessage);
    page->onMessageAction(quietMessage, MessageAction::pin);
    page->onMessageAction(quietMessage, MessageAction::delete_);
    // The question is still asked, since Alice can delete the message for herself; its second
    // value tells that "for everyone" is not to be offered.
    ASSERT_EQ(deleteAsked->size(), 1);
    EXPECT_FALSE(deleteAsked->first().value(1).toBool()) << "no power to redact Bob's message";
    // A dialog that offers "for everyone" anyway is not obeyed.
    page->redactSelectedEvents(true);
    settleBriefly();
    for (const RecordedRequest &request : homeserver.server().requests().mid(before)) {
        EXPECT_FALSE(request.decodedPath.contains(QLatin1String("/send/")) ||
                     request.decodedPath.contains(QLatin1String("/redact/")) ||
                     request.decodedPath.contains(QLatin1String("/state/")))
            << request.decodedPath.toStdString();
    }
    // The reaction and the pin are dropped without a word; the one report comes from the deletion
    // that was asked for everyone.
    EXPECT_EQ(errors->size(), 1) << "the message that could not be deleted is reported";
}

TEST_F(ChatPageActionsTest, SelectionReplyEditForwardInfoAndMentions) {
    const QString teamId = QStringLiteral("!team:localhost");
    const QString namesake = QStringLiteral("@bob2:localhost");
    const QString carol = QStringLiteral("@carol:localhost");
    const QString dan = QStringLiteral("@dan:localhost");
    // The names are chosen for the mention forms: two members called "Bob", a name with a blank
    // and a name with a colon.
    RoomSyncBuilder &room = sync.joined(teamId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .member(namesake, QStringLiteral("join"), QStringLiteral("Bob"))
        .member(carol, QStringLiteral("join"), QStringLiteral("Carol Ann"))
        .member(dan, QStringLiteral("join"), QStringLiteral("d:an"));
    QMap<QString, QString> from;
    // This order is the order of the timeline, which the checks on selected text, forwarding and
    // reply depend on: the namesake's message is the oldest, then Bob's, Carol's, Dan's and
    // Alice's.
    for (const QString &sender : {namesake, bob, carol, dan, sync.ownUserId()}) {
        room.message(sender, QStringLiteral("from ") + sender);
        from.insert(sender, room.lastEventId());
    }
    room.timelineState(QStringLiteral("m.room.topic"), QString(),
                       QJsonObject{{QStringLiteral("topic"), QStringLiteral("plans")}}, bob);
    const QString topicId = room.lastEventId();
    sync.applyTo(*client);
    openPage(teamId);
    EXPECT_EQ(page->accountsInRoom(), QStringList{sync.ownUserId()});
    EXPECT_FALSE(page->hasLeftRoom());

    // Namesakes are told apart by the sum of their id's code units.
    int sum = 0;
    // For "@bob:localhost" the code units add up to 1398, which is below 10000, so the expected
    // text is "hi @Bob#1398 ". The namesake's id has one more character, "2" with code 50, and
    // would give 1448.
    for (const QChar c : bob) {
        sum += c.unicode();
    }
    struct Mention {
        const char *name;
        QString sender;
        QString expected;
    };
    const Mention mentions[] = {
        {"a shared one-word name gets its tag", bob,
         QStringLiteral("hi @Bob#") + QString::number(sum % 10000) + u' '},
        {"a name with a blank is bracketed", carol, QStringLiteral("hi @[Carol Ann] ")},
        {"a name with a colon is the user id", dan, QStringLiteral("hi @dan:localhost ")},
    };
    for (const Mention &m : mentions) {
        SCOPED_TRACE(m.name);
        page->composer().setValue(QStringLiteral("hi "));
        page->mentionSender(from.value(m.sender));
        EXPECT_EQ(page->composer().text(), m.expected);
        // mentionSender() puts plain text into the composer and records no linked mention.
        EXPECT_EQ(page->composer().mentionCount(), 0);
    }
    page->composer().setValue(QString());

    const auto info = recordSignal(page.get(), &ChatPageController::messageInfoRequested);
    const auto forwards = recordSignal(page.get(), &ChatPageController::forwardRequested);
    // Dan alone is selected for the first request, which is granted. With Bob and Carol added
    // there are three, and the second request emits nothing.
    page->selection().toggle(from.value(dan));
    page->showMessageInfo();
    page->selection().toggle(from.value(bob));
    page->selection().toggle(from.value(carol));
    page->showMessageInfo();
    ASSERT_EQ(info->size(), 1) << "only with exactly one event selected";
    EXPECT_EQ(info->first().value(0).toString(), from.value(dan));
    EXPECT_EQ(page->selectedEventsText(),
              QStringLiteral("from %1\n\nfrom %2\n\nfrom %3").arg(bob, carol, dan))
        << "oldest first, whatever the order of the clicks";
    page->forwardSelectedEvents();
    ASSERT_EQ(forwards->size(), 1);
    EXPECT_EQ(forwards->first().value(0).toStringList(),
              (QStringList{from.value(bob), from.value(carol), from.value(dan)}));
    // An id given here is used in place of the selection. The three selected messages could be
    // forwarded, so an unchanged count shows that the topic event was looked at.
    page->forwardSelectedEvents(topicId);
    EXPECT_EQ(forwards->size(), 1) << "a state event is not forwarded";

    // Three messages are still selected. Bob's is the oldest of them, as the namesake's older one
    // was not selected; starting the reply also ends the selection.
    page->replyAction();
    EXPECT_TRUE(page->composer().replying());
    EXPECT_EQ(page->composer().replyPreview(), QStringLiteral("from ") + bob)
        << "the oldest selected";
    EXPECT_EQ(page->selection().count(), 0);
    page->cancelReply();

    page->onMessageAction(from.value(bob), MessageAction::edit);
    EXPECT_FALSE(page->composer().editing()) << "another user's message is not edited";
    // Selects a message other than the one to be edited, to show that the edit clears the
    // selection and does not act on it.
    page->selection().toggle(from.value(carol));
    page->onMessageAction(from.value(sync.ownUserId()), MessageAction::edit);
    EXPECT_TRUE(page->composer().editing());
    EXPECT_EQ(page->composer().text(), QStringLiteral("from ") + sync.ownUserId());
    EXPECT_EQ(page->selection().count(), 0) << "an edit from the menu ends the selection";
}

TEST_F(ChatPageActionsTest, LeavingTheRoomTakesTheRightsAway) {
    buildRoom();
    openPage(roomId);
    const auto changes = recordSignal(page.get(), &ChatPageController::roomChanged);
    const int row = page->model().rowOfEvent(ownMessage);
    ASSERT_GE(row, 0);
    // Looks the row up again on each call, because a rebuild of the model can move it.
    const auto canEdit = [&] {
        const int now = page->model().rowOfEvent(ownMessage);
        return page->model()
            .data(page->model().index(now), page->model().roleNames().key("canEdit"))
            .toBool();
    };
    EXPECT_TRUE(canEdit());
    EXPECT_FALSE(page->hasLeftRoom());

    // The leave arrives as Alice's own member event in the part of the sync answer for left rooms,
    // as after leaving from another device.
    sync.left(roomId).timelineState(
        QStringLiteral("m.room.member"), sync.ownUserId(),
        QJsonObject{{QStringLiteral("membership"), QStringLiteral("leave")}}, sync.ownUserId());
    sync.applyTo(*client);
    // The model takes the new rights in its next rebuild, which may come a turn later.
    EXPECT_TRUE(settle([&] { return page->hasLeftRoom() && !changes->isEmpty() && !canEdit(); }));
    // Checked once more one by one, so that if the wait above runs out the output names the part
    // that did not change.
    EXPECT_TRUE(page->hasLeftRoom());
    EXPECT_FALSE(canEdit());
}

TEST_F(ChatPageActionsTest, ARefusedPinShowsTheErrorDialog) {
    const testing::LanguageScope language(Language::english);
    buildRoom();
    RecordingDialogHost host;
    // The page is built here and not by openPage(), since the dialog host has to be in the
    // environment the page is given.
    ChatPageEnvironment environment = pageEnvironment();
    environment.dialogs = &host;
    page = std::make_unique<ChatPageController>(environment, roomId);
    await(page->waitUntilLoaded());
    settleBriefly();
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
    homeserver.server().enqueue(
        "PUT", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}"),
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));

    page->togglePinSelectedEvents(bobMessage);
    // The dialog waits a moment on the page's clock before it shows.
    ASSERT_TRUE(settle([&] {
        // Time moves only while something sleeps on the clock, 100 ms a turn. Each turn lets the
        // work go on a little, until the delay before the dialog is over and the dialog has
        // failed.
        if (clock->sleepers() > 0) {
            clock->advance(std::chrono::milliseconds(100));
        }
        return host.shown > 0;
    }));
    EXPECT_EQ(host.errorText, qtTrId("actionFailed"));
    EXPECT_TRUE(errors->isEmpty()) << "the dialog reports it, not the message bar";
    EXPECT_TRUE(serverPins().isEmpty());
}

TEST_F(ChatPageActionsTest, ARefusedVoteAndARefusedEndShowTheirErrorInTheLoadingDialog) {
    const testing::LanguageScope language(Language::english);
    buildRoom();
    const PollStartContent start{
        PollKind::disclosed, 1, QStringLiteral("Lunch?"), {{"a", "Rice"}, {"b", "Soup"}}};
    RoomSyncBuilder &room = sync.joined(roomId);
    room.event(QStringLiteral("org.matrix.msc3381.poll.start"), bob,
               PollEventContent{QStringLiteral("Lunch?"), start}.toJson());
    const QString pollId = room.lastEventId();
    sync.applyTo(*client);
    RecordingDialogHost host;
    ChatPageEnvironment environment = pageEnvironment();
    environment.dialogs = &host;
    page = std::make_unique<ChatPageController>(environment, roomId);
    await(page->waitUntilLoaded());
    settleBriefly();
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
    const auto failures = recordSignal(page->messageDisplay(), &MessageDisplay::actionFailed);
    // The count covers the whole test, so each step passes its own target: 1 for the vote and 2
    // for the end. It is reached only by dialogs that have failed.
    const auto dialogShown = [&](int count) {
        // The dialog waits a moment on the page's clock before it shows.
        return settle([&] {
            if (clock->sleepers() > 0) {
                clock->advance(std::chrono::milliseconds(100));
            }
            return host.shown >= count;
        });
    };

    // Voting and ending both send an event into the room, so the same scripted refusal fits both.
    for (const char *step : {"vote", "end"}) {
        SCOPED_TRACE(step);
        const int before = host.shown;
        // Cleared so that the second step cannot pass on the text left by the first.
        host.errorText.clear();
        homeserver.server().enqueue(
            "PUT", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/send/{eventType}/{txnId}"),
            ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"),
                                          QStringLiteral("Polls are closed today")));
        if (QByteArray(step) == "vote") {
            page->messageDisplay()->votePoll(pollId, QStringLiteral("a"));
        } else {
            page->messageDisplay()->endPoll(pollId);
        }
        ASSERT_TRUE(dialogShown(before + 1));
        // The shown text comes from the error code: M_FORBIDDEN gives the translated
        // "noPermission", and the server's own words, "Polls are closed today", do not appear.
        EXPECT_EQ(host.errorText, qtTrId("noPermission"));
    }
    EXPECT_TRUE(errors->isEmpty()) << "the dialog reports it, not the message bar";
    EXPECT_TRUE(failures->isEmpty());
}

TEST_F(ChatPageActionsTest, AnEditLinksItsMentionsAgain) {
    const QString namesake = QStringLiteral("@bob2:localhost");
    const QString carol = QStringLiteral("@carol:localhost");
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .member(namesake, QStringLiteral("join"), QStringLiteral("Bob"))
        .member(carol, QStringLiteral("join"), QStringLiteral("Carol"));
    for (const QString &sender : {bob, namesake, carol}) {
        room.message(sender, QStringLiteral("here"));
    }
    room.event(
        QStringLiteral("m.room.message"), sync.ownUserId(),
        QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                    {QStringLiteral("body"), QStringLiteral("hi @Bob and @Bob, bye")},
                    {QStringLiteral("m.mentions"),
                     QJsonObject{{QStringLiteral("user_ids"), QJsonArray{bob, namesake, carol}}}}});
    const QString edited = room.lastEventId();
    sync.applyTo(*client);
    openPage(roomId);
    page->startEdit(edited);
    ASSERT_TRUE(page->composer().editing());
    // The ranges count from 0 and exclude their end. In "hi @Bob and @Bob, bye" the first "@Bob"
    // covers 3 to 6 and the second 12 to 15, which gives {3, 7} and {12, 16}. Both names read
    // alike, so the order of user_ids decides which is whose; Carol is listed but not named in the
    // text.
    EXPECT_EQ(page->composer().ranges(), (QList<MentionRange>{{3, 7, bob}, {12, 16, namesake}}))
        << "namesakes in the order listed; a name no longer in the text gets no range";
}

TEST_F(ChatPageActionsTest, RetrySendsAFailedMessageAgainUnderItsTransaction) {
    buildRoom();
    openPage(roomId);
    // One refusal is queued, so the first send fails and the retry gets the homeserver's normal
    // answer.
    homeserver.server().enqueue(
        "PUT", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/send/{eventType}/{txnId}"),
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));
    page->composer().setValue(QStringLiteral("second try"));
    await(page->sendNow());
    std::optional<Event> failed;
    ASSERT_TRUE(settle([&] {
        // Emptied at each turn of the wait, so the result reflects the timeline as it is now.
        failed.reset();
        for (const Event &event : page->timeline()->chunk.events) {
            if (event.status == EventStatus::error) {
                failed = event;
            }
        }
        return failed.has_value();
    }));
    // Selected just to show that a retry from the menu ends the selection.
    page->selection().toggle(eventKey(*failed));
    page->onMessageAction(eventKey(*failed), MessageAction::retry);
    EXPECT_EQ(page->selection().count(), 0);
    ASSERT_TRUE(settle(
        [&] { return requests(QStringLiteral("/send/m.room.message/"), "PUT").size() == 2; }));
    const QList<RecordedRequest> sends = requests(QStringLiteral("/send/m.room.message/"), "PUT");
    // The transaction id is the last part of the path. With the same id, a Matrix server can
    // recognise a repeat, so a message that did arrive the first time is not posted twice.
    EXPECT_EQ(sends[0].decodedPath, sends[1].decodedPath) << "the same transaction";
    EXPECT_EQ(sends[1].json().value(QStringLiteral("body")).toString(),
              QStringLiteral("second try"));
    EXPECT_TRUE(settle([&] {
        for (const Event &event : page->timeline()->chunk.events) {
            // The key is the same before and after the successful send, so the message changes its
            // status in place and can be found by the key of the failed one.
            if (eventKey(event) == eventKey(*failed)) {
                return isSent(event.status);
            }
        }
        return false;
    }));
}

// Goes through whose messages are chosen, Alice's power level and the kind of chat. The choice to
// delete for others appears only if Alice may redact every chosen message: her own at any level,
// Bob's from level 50. So a mixed selection at level 0 offers none and is hidden for her alone.
// The kind of chat changes the wording, not the right.
TEST_F(ChatPageActionsTest, DeleteTable) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    enum class Whose { own, others, mixed };
    struct Case {
        const char *name;
        bool direct;
        // Alice's level; the levels have no "redact" entry, so redacting others needs 50.
        int ownLevel;
        Whose whose;
        // "" when the question offers no choice.
        QString choice;
        // Answered with the choice as it opened: the redactions, or else what is hidden.
        bool redacted;
    };
    const QString forAll = QStringLiteral("Delete for all members");
    const QString forBob = QStringLiteral("Delete for me and Bob");
    const Case cases[] = {
        {"own, level 0, group", false, 0, Whose::own, forAll, true},
        {"others', level 0, group", false, 0, Whose::others, QString(), false},
        {"mixed, level 0, group", false, 0, Whose::mixed, QString(), false},
        {"own, level 50, group", false, 50, Whose::own, forAll, true},
        {"others', level 50, group", false, 50, Whose::others, forAll, true},
        {"mixed, level 50, group", false, 50, Whose::mixed, forAll, true},
        {"own, level 0, direct", true, 0, Whose::own, forBob, true},
        {"others', level 0, direct", true, 0, Whose::others, QString(), false},
        {"mixed, level 0, direct", true, 0, Whose::mixed, QString(), false},
        {"own, level 50, direct", true, 50, Whose::own, forBob, true},
        {"others', level 50, direct", true, 50, Whose::others, forBob, true},
        {"mixed, level 50, direct", true, 50, Whose::mixed, forBob, true},
    };
    // Counts the groups only, which gives them the names "Team 1" to "Team 6".
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.direct ? homeserver.createDirectChat(sync.ownUserId(), bob)
                                    : homeserver.createRoom(sync.ownUserId(), {bob},
                                                            QStringLiteral("Team %1").arg(++n));
        // Sets the levels after the room exists. Bob has 100 throughout; Alice gets the level of
        // the case.
        homeserver.appendEvent(
            id, sync.ownUserId(), QStringLiteral("m.room.power_levels"),
            QJsonObject{
                {QStringLiteral("users"), QJsonObject{{bob, 100}, {sync.ownUserId(), c.ownLevel}}}},
            QString());
        const QString bobsMessage = homeserver.sendTextMessage(id, bob, QStringLiteral("hi"));
        const QString ownsMessage =
            homeserver.sendTextMessage(id, sync.ownUserId(), QStringLiteral("hello"));
        // Alice's message was sent last, so once it is the room's last event Bob's has arrived
        // too. The direct chat mark is awaited as well, because the wording of the question
        // depends on it.
        ASSERT_TRUE(settle([&] {
            const std::shared_ptr<Room> room = client->getRoomById(id);
            return room && room->lastEvent() && room->lastEvent()->eventId == ownsMessage &&
                   room->directChatPartnerId().has_value() == c.direct;
        }));
        openPage(id);
        ASSERT_TRUE(settle([&] {
            return page->model().rowOfEvent(bobsMessage) >= 0 &&
                   page->model().rowOfEvent(ownsMessage) >= 0;
        }));
        QStringList chosen;
        // Neither condition excludes the mixed case, so it takes both messages; the other two
        // cases take one.
        if (c.whose != Whose::others) {
            chosen << ownsMessage;
        }
        if (c.whose != Whose::own) {
            chosen << bobsMessage;
        }
        const auto asked =
            recordSignal(page.get(), &ChatPageController::deleteConfirmationRequested);

        // Asked once and dismissed (Escape): nothing is deleted.
        for (const QString &event : std::as_const(chosen)) {
            page->selection().toggle(event);
        }
        page->requestDeleteEvents();
        ASSERT_EQ(asked->size(), 1);
        // Taken before the pause, so a deletion started by the dismissed question would be counted
        // among the requests checked below.
        const qsizetype before = homeserver.server().requests().size();
        settleBriefly();

        // Asked again and answered with the choice as it opened.
        page->requestDeleteEvents();
        // The messages were not toggled again: the selection outlives a dismissed question.
        ASSERT_EQ(asked->size(), 2);
        EXPECT_EQ(page->deleteDialogChoiceLabel(), c.choice);
        EXPECT_EQ(page->deleteDialog().mode, c.choice.isEmpty() ? DeleteDialogMode::hidden
                                             : c.direct         ? DeleteDialogMode::directChat
                                                                : DeleteDialogMode::group);
        EXPECT_EQ(page->deleteDialogTitle(), chosen.size() == 1
                                                 ? QStringLiteral("Delete message?")
                                                 : QStringLiteral("Delete 2 messages?"));
        // Without a choice the answer is "for me"; with one it is "for everyone", the state the
        // question opens in.
        page->redactSelectedEvents(!c.choice.isEmpty());
        ASSERT_TRUE(settle([&] {
            return std::all_of(chosen.cbegin(), chosen.cend(), [&](const QString &event) {
                const int row = page->model().rowOfEvent(event);
                const std::optional<Event> shown = timelineEvent(event);
                // Either outcome ends the wait: a hidden message loses its row, while a redacted
                // one may keep it and be marked as redacted. The checks below tell which of the
                // two took place.
                return row < 0 || (shown && shown->isRedacted());
            });
        })) << "every chosen message is deleted or hidden";
        QStringList redactions;
        bool hiddenWritten = false;
        for (const RecordedRequest &request : homeserver.server().requests().mid(before)) {
            if (request.decodedPath.contains(QLatin1String("/redact/"))) {
                // The path ends in /redact/{event id}/{transaction id}, so the second part from
                // the end is the event.
                redactions << request.decodedPath.section(QLatin1Char('/'), -2, -2);
            }
            if (request.decodedPath.contains(QLatin1String("com.zavivari.hidden_events"))) {
                hiddenWritten = true;
            }
        }
        const QJsonArray hidden =
            homeserver.accountData(sync.ownUserId(), QStringLiteral("com.zavivari.hidden_events"))
                .value(id)
                .toArray();
        if (c.redacted) {
            // Sorted on both sides, as the order in which several messages are deleted is not part
            // of the check.
            std::sort(redactions.begin(), redactions.end());
            QStringList expected = chosen;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(redactions, expected);
            // The two ways exclude each other: what is redacted for everyone is not also written
            // to the hidden list.
            EXPECT_FALSE(hiddenWritten);
            EXPECT_TRUE(hidden.isEmpty());
        } else {
            EXPECT_TRUE(redactions.isEmpty()) << redactions.join(u' ').toStdString();
            QStringList hiddenIds;
            for (const QJsonValue &value : hidden) {
                hiddenIds << value.toString();
            }
            std::sort(hiddenIds.begin(), hiddenIds.end());
            QStringList expected = chosen;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(hiddenIds, expected);
        }
        EXPECT_EQ(page->selection().count(), 0);
        closePage();
    }
}

TEST_F(ChatPageActionsTest, DeletingASentAndAnUnsentMessageHidesOneAndRemovesTheOther) {
    buildRoom();
    openPage(roomId);
    // The page must be open already, since the refused message is sent from its composer and lives
    // in its timeline.
    const QString failed = sendRefused(QStringLiteral("never arrived"));
    ASSERT_FALSE(failed.isEmpty());
    const auto asked = recordSignal(page.get(), &ChatPageController::deleteConfirmationRequested);
    page->selection().toggle(bobMessage);
    page->selection().toggle(failed);
    page->requestDeleteEvents();
    ASSERT_EQ(asked->size(), 1);
    // The unsent message takes the choice away here, and so does Bob's, which Alice may not redact
    // at her level unless the room grants it.
    EXPECT_EQ(page->deleteDialogChoiceLabel(), QString()) << "an unsent message is nobody else's";
    EXPECT_EQ(page->deleteDialogTitle(), QStringLiteral("Delete 2 messages?"));
    const qsizetype before = homeserver.server().requests().size();
    page->redactSelectedEvents(false);
    ASSERT_TRUE(settle([&] {
        // Both rows go, but for different reasons: Bob's message is hidden and the failed one is
        // removed.
        return page->model().rowOfEvent(bobMessage) < 0 && page->model().rowOfEvent(failed) < 0;
    }));
    EXPECT_EQ(homeserver.accountData(sync.ownUserId(), QStringLiteral("com.zavivari.hidden_events"))
                  .value(roomId)
                  .toArray(),
              QJsonArray{bobMessage})
        << "only the sent message is hidden through the account data";
    for (const RecordedRequest &request : homeserver.server().requests().mid(before)) {
        // No send either: deleting a failed message must not try to post it again.
        EXPECT_FALSE(request.decodedPath.contains(QLatin1String("/redact/")) ||
                     request.decodedPath.contains(QLatin1String("/send/")))
            << request.decodedPath.toStdString();
    }
    // A missing row could also mean that the message is just hidden, so the timeline's own events
    // are searched as well.
    EXPECT_TRUE(std::none_of(page->timeline()->chunk.events.cbegin(),
                             page->timeline()->chunk.events.cend(),
                             [&](const Event &event) { return eventKey(event) == failed; }))
        << "the unsent message is gone";
}

TEST_F(ChatPageActionsTest, CopyTakesTheEditedBody) {
    buildRoom();
    openPage(roomId);
    // The id is that of the original message. The copy takes the body from m.new_content, neither
    // the old "first words" nor the "* better words" meant for other clients.
    page->onMessageAction(ownMessage, MessageAction::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("better words"));
}

TEST_F(ChatPageActionsTest, ItemFlags) {
    buildRoom();
    buildQuietRoom();
    const std::shared_ptr<Room> room = pageRoom();
    const std::shared_ptr<Room> quiet = client->getRoomById(quietRoomId);
    ASSERT_TRUE(room && quiet);
    // A page loads the rest of the state when it opens; without one, load it here.
    await(quiet->loadRemainingStates());
    await(room->loadRemainingStates());
    // Makes an event directly from JSON, so sender, status and redaction can be set freely without
    // a sync. A redacted event has its content emptied and the redaction under "unsigned", the
    // form in which a server delivers it.
    const auto event = [&](const QString &sender, EventStatus status, bool redacted, Room *in) {
        QJsonObject json = messageJson(QStringLiteral("$e"), sender, 1000, QStringLiteral("hi"));
        if (redacted) {
            json.insert(QStringLiteral("unsigned"),
                        QJsonObject{{QStringLiteral("redacted_because"),
                                     redactionJson(QStringLiteral("$r"), sender, 2000,
                                                   QStringLiteral("$e"))}});
            json.insert(QStringLiteral("content"), QJsonObject());
        }
        return Event::fromMatrixEvent(MatrixEvent::fromJson(json), in, status);
    };
    const QString alice = sync.ownUserId();
    struct Case {
        const char *name;
        Event event;
        Room *room;
        bool hasLeftRoom;
        TimelineItemFlags expected;
    };
    // Each case differs from "own message" in a single respect, except the last, which changes
    // both the room and the sender. The room's rights and the event's state thus show up
    // separately: a failed message cannot be edited or pinned, yet Alice may still write in the
    // room.
    const Case cases[] = {
        {"own message",
         event(alice, EventStatus::synced, false, room.get()),
         room.get(),
         false,
         {true, true, true, true}},
        {"left the room",
         event(alice, EventStatus::synced, false, room.get()),
         room.get(),
         true,
         {false, false, true, false}},
        {"not yet sent",
         event(alice, EventStatus::error, false, room.get()),
         room.get(),
         false,
         {false, false, true, true}},
        {"another sender",
         event(bob, EventStatus::synced, false, room.get()),
         room.get(),
         false,
         {false, true, true, true}},
        {"redacted",
         event(alice, EventStatus::synced, true, room.get()),
         room.get(),
         false,
         {false, true, false, true}},
        {"no power to pin or write",
         event(bob, EventStatus::synced, false, quiet.get()),
         quiet.get(),
         false,
         {false, false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list holds the user ids that count as one's own, here Alice alone; Bob's messages
        // are therefore not editable.
        const TimelineItemFlags flags =
            TimelineItemFlags::forEvent(c.event, *c.room, c.hasLeftRoom, QStringList{alice});
        EXPECT_EQ(flags.canEdit, c.expected.canEdit);
        EXPECT_EQ(flags.canPin, c.expected.canPin);
        EXPECT_EQ(flags.notRedacted, c.expected.notRedacted);
        EXPECT_EQ(flags.canSend, c.expected.canSend);
    }
}

// What the action menu of one event offers, by its kind, its status, its sender and the
// user's rights in the room ("select" is always there).
TEST_F(ChatPageActionsTest, TheActionMenuOffersWhatTheEventAllows) {
    buildRoom();
    buildQuietRoom();
    const std::shared_ptr<Room> room = pageRoom();
    const std::shared_ptr<Room> quiet = client->getRoomById(quietRoomId);
    ASSERT_TRUE(room && quiet);
    await(quiet->loadRemainingStates());
    await(room->loadRemainingStates());
    const QString alice = sync.ownUserId();
    // An absent state key and an empty one are different: the first makes an ordinary event, the
    // second a state event whose key is "". The topic case passes QString() for that reason.
    const auto event = [&](const QString &sender, const QString &type, const QJsonObject &content,
                           EventStatus status, Room *in, bool redacted = false,
                           std::optional<QString> stateKey = std::nullopt) {
        QJsonObject json{{QStringLiteral("type"), type},
                         {QStringLiteral("event_id"), QStringLiteral("$e")},
                         {QStringLiteral("sender"), sender},
                         {QStringLiteral("origin_server_ts"), 1000},
                         {QStringLiteral("content"), redacted ? QJsonObject() : content}};
        if (stateKey) {
            json.insert(QStringLiteral("state_key"), *stateKey);
        }
        if (redacted) {
            json.insert(QStringLiteral("unsigned"),
                        QJsonObject{{QStringLiteral("redacted_because"),
                                     QJsonObject{{QStringLiteral("type"),
                                                  QStringLiteral("m.room.redaction")},
                                                 {QStringLiteral("event_id"), QStringLiteral("$r")},
                                                 {QStringLiteral("sender"), sender},
                                                 {QStringLiteral("origin_server_ts"), 2000},
                                                 {QStringLiteral("content"), QJsonObject()}}}});
        }
        return Event::fromMatrixEvent(MatrixEvent::fromJson(json), in, status);
    };
    const auto message = [](const char *msgtype) {
        return QJsonObject{{QStringLiteral("msgtype"), QString::fromLatin1(msgtype)},
                           {QStringLiteral("body"), QStringLiteral("hi")}};
    };
    const QString messageType = QStringLiteral("m.room.message");
    // Reply, copy, edit, pin, forward, save, retry, delete.
    struct Menu {
        bool reply, copy, edit, pin, forward, save, retry, remove;
    };
    struct Case {
        const char *name;
        Event event;
        Room *room;
        bool hasLeftRoom;
        // How many events are shown as one item. With 3, the image case loses "save", because
        // saving works on a single attachment.
        qsizetype groupSize;
        Menu expected;
    };
    // Deleting is offered in each case but the redacted one, even after leaving or without rights,
    // since a message can also be deleted for oneself. Reply, edit and pin need a sent event and
    // the right in the room. Copy depends on the kind of message and, unlike reply, is still there
    // for an unsent text.
    const Case cases[] = {
        {"someone's text",
         event(bob, messageType, message("m.text"), EventStatus::synced, room.get()),
         room.get(),
         false,
         1,
         {true, true, false, true, true, false, false, true}},
        {"own text",
         event(alice, messageType, message("m.text"), EventStatus::synced, room.get()),
         room.get(),
         false,
         1,
         {true, true, true, true, true, false, false, true}},
        {"a notice is copied",
         event(bob, messageType, message("m.notice"), EventStatus::synced, room.get()),
         room.get(),
         false,
         1,
         {true, true, false, true, true, false, false, true}},
        {"an unknown message type counts as text",
         event(bob, messageType, message("com.example.x"), EventStatus::synced, room.get()),
         room.get(),
         false,
         1,
         {true, true, false, true, true, false, false, true}},
        {"an image is saved, not copied",
         event(bob, messageType, message("m.image"), EventStatus::synced, room.get()),
         room.get(),
         false,
         1,
         {true, false, false, true, true, true, false, true}},
        {"a sticker is saved",
         event(bob, QStringLiteral("m.sticker"), QJsonObject{{"body", "st"}}, EventStatus::synced,
               room.get()),
         room.get(),
         false,
         1,
         {true, false, false, true, true, true, false, true}},
        {"an album is neither copied nor saved as a whole",
         event(bob, messageType, message("m.image"), EventStatus::synced, room.get()),
         room.get(),
         false,
         3,
         {true, false, false, true, true, false, false, true}},
        {"a call notice is not forwarded",
         event(bob, QStringLiteral("org.matrix.msc4075.rtc.notification"),
               QJsonObject{{"notify_type", "ring"}}, EventStatus::synced, room.get()),
         room.get(),
         false,
         1,
         {true, false, false, true, false, false, false, true}},
        {"a state change is no message",
         event(bob, QStringLiteral("m.room.topic"), QJsonObject{{"topic", "t"}},
               EventStatus::synced, room.get(), false, QString()),
         room.get(),
         false,
         1,
         {false, false, false, false, false, false, false, true}},
        {"a failed own text is sent again or deleted",
         event(alice, messageType, message("m.text"), EventStatus::error, room.get()),
         room.get(),
         false,
         1,
         {false, true, false, false, false, false, true, true}},
        {"a text being sent can only be deleted (and copied)",
         event(alice, messageType, message("m.text"), EventStatus::sending, room.get()),
         room.get(),
         false,
         1,
         {false, true, false, false, false, false, false, true}},
        {"a redacted message offers nothing",
         event(bob, messageType, message("m.text"), EventStatus::synced, room.get(), true),
         room.get(),
         false,
         1,
         {false, false, false, false, false, false, false, false}},
        {"after leaving the room",
         event(alice, messageType, message("m.text"), EventStatus::synced, room.get()),
         room.get(),
         true,
         1,
         {false, true, false, false, true, false, false, true}},
        {"without the rights to write or pin",
         event(bob, messageType, message("m.text"), EventStatus::synced, quiet.get()),
         quiet.get(),
         false,
         1,
         {false, true, false, false, true, false, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineItemFlags flags = TimelineItemFlags::forEvent(
            c.event, *c.room, c.hasLeftRoom, QStringList{alice}, c.groupSize);
        // Filled by position, so the flags have to stand in the order of Menu's fields; a swap
        // would compile and compare the wrong pairs.
        const Menu shown{flags.menuReply,   flags.menuCopy, flags.menuEdit,  flags.menuPin,
                         flags.menuForward, flags.menuSave, flags.menuRetry, flags.menuDelete};
        EXPECT_EQ(shown.reply, c.expected.reply);
        EXPECT_EQ(shown.copy, c.expected.copy);
        EXPECT_EQ(shown.edit, c.expected.edit);
        EXPECT_EQ(shown.pin, c.expected.pin);
        EXPECT_EQ(shown.forward, c.expected.forward);
        EXPECT_EQ(shown.save, c.expected.save);
        EXPECT_EQ(shown.retry, c.expected.retry);
        EXPECT_EQ(shown.remove, c.expected.remove);
    }
}

TEST_F(ChatPageActionsTest, EventRunWalksToTheNextMessageOrEncryptedEvent) {
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .message(bob, QStringLiteral("before"));
    // The user is both sender and state key, as in a real join. The id is returned so the runs can
    // be named below.
    const auto join = [&](const char *user) {
        const QString id = QStringLiteral("@%1:localhost").arg(QLatin1String(user));
        room.timelineState(QStringLiteral("m.room.member"), id,
                           QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}}, id);
        return room.lastEventId();
    };
    // Braces evaluate their items from left to right, so the joins enter the timeline in the order
    // written and last() is the newest of the run.
    const QStringList older{join("carol"), join("dave")};
    // Stands between the two runs of joins and is shown as an item of its own, so it must end a
    // run just as a readable message does.
    room.event(QStringLiteral("m.room.encrypted"), bob,
               QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                           {QStringLiteral("ciphertext"), QStringLiteral("AwgA")},
                           {QStringLiteral("session_id"), QStringLiteral("s")},
                           {QStringLiteral("sender_key"), QStringLiteral("k")},
                           {QStringLiteral("device_id"), QStringLiteral("D")}});
    const QStringList newer{join("erin"), join("frank"), join("grace")};
    sync.applyTo(*client);
    openPage(roomId);
    const TimelineModel &model = page->model();
    // Also false for an event without a row, so the rows are checked before "not folded" is taken
    // to mean open.
    const auto folded = [&](const QString &id) {
        const int row = model.rowOfEvent(id);
        return row >= 0 && model.rows()[row].folded;
    };
    ASSERT_GE(model.rowOfEvent(newer.last()), 0);
    ASSERT_GE(model.rowOfEvent(older.last()), 0);
    EXPECT_TRUE(folded(newer.first()));
    EXPECT_TRUE(folded(older.first()));

    // The call names the newest event of the run, and the walk goes from there to the older ones:
    // all three joins open.
    page->toggleEventRun(newer.last(), true);
    for (const QString &id : newer) {
        EXPECT_FALSE(folded(id)) << "the newer run opens";
    }
    EXPECT_TRUE(folded(older.first())) << "the walk stops at the encrypted event";

    page->toggleEventRun(older.last(), true);
    EXPECT_FALSE(folded(older.first()));

    // With false the same walk folds the run again. The older run was opened in between and has to
    // stay open.
    page->toggleEventRun(newer.last(), false);
    EXPECT_TRUE(folded(newer.first()));
    EXPECT_TRUE(folded(newer[1]));
    EXPECT_FALSE(folded(older.first())) << "only the newer run closes";
}

TEST_F(ChatPageActionsTest, SavesAnEncryptedFileDecrypted) {
    const QByteArray plain = QByteArrayLiteral("the quarterly report\n");
    const EncryptedAttachment encrypted = encryptAttachment(plain);
    // If both were equal, a file saved without being decrypted would pass the comparison below.
    ASSERT_NE(encrypted.ciphertext, plain);
    int downloads = 0;
    homeserver.routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v1/media/download/{server}/{mediaId}"),
        [&](const RecordedRequest &request, const FakeSession &) {
            ++downloads;
            // This media id gets bytes that do not match the hash in the event, which stands for a
            // damaged download.
            if (request.params.value(QStringLiteral("mediaId")) == QLatin1String("broken")) {
                return ScriptedResponse::raw("not the file", "application/octet-stream");
            }
            return ScriptedResponse::raw(encrypted.ciphertext, "application/octet-stream");
        });
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
    // Both events carry the same key and hash and differ in the address and the name, so what the
    // server answers decides which of them can be decrypted.
    const auto file = [&](const QString &mediaId, const QString &name) {
        room.event(
            QStringLiteral("m.room.message"), bob,
            QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.file")},
                        {QStringLiteral("body"), name},
                        {QStringLiteral("file"),
                         encrypted.key.toFileJson(QStringLiteral("mxc://localhost/") + mediaId)}});
        return room.lastEventId();
    };
    const QString good = file(QStringLiteral("report"), QStringLiteral("../../report.txt"));
    const QString broken = file(QStringLiteral("broken"), QStringLiteral("broken.txt"));
    sync.applyTo(*client);
    openPage(roomId);
    const auto asked = recordSignal(page.get(), &ChatPageController::saveAttachmentRequested);
    const auto saved = recordSignal(page.get(), &ChatPageController::attachmentSaved);
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);

    // The action only asks where to save and proposes a name. For "../../report.txt" that is
    // "report.txt", with the folders cut off. Download and decryption start with saveAttachment(),
    // which gets the chosen target.
    page->onMessageAction(good, MessageAction::save);
    ASSERT_EQ(asked->size(), 1);
    EXPECT_EQ(asked->first().value(1).toString(), QStringLiteral("report.txt"))
        << "a name from a peer is never a path";
    const QString target = dir.filePath(QStringLiteral("saved.txt"));
    page->saveAttachment(good, QUrl::fromLocalFile(target));
    // Waits for either result, so a failure ends the wait at once and is then reported by the next
    // check.
    ASSERT_TRUE(settle([&] { return !saved->isEmpty() || !errors->isEmpty(); }));
    EXPECT_TRUE(errors->isEmpty());
    ASSERT_EQ(saved->size(), 1);
    EXPECT_EQ(saved->first().value(1).toString(),
              QStringLiteral("File has been saved at ") + QDir::toNativeSeparators(target));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), plain);

    const QString other = dir.filePath(QStringLiteral("broken.txt"));
    // Called without the question before it, as the target is already known here.
    page->saveAttachment(broken, QUrl::fromLocalFile(other));
    ASSERT_TRUE(settle([&] { return !errors->isEmpty(); }));
    EXPECT_FALSE(QFile::exists(other)) << "a file that fails its hash is not written";
    // One download for each file: the broken one is not fetched a second time.
    EXPECT_EQ(downloads, 2);
}

TEST_F(ChatPageActionsTest, TheBarUnderTheTimelineOffersWhatTheSelectionAllows) {
    buildRoom();
    RoomSyncBuilder &room = sync.joined(roomId);
    room.timelineState(QStringLiteral("m.room.topic"), QString(),
                       QJsonObject{{QStringLiteral("topic"), QStringLiteral("Plans")}});
    const QString topic = room.lastEventId();
    // A message that arrives already redacted.
    const QString redacted = QStringLiteral("$redacted");
    // Starts as an ordinary message, then gets an empty content and the redaction under
    // "unsigned". It goes in raw, so the client receives the event in exactly this form and no
    // separate redaction follows.
    QJsonObject gone = messageJson(redacted, bob, 5000, QStringLiteral("oops"));
    gone.insert(QStringLiteral("content"), QJsonObject());
    gone.insert(QStringLiteral("unsigned"),
                QJsonObject{{QStringLiteral("redacted_because"),
                             redactionJson(QStringLiteral("$redaction"), bob, 6000, redacted)}});
    room.rawTimelineEvent(gone);
    sync.applyTo(*client);
    openPage(roomId);
    const QString failed = sendRefused(QStringLiteral("never arrives"));
    ASSERT_FALSE(failed.isEmpty());
    // The redacted event must be in the page's timeline before it can be selected by its id.
    ASSERT_TRUE(settle([&] {
        for (const Event &event : page->timeline()->chunk.events) {
            if (event.eventId == redacted) {
                return event.isRedacted();
            }
        }
        return false;
    }));
    struct Case {
        const char *name;
        QStringList selected;
        ChatBottomBarActions expected;
    };
    // The table selects different kinds of events one at a time, and one pair. The failed message
    // is named by its key, since it has no id from the server. The case without a selection
    // expects each action to be off.
    const Case cases[] = {
        {"none selected", {}, {}},
        {"one sent", {bobMessage}, {true, true, true, true, false}},
        {"one failed", {failed}, {false, true, true, false, true}},
        {"two", {bobMessage, ownMessage}, {true, true, true, false, false}},
        {"redacted", {redacted}, {false, true, false, true, false}},
        {"state event", {topic}, {false, true, true, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page->selection().clear();
        // Entered explicitly so that "none selected" is checked with the selection mode on and
        // nothing chosen.
        page->selection().enterMode();
        for (const QString &id : c.selected) {
            page->selection().toggle(id);
        }
        // Makes sure that each event was taken into the selection, the redacted one and the state
        // event included; otherwise the bar would be checked for a smaller selection than the case
        // names.
        EXPECT_EQ(page->selection().count(), c.selected.size());
        const ChatBottomBarActions shown = page->bottomBarActions();
        EXPECT_EQ(shown.forward, c.expected.forward);
        EXPECT_EQ(shown.copy, c.expected.copy);
        EXPECT_EQ(shown.remove, c.expected.remove);
        EXPECT_EQ(shown.reply, c.expected.reply);
        EXPECT_EQ(shown.retry, c.expected.retry);
    }
    page->selection().clear();
}

} // namespace
} // namespace zv::testing
