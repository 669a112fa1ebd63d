#include "pages/chat/chat_app_bar.h"
#include "pages/chat/chat_header_layout.h"
#include "pages/chat/message_info.h"
#include "pages/chat/pinned_bar_state.h"
#include "services/event_date_texts.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(ChatHeaderLayout, TheBarAsksForItsRowAndItsBottomPart) {
    struct Case {
        double barHeight;
        double bottomHeight;
        double height;
    };
    for (const Case &c : {Case{44, 0, 56}, Case{52, 0, 64}, Case{44, 40, 104}, Case{52, 40, 112},
                          Case{44, -5, 56}}) {
        EXPECT_EQ(chatHeaderImplicitHeight(c.barHeight, c.bottomHeight), c.height)
            << c.barHeight << " with a bottom of " << c.bottomHeight;
    }
    EXPECT_TRUE(chatHeaderTitleOnGlass(false));
    EXPECT_FALSE(chatHeaderTitleOnGlass(true)) << "in selection mode the title stands plain";
    EXPECT_TRUE(narrowLayoutGlassShown(false));
    EXPECT_FALSE(narrowLayoutGlassShown(true)) << "the wide layout's buttons stand bare";
}

TEST(ChatAppBar, SelectionActionsFollowWhatIsSelected) {
    struct Case {
        const char *name;
        ChatSelectionFacts facts;
        ChatSelectionActions expected;
    };
    ChatSelectionFacts none;
    ChatSelectionFacts failed;
    failed.selectedCount = 1;
    ChatSelectionFacts ownText;
    ownText.selectedCount = 1;
    ownText.canEdit = true;
    ownText.canPin = true;
    ChatSelectionFacts picture;
    picture.selectedCount = 1;
    picture.canPin = true;
    picture.downloadable = true;
    ChatSelectionFacts redacted;
    redacted.selectedCount = 1;
    redacted.anyRedacted = true;
    ChatSelectionFacts two;
    two.selectedCount = 2;
    ChatSelectionFacts left = ownText;
    left.leftRoom = true;
    const auto actions = [](bool edit, bool copy, bool remove, bool more, bool pin, bool download) {
        ChatSelectionActions a;
        a.edit = edit;
        a.copyEnabled = copy;
        a.remove = remove;
        a.more = more;
        a.pin = pin;
        a.download = download;
        return a;
    };
    const Case cases[] = {
        {"nothing selected: Copy disabled, nothing else", none,
         actions(false, false, false, false, false, false)},
        {"a failed event: Delete and the More menu's Message info", failed,
         actions(false, true, true, true, false, false)},
        {"an own sent text", ownText, actions(true, true, true, true, true, false)},
        {"a picture of another", picture, actions(false, true, true, true, true, true)},
        {"a redacted event cannot be deleted again", redacted,
         actions(false, true, false, true, false, false)},
        {"two events: no Edit and no More menu", two,
         actions(false, true, true, false, false, false)},
        {"after leaving: neither Edit nor Pin", left,
         actions(false, true, true, true, false, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chatSelectionActions(c.facts), c.expected);
    }
}

TEST(ChatAppBar, TheMenuListsItsEntriesInOrder) {
    const testing::LanguageScope language(Language::english);
    using E = ChatMenuEntry::Value;
    struct Case {
        const char *name;
        ChatMenuFacts facts;
        QList<E> entries;
        QStringList texts;
    };
    ChatMenuFacts group;
    group.canLeave = true;
    ChatMenuFacts narrowCall = group;
    narrowCall.canStartCall = true;
    narrowCall.callsAvailable = true;
    ChatMenuFacts wideCall = narrowCall;
    wideCall.wide = true;
    ChatMenuFacts runningCall = group;
    runningCall.callRunning = true;
    ChatMenuFacts noCalls = narrowCall;
    noCalls.callsAvailable = false;
    ChatMenuFacts mutedDirect;
    mutedDirect.muted = true;
    mutedDirect.direct = true;
    mutedDirect.canLeave = true;
    ChatMenuFacts developers;
    developers.clearAllowed = true;
    const Case cases[] = {
        {"a group",
         group,
         {E::select, E::mute, E::jumpToDate, E::details, E::leave},
         {"Select messages", "Mute chat", "Jump to date", "Group info", "Leave group"}},
        {"calls on a narrow screen",
         narrowCall,
         {E::call, E::select, E::mute, E::jumpToDate, E::details, E::leave},
         {"Voice call", "Select messages", "Mute chat", "Jump to date", "Group info",
          "Leave group"}},
        {"no Voice call when wide",
         wideCall,
         {E::select, E::mute, E::jumpToDate, E::details, E::leave},
         {"Select messages", "Mute chat", "Jump to date", "Group info", "Leave group"}},
        {"a running call is joined even without the right to start one",
         runningCall,
         {E::call, E::select, E::mute, E::jumpToDate, E::details, E::leave},
         {"Voice call", "Select messages", "Mute chat", "Jump to date", "Group info",
          "Leave group"}},
        {"no call without the homeserver's calls",
         noCalls,
         {E::select, E::mute, E::jumpToDate, E::details, E::leave},
         {"Select messages", "Mute chat", "Jump to date", "Group info", "Leave group"}},
        {"a muted direct chat",
         mutedDirect,
         {E::select, E::mute, E::jumpToDate, E::details, E::leave},
         {"Select messages", "Unmute", "Jump to date", "User info", "Delete chat"}},
        {"the developers room for its owner",
         developers,
         {E::select, E::mute, E::jumpToDate, E::details, E::clear},
         {"Select messages", "Mute chat", "Jump to date", "Group info", "Clear chat"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ChatMenuItem> items = chatMenuEntries(c.facts);
        QList<E> entries;
        QStringList texts;
        for (const ChatMenuItem &item : items) {
            entries.append(item.entry);
            texts.append(item.text);
            EXPECT_EQ(item.destructive, item.entry == E::clear || item.entry == E::leave);
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(PinnedBar, TapsWalkFromTheNewestPinToTheOldestAndAround) {
    const testing::LanguageScope language(Language::english);
    PinnedBarState bar;
    bar.update(QStringLiteral("!a:x"),
               {QStringLiteral("$A"), QStringLiteral("$B"), QStringLiteral("$C")});
    struct Step {
        QString shown;
        int position;
        QString title;
        int active;
    };
    const Step steps[] = {
        {QStringLiteral("$C"), 2, QStringLiteral("Pinned message"), 2},
        {QStringLiteral("$B"), 1, QStringLiteral("Pinned message #2"), 1},
        {QStringLiteral("$A"), 0, QStringLiteral("Pinned message #1"), 0},
        {QStringLiteral("$C"), 2, QStringLiteral("Pinned message"), 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.shown.toStdString());
        EXPECT_EQ(bar.shownId(), step.shown);
        EXPECT_EQ(bar.position(), step.position);
        EXPECT_EQ(bar.count(), 3);
        EXPECT_EQ(pinnedBarTitle(bar.position(), bar.count()), step.title);
        EXPECT_EQ(pinnedSegmentCount(bar.count()), 3);
        EXPECT_EQ(pinnedActiveSegment(bar.position(), bar.count()), step.active);
        bar.stepBack();
    }

    // Unpinning the shown pin falls back to the newest; the last unpin hides the bar.
    ASSERT_EQ(bar.shownId(), QStringLiteral("$B"));
    bar.update(QStringLiteral("!a:x"), {QStringLiteral("$A"), QStringLiteral("$C")});
    EXPECT_EQ(bar.shownId(), QStringLiteral("$C"));
    bar.update(QStringLiteral("!a:x"), {});
    EXPECT_EQ(bar.shownId(), QString());
    EXPECT_EQ(bar.count(), 1);

    // Another room starts at its newest pin.
    bar.update(QStringLiteral("!a:x"), {QStringLiteral("$A"), QStringLiteral("$B")});
    bar.stepBack();
    ASSERT_EQ(bar.shownId(), QStringLiteral("$A"));
    bar.update(QStringLiteral("!b:x"), {QStringLiteral("$A"), QStringLiteral("$B")});
    EXPECT_EQ(bar.shownId(), QStringLiteral("$B"));
}

TEST(PinnedBar, SegmentsForManyPins) {
    struct Case {
        int position;
        int count;
        int segments;
        int active;
    };
    const Case cases[] = {
        {0, 0, 1, 0}, {0, 1, 1, 0}, {5, 2, 2, 1}, {0, 7, 3, 0},
        {1, 7, 3, 1}, {3, 7, 3, 1}, {5, 7, 3, 1}, {6, 7, 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position << " of " << c.count);
        EXPECT_EQ(pinnedSegmentCount(c.count), c.segments);
        EXPECT_EQ(pinnedActiveSegment(c.position, c.count), c.active);
    }
}

TEST(PinnedBar, PreviewTexts) {
    const testing::LanguageScope language(Language::english);
    const auto message = [](QJsonObject content) {
        return Event(std::move(content), QStringLiteral("m.room.message"), QStringLiteral("$e"),
                     QStringLiteral("@bob:x"), QDateTime::fromMSecsSinceEpoch(1000), nullptr);
    };
    struct Case {
        const char *name;
        QJsonObject content;
        QString preview;
    };
    const Case cases[] = {
        {"a picture without caption",
         {{"msgtype", "m.image"}, {"body", "cat.png"}, {"url", "mxc://x/cat"}},
         QStringLiteral("Photo")},
        {"a picture with a caption of two lines",
         {{"msgtype", "m.image"},
          {"body", "Our cat\nasleep"},
          {"filename", "cat.png"},
          {"url", "mxc://x/cat"}},
         QStringLiteral("Our cat asleep")},
        {"a video", {{"msgtype", "m.video"}, {"body", "clip.mp4"}}, QStringLiteral("Video")},
        {"a voice message with a caption",
         {{"msgtype", "m.audio"},
          {"body", "said"},
          {"filename", "voice.ogg"},
          {"org.matrix.msc3245.voice", QJsonObject()}},
         QStringLiteral("Voice message")},
        {"a file", {{"msgtype", "m.file"}, {"body", "report.pdf"}}, QStringLiteral("report.pdf")},
        {"a text",
         {{"msgtype", "m.text"}, {"body", "hello\nthere"}},
         QStringLiteral("hello there")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pinnedPreviewText(message(c.content)), c.preview);
    }
}

TEST(MessageInfo, TimeAndStatusTexts) {
    const testing::LanguageScope language(Language::english);
    const QDateTime now(QDate(2026, 3, 12), QTime(15, 0));
    const QDateTime today(QDate(2026, 3, 12), QTime(9, 5));
    const QDateTime yesterday(QDate(2026, 3, 11), QTime(21, 30));
    EXPECT_EQ(messageInfoTime(today, now), QStringLiteral("09:05"));
    const QString yesterdayText = messageInfoTime(yesterday, now);
    EXPECT_TRUE(yesterdayText.endsWith(QStringLiteral(", 21:30"))) << yesterdayText.toStdString();
    EXPECT_GT(yesterdayText.size(), QStringLiteral(", 21:30").size()) << "the date comes first";

    EXPECT_EQ(sendStatusLabel(EventStatus::error), QStringLiteral("Could not be sent"));
    EXPECT_EQ(sendStatusLabel(EventStatus::sending), QStringLiteral("Sending"));
    EXPECT_EQ(sendStatusLabel(EventStatus::sent), QStringLiteral("Sent"));
    EXPECT_EQ(sendStatusLabel(EventStatus::synced), QStringLiteral("Sent"));
    const testing::LanguageScope thai(Language::thai);
    EXPECT_EQ(sendStatusLabel(EventStatus::error), QStringLiteral("ส่งไม่สำเร็จ"));
}

} // namespace
} // namespace zv
