/*
 * Drives the actions offered on a message (report, react, pin) and the sticker panel through a
 * real page controller, against a scripted homeserver. An action is started on the page, then the
 * test pumps events or the test clock until the timeline, a signal or the recorded requests show
 * the result, and finally compares the exact JSON sent. The dialog host answers each dialog by
 * itself, so its reason and cancel fields must be set before the action starts. Checks that
 * something did not happen wait briefly first, to give a wrong request the chance to appear.
 */
#include "app/run_with_loading_dialog.h"
#include "message_view/message_actions.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/image_pack_picker.h"
#include "pages/chat/message_report.h"
#include "room/room.h"
#include "room/timeline.h"
#include "support/next_signal.h"
#include "support/signal_recorder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!r:s");
const QString bob = QStringLiteral("@bob:localhost");

// Types the reason into the text dialog and lets the loading dialog run to its end; a failed
// one is closed as a user would, keeping its text.
class ReasonTypingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        // A dialog that has failed before it is shown is not waited for: its error is read at
        // once. Otherwise the handler is connected before the wait, so that a failure during it
        // leads to close() and the wait can end.
        if (!dialog.failed()) {
            QObject::connect(&dialog, &LoadingDialog::changed, &dialog, [&dialog] {
                if (dialog.failed()) {
                    dialog.close();
                }
            });
            co_await nextSignal(&dialog, &LoadingDialog::closeRequested);
        }
        // The text is stored before the counter rises, so a test that waits for loadingDone finds
        // errorText already filled in.
        errorText = dialog.errorText();
        ++loadingDone;
    }
    // Answers without suspending: the dialog is cancelled or accepted by the time the task ends.
    // The title and line limit are noted in both cases, so a test can tell that the question was
    // asked even when it was cancelled.
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        maxLines.append(dialog.maxLines());
        if (cancel) {
            dialog.cancel();
        } else {
            dialog.accept(reason);
        }
        co_return;
    }

    QString reason;
    // Wins over reason: when set, the reason is not passed on.
    bool cancel = false;
    QStringList titles;
    QList<int> maxLines;
    // Holds the text of the last loading dialog only, while loadingDone counts them all.
    QString errorText;
    int loadingDone = 0;
};

class ChatPageMessageSheetTest : public ChatPageFixture {
protected:
    // Bob and the room have to exist before his message can be sent, and the room has to be
    // settled before the page opens on it. The message has two lines on purpose of the report
    // tests, which expect each line quoted by itself.
    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Reports"), roomId);
        bobMessage = homeserver.sendTextMessage(roomId, bob, QStringLiteral("a\nb"));
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
        // The page is built here and not with openPage, because its environment has to carry this
        // class's dialog host.
        ChatPageEnvironment environment = pageEnvironment();
        environment.dialogs = &dialogs;
        page = std::make_unique<ChatPageController>(environment, roomId, QString());
        await(page->waitUntilLoaded());
        ASSERT_TRUE(settle([&] { return hasEvent(bobMessage); }));
        // Taken once the page has loaded and shows the message, so waits that belong to the open
        // page itself count as the baseline and not as unfinished actions.
        sleepersAtStart = clock->sleepers();
    }

    // The page's actions wait on the test clock before they would show their loading dialog:
    // run it until none of them waits any more, so that none is left when the test ends.
    void finishPageActions() {
        // At most, not exactly, the starting number: a wait that was already there at the start
        // may end meanwhile, and an exact comparison would then never hold.
        ASSERT_TRUE(eventually([&] { return clock->sleepers() <= sleepersAtStart; }));
    }

    bool hasEvent(const QString &eventId) const {
        // The timeline may still be absent while a test polls. That counts as "not yet", so the
        // caller goes on waiting.
        if (!page->timeline()) {
            return false;
        }
        for (const Event &event : page->timeline()->chunk.events) {
            if (event.eventId == eventId) {
                return true;
            }
        }
        return false;
    }

    QList<RecordedRequest> reports() const { return requests(QStringLiteral("/report/"), "POST"); }

    // The reactions of the key on Bob's message that the page's timeline holds.
    std::optional<ReactionGroup> reactions(const QString &key) const {
        // Reads the timeline without a null check, so it may only be called after SetUp has seen
        // the message arrive. An empty result means either that the message is not in the chunk or
        // that nobody reacted with this key; the tests wait for a value before they look at the
        // count.
        for (const Event &event : page->timeline()->chunk.events) {
            if (event.eventId != bobMessage) {
                continue;
            }
            for (const ReactionGroup &group : reactionGroups(event, *page->timeline())) {
                if (group.key == key) {
                    return group;
                }
            }
        }
        return std::nullopt;
    }

    ReasonTypingDialogHost dialogs;
    QString bobMessage;
    int sleepersAtStart = 0;
};

// Fixes how the typed reason and the quoted message are joined: the reason first, a blank line,
// then the message with "> " before every line. Either part may be missing, and then the blank
// line goes too.
TEST(ReportReasonText, ReasonAndQuotation) {
    // Three emoji held together by two joiners: five code points and eight UTF-16 units, but one
    // character to a reader. A limit that counted units would see 499 + 8 = 507 and cut inside it.
    const QString family = QStringLiteral("👨‍👩‍👧");
    struct Case {
        const char *name;
        QString reason;
        QString message;
        QString expected;
    };
    // The limit is 500 visible characters of the message. 499 letters and the family make exactly
    // 500 and stay whole; two more letters make 502, so "zz" gives way to the ellipsis, which
    // comes on top of the 500.
    const Case cases[] = {
        {"no reason, two lines", {}, QStringLiteral("a\nb"), QStringLiteral("> a\n> b")},
        {"a reason and one line", QStringLiteral("r"), QStringLiteral("x"),
         QStringLiteral("r\n\n> x")},
        {"both trimmed", QStringLiteral("  r \n"), QStringLiteral("\n x  "),
         QStringLiteral("r\n\n> x")},
        {"600 characters keep 500 and an ellipsis",
         {},
         QString(600, u'm'),
         QStringLiteral("> ") + QString(500, u'm') + QStringLiteral("…")},
        {"a many-code-point emoji counts once",
         {},
         QString(499, u'm') + family + "zz",
         QStringLiteral("> ") + QString(499, u'm') + family + QStringLiteral("…")},
        {"exactly 500 stays whole",
         {},
         QString(499, u'm') + family,
         QStringLiteral("> ") + QString(499, u'm') + family},
        {"a blank message gives only the reason", QStringLiteral("spam"), QStringLiteral("   "),
         QStringLiteral("spam")},
        {"nothing at all", {}, QStringLiteral(" "), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportReasonText(c.reason, c.message), c.expected);
    }
}

// Follows a report from the menu action to the request. The dialog host leaves the reason empty,
// so the body consists of the quotation alone. The list comparisons also prove that the question
// was asked exactly once.
TEST_F(ChatPageMessageSheetTest, AReportGoesToTheServerWithOnlyItsReason) {
    const auto notices = recordSignal(page.get(), &ChatPageController::noticeShown);
    page->onMessageAction(bobMessage, MessageAction::report);
    ASSERT_TRUE(eventually([&] { return notices->size() == 1; }));
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Report this message")});
    // The reason may take several lines.
    EXPECT_EQ(dialogs.maxLines, QList<int>{4});
    EXPECT_EQ(notices->first().first().toString(),
              QStringLiteral("Report sent. The admins will review this message."));
    const QList<RecordedRequest> sent = reports();
    ASSERT_EQ(sent.size(), 1);
    const QString encodedEvent = QString::fromLatin1(QUrl::toPercentEncoding(bobMessage));
    // Both ids as URI components: ":" and "$" never reach the server as they are.
    EXPECT_EQ(sent.first().path,
              QStringLiteral("/_matrix/client/v3/rooms/!r%3As/report/") + encodedEvent);
    // The same request decoded, to show that the escapes stand for the real ids: "!r%3As" has to
    // turn back into "!r:s", and an id escaped twice would not match here.
    EXPECT_EQ(sent.first().decodedPath,
              QStringLiteral("/_matrix/client/v3/rooms/!r:s/report/") + bobMessage);
    EXPECT_TRUE(encodedEvent.startsWith(QStringLiteral("%24")));
    EXPECT_EQ(sent.first().json(), (QJsonObject{{"reason", "> a\n> b"}}));
    EXPECT_TRUE(sent.first()
                    .headers.value("content-type")
                    .value_or(QByteArray())
                    .startsWith("application/json"));
}

TEST_F(ChatPageMessageSheetTest, CancellingTheReasonSendsNothing) {
    dialogs.cancel = true;
    page->reportEvent(bobMessage);
    // Waiting for the question first makes sure the action got as far as the dialog. Without it,
    // the empty request list could simply mean that nothing had started.
    ASSERT_TRUE(settle([&] { return dialogs.titles.size() == 1; }));
    settleBriefly();
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(ChatPageMessageSheetTest, ARefusedReportShowsTheErrorAndNoConfirmation) {
    const auto notices = recordSignal(page.get(), &ChatPageController::noticeShown);
    // Queued before the report is made, so that this answer meets the request. The braces stand
    // for the path parts that hold the ids.
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/report/{eventId}"),
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"),
                                      QStringLiteral("You may not report this.")));
    dialogs.reason = QStringLiteral("spam");
    page->reportEvent(bobMessage);
    ASSERT_TRUE(eventually([&] { return dialogs.loadingDone == 1; }));
    EXPECT_FALSE(dialogs.errorText.isEmpty());
    // The user sees the app's own translated text for a missing permission, not the sentence the
    // server sent along.
    EXPECT_EQ(dialogs.errorText, qtTrId("noPermission"));
    EXPECT_TRUE(notices->isEmpty());
    // One request exactly: a refusal is not tried again. The body shows a reason and a quotation
    // together, with the blank line between them.
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports().first().json(), (QJsonObject{{"reason", "spam\n\n> a\n> b"}}));
}

TEST_F(ChatPageMessageSheetTest, TheOwnMessageIsNeverReported) {
    const QString own = homeserver.sendTextMessage(roomId, sync.ownUserId(), QStringLiteral("me"));
    // The message must be in the timeline before the report is tried. Otherwise the page might
    // ignore the id because it does not know it, not because the sender is the user.
    ASSERT_TRUE(settle([&] { return hasEvent(own); }));
    page->reportEvent(own);
    settleBriefly();
    EXPECT_TRUE(dialogs.titles.isEmpty());
}

// Takes one key through three states: Bob's reaction alone (count 1), the user's added (2), the
// user's taken back (1 again). Bob's must survive, so both the count and the question whose
// reaction is left are checked.
TEST_F(ChatPageMessageSheetTest, ReactingLeavesOthersReactionsAlone) {
    const QString thumbsUp = QStringLiteral("👍");
    homeserver.appendEvent(
        roomId, bob, QStringLiteral("m.reaction"),
        {{"m.relates_to",
          QJsonObject{{"rel_type", "m.annotation"}, {"event_id", bobMessage}, {"key", thumbsUp}}}});
    ASSERT_TRUE(settle([&] { return reactions(thumbsUp).has_value(); }));

    page->reactWith(bobMessage, thumbsUp);
    ASSERT_TRUE(settle([&] {
        const std::optional<ReactionGroup> group = reactions(thumbsUp);
        // Waits for the user's own reaction event as well as the count, since the next call has to
        // find that event to take it back.
        return group && group->count == 2 && group->ownReactionEventId;
    }));
    EXPECT_EQ(requests(QStringLiteral("/send/m.reaction/"), "PUT").size(), 1);
    EXPECT_EQ(page->ownReactions(bobMessage), QStringList{thumbsUp});

    // The same key a second time acts as a toggle: it redacts the user's event. The number of sent
    // reactions therefore stays at one while one redaction appears.
    page->reactWith(bobMessage, thumbsUp);
    ASSERT_TRUE(settle([&] {
        const std::optional<ReactionGroup> group = reactions(thumbsUp);
        return group && group->count == 1 && !group->reactedByMe;
    }));
    EXPECT_EQ(requests(QStringLiteral("/redact/"), "PUT").size(), 1);
    EXPECT_EQ(requests(QStringLiteral("/send/m.reaction/"), "PUT").size(), 1);

    // A custom emote reacts with its address.
    const QString emote = QStringLiteral("mxc://localhost/party");
    page->reactWith(bobMessage, emote);
    ASSERT_TRUE(settle([&] {
        const std::optional<ReactionGroup> group = reactions(emote);
        // The room's last event on the server is the reaction just sent, so equal ids show that
        // the page holds the id the server gave out.
        return group && group->ownReactionEventId &&
               *group->ownReactionEventId ==
                   homeserver.roomEvents(roomId).last().value("event_id").toString();
    }));
    const QList<RecordedRequest> sent = requests(QStringLiteral("/send/m.reaction/"), "PUT");
    // Two in total: the thumbs up from the start and this emote. The redaction in between went to
    // another path.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.last()
                  .json()
                  .value(QStringLiteral("m.relates_to"))
                  .toObject()
                  .value(QStringLiteral("key"))
                  .toString(),
              emote);
}

TEST_F(ChatPageMessageSheetTest, SheetTextsAndPlacement) {
    EXPECT_EQ(page->seenByLabel(5), QStringLiteral("5 seen"));
    EXPECT_EQ(page->quickReactions().size(), 7);
    // The escape is the variation selector that asks for the emoji form of the heart. It is part
    // of the string, so a heart without it would compare as different.
    EXPECT_EQ(page->quickReactions().at(1), QStringLiteral("❤\uFE0F"));
    EXPECT_TRUE(page->showsQuickReactions(bobMessage));
    const QPointF below = page->actionSheetPosition(bobMessage, false, {}, QRectF(10, 10, 100, 40),
                                                    QSizeF(400, 600), QSizeF(240, 300));
    // The message's rectangle ends at 10 + 40 = 50, and the sheet starts 8 below that, at its left
    // edge. Placed there, a sheet of 240 by 300 ends at 250 and 358, well inside the 400 by 600
    // area, so nothing has to be shifted.
    EXPECT_EQ(below, QPointF(10, 58));
    const QVariantList groups = page->messageActionGroups(bobMessage);
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.last().toList().first().toInt(), int(MessageAction::report));
}

TEST_F(ChatPageMessageSheetTest, AStickerGoesOutAndThePanelCloses) {
    page->toggleEmojiPanel();
    ASSERT_TRUE(page->emojiPanelShown());
    page->sendSticker(QVariantMap{
        {"url", "mxc://localhost/party"}, {"body", "party"}, {"info", QVariantMap{{"w", 64}}}});
    ASSERT_TRUE(settle([&] {
        return !page->emojiPanelShown() &&
               !requests(QStringLiteral("/send/m.sticker/"), "PUT").isEmpty();
    }));
    // Compares the whole content, so any extra or missing key fails, and shows that the nested
    // info map arrives as a JSON object with its number intact.
    EXPECT_EQ(requests(QStringLiteral("/send/m.sticker/"), "PUT").first().json(),
              (QJsonObject{{"body", "party"},
                           {"info", QJsonObject{{"w", 64}}},
                           {"url", "mxc://localhost/party"}}));
    // A recorded request does not yet mean a stored event, so the room's history is awaited
    // separately.
    ASSERT_TRUE(settle([&] {
        return homeserver.roomEvents(roomId).last().value("type").toString() == "m.sticker";
    }));
    finishPageActions();
}

TEST_F(ChatPageMessageSheetTest, UnpinAsksFirstAndTakesEveryCopyOfTheId) {
    const QString other = homeserver.sendTextMessage(roomId, bob, QStringLiteral("other"));
    // Bob's message is pinned twice, around another one. Removing only the first copy would leave
    // the other message and Bob's again, and the message would still count as pinned.
    homeserver.appendEvent(roomId, sync.ownUserId(), QStringLiteral("m.room.pinned_events"),
                           {{"pinned", QJsonArray{bobMessage, other, bobMessage}}}, QString());
    ASSERT_TRUE(settle([&] { return hasEvent(other) && page->isPinned(bobMessage); }));
    const auto asked = recordSignal(page.get(), &ChatPageController::unpinConfirmationRequested);
    const auto pinWrites = [&] {
        return requests(QStringLiteral("/state/m.room.pinned_events"), "PUT");
    };

    // The menu only asks; cancelling the question leaves the pins as they are.
    page->onMessageAction(bobMessage, MessageAction::pin);
    // Checked without waiting: the signal has to be emitted within the call itself.
    ASSERT_EQ(asked->size(), 1);
    settleBriefly();
    EXPECT_TRUE(pinWrites().isEmpty());

    // Stands for the confirmed answer. One write must remove both copies and keep the other pin,
    // so [bob, other, bob] becomes [other].
    page->unpinEvent(bobMessage);
    ASSERT_TRUE(settle([&] { return !page->isPinned(bobMessage); }));
    ASSERT_EQ(pinWrites().size(), 1);
    EXPECT_EQ(pinWrites().first().json(), (QJsonObject{{"pinned", QJsonArray{other}}}));
    finishPageActions();
}

// The pack lives in the announcements room, while the page shows another chat. The room's alias,
// the pack's state event and the settled sync all have to be in place before the picker is
// created, or it would have nothing to offer.
TEST_F(ChatPageMessageSheetTest, TheCompanyPackIsOfferedInEveryChat) {
    const QString announcements =
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Announcements"));
    homeserver.appendEvent(announcements, sync.ownUserId(),
                           QStringLiteral("m.room.canonical_alias"),
                           {{"alias", "#announcements:localhost"}}, QString());
    const QString packEvent = homeserver.appendEvent(
        announcements, sync.ownUserId(), QStringLiteral("im.ponies.room_emotes"),
        {{"pack", QJsonObject{{"display_name", "Company"}}},
         {"images", QJsonObject{{"party", QJsonObject{{"url", "mxc://localhost/party"}}}}}},
        QString());
    ASSERT_NO_FATAL_FAILURE(settleServerRoom(announcements));
    const std::shared_ptr<Room> company = client->getRoomById(announcements);
    // The pack's state is read from the room right below, so the states not loaded so far are
    // fetched first.
    await(company->loadRemainingStates());
    const RoomEvent *pack = company->stateEvent(QStringLiteral("im.ponies.room_emotes"));
    ASSERT_TRUE(pack);
    EXPECT_FALSE(packEvent.isEmpty());
    ASSERT_EQ(companyAnnouncementsRoom(*client), client->getRoomById(announcements));
    std::unique_ptr<ImagePackPicker> picker(page->createImagePackPicker(nullptr, false));
    ASSERT_TRUE(picker);
    // The unique_ptr must be the only owner. With a parent left in place, the parent would delete
    // the picker as well.
    picker->setParent(nullptr);
    EXPECT_FALSE(picker->noPacks());
    const QList<ImagePackSection> sections = picker->shownSections();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections.first().title, QStringLiteral("Company"));
    QList<QVariantMap> chosen;
    QObject::connect(picker.get(), &ImagePackPicker::imageSelected,
                     [&](const QVariantMap &image) { chosen.append(image); });
    // The image in the pack has only an address, so its shortcode "party" is what can fill the
    // body checked below.
    picker->selectImage(QStringLiteral("mxc://localhost/party"), QStringLiteral("party"));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().value("body").toString(), QStringLiteral("party"))
        << "the shortcode stands in for a missing body";
    EXPECT_EQ(picker->recents().size(), 1);
    // The recent sticker is stored before the test ends.
    ASSERT_TRUE(settle([&] {
        // A new store object in every round reads what was really saved, whereas the picker's own
        // list already holds the sticker before that.
        return !RecentItemsStore(store.get(), sync.ownUserId()).recentStickers().isEmpty();
    }));
}

// The counterpart of the company pack test: no room has a pack here, so the picker has to report
// that and point to the help page on stickers.
TEST_F(ChatPageMessageSheetTest, NoPacksOffersDiscover) {
    std::unique_ptr<ImagePackPicker> picker(page->createImagePackPicker(nullptr, false));
    ASSERT_TRUE(picker);
    picker->setParent(nullptr);
    EXPECT_TRUE(picker->empty());
    EXPECT_TRUE(picker->noPacks());
    EXPECT_TRUE(picker->discoverUrl().endsWith(QStringLiteral("/app/help/#stickers")));
}

} // namespace
} // namespace zv::testing
