#include "../support/language_scope.h"
#include "message_view/media_tiles.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace zv {
namespace {

TEST(MediaTilesTest, VideoTilesKeepTheirProportionsWithinTheBubble) {
    struct Case {
        const char *name;
        bool caption;
        std::optional<int> w;
        std::optional<int> h;
        qreal available;
        QSizeF expected;
    };
    const QList<Case> cases{
        {"full HD in 400", false, 1920, 1080, 400, {300, 168.75}},
        {"full HD in 250", false, 1920, 1080, 250, {250, 140.625}},
        {"narrow is widened to 96", false, 100, 1000, 400, {96, 300}},
        {"caption keeps 300", true, 300, 300, 400, {300, 300}},
        {"caption widens to 200", true, 50, 100, 400, {200, 300}},
        {"no size is a square", false, std::nullopt, 100, 400, {300, 300}},
        {"no size in a narrow bubble", false, std::nullopt, std::nullopt, 80, {80, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(videoTileSize(c.caption, c.h, c.w, c.available), c.expected);
    }
    const QJsonObject content{{"info", QJsonObject{{"w", 1920}, {"h", 1080}}}};
    EXPECT_EQ(videoTileSize(content, false, 400), QSizeF(300, 168.75));
    EXPECT_EQ(
        videoTileSize(QJsonObject{{"info", QJsonObject{{"w", "1920"}, {"h", 1080}}}}, false, 400),
        QSizeF(300, 300));
}

TEST(MediaTilesTest, SharedItemDurations) {
    struct Case {
        QJsonValue value;
        QString expected;
    };
    for (const Case &c : {Case{59600, "1:00"}, Case{3600000, "1:00:00"}, Case{3661000, "1:01:01"},
                          Case{5000, "0:05"}, Case{0, ""}, Case{-3000, ""}, Case{"4000", ""},
                          Case{QJsonValue(), ""}}) {
        SCOPED_TRACE(c.value.toVariant().toString().toStdString());
        EXPECT_EQ(sharedItemDuration(c.value), c.expected);
    }
}

TEST(MediaTilesTest, PlayerTimes) {
    EXPECT_EQ(formatMediaDuration((5 * 60 + 7) * 1000), QStringLiteral("05:07"));
    EXPECT_EQ(formatMediaDuration((3600 + 2 * 60 + 3) * 1000), QStringLiteral("1:02:03"));
    EXPECT_EQ(formatMediaDuration(-1), QStringLiteral("00:00"));
}

TEST(MediaTilesTest, FileTilesNameTheirKindAndSize) {
    struct Case {
        const char *name;
        QJsonObject content;
        QString body;
        QString title;
        QString kind;
        QString size;
    };
    const QList<Case> cases{
        {"extension in capitals",
         {{"filename", "report.final.PDF"}, {"info", QJsonObject{{"size", 1500000}}}},
         "report",
         "report.final.PDF",
         "PDF",
         "1.5 MB"},
        {"mime type without an extension",
         {{"info", QJsonObject{{"mimetype", "text/plain"}}}},
         "README",
         "README",
         "TEXT/PLAIN",
         "?MB"},
        {"nothing known", {}, "notes", "notes", "UNKNOWN", "?MB"},
        {"a text size is unknown",
         {{"filename", "a.zip"}, {"info", QJsonObject{{"size", "12"}}}},
         "",
         "a.zip",
         "ZIP",
         "?MB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = fileTileName(c.content, c.body);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(fileTileKind(title, c.content), c.kind);
        EXPECT_EQ(fileTileSize(c.content), c.size);
    }
}

// The arrow's shade follows the bubble's text colour: lighter on light text, deeper on dark.
TEST(MediaTilesTest, CallArrowsFollowTheTextColour) {
    struct Case {
        QColor text;
        bool unanswered;
        QColor arrow;
    };
    for (const Case &c :
         {Case{Qt::white, true, QColor("#EF9A9A")}, Case{Qt::white, false, QColor("#81C784")},
          Case{QColor("#E6E6E6"), false, QColor("#81C784")},
          Case{Qt::black, true, QColor("#D32F2F")},
          Case{QColor("#1B1B1F"), false, QColor("#388E3C")}}) {
        EXPECT_EQ(callArrowColor(c.unanswered, c.text), c.arrow)
            << c.text.name().toStdString() << c.unanswered;
    }
}

TEST(MediaTilesTest, CallTilesSayHowTheCallWent) {
    using testing::inLanguage;
    struct Case {
        const char *name;
        CallSummary summary;
        QString title;
        std::optional<QString> status;
        std::optional<QString> thaiStatus;
    };
    const auto summary = [](bool group, bool outgoing, std::optional<bool> answered,
                            std::optional<CallOutcome> outcome, bool ongoing = false,
                            std::optional<std::chrono::milliseconds> duration = std::nullopt,
                            bool video = false) {
        CallSummary s;
        s.group = group;
        s.outgoing = outgoing;
        s.answered = answered;
        s.outcome = outcome;
        s.ongoing = ongoing;
        s.duration = duration;
        s.video = video;
        return s;
    };
    using O = CallOutcome;
    const QList<Case> cases{
        {"group ongoing", summary(true, true, std::nullopt, std::nullopt, true),
         "Started a group call", "Join call", "ร่วมสาย"},
        {"incoming ongoing", summary(false, false, std::nullopt, std::nullopt, true),
         "Incoming call", "Join call", "ร่วมสาย"},
        {"outgoing ringing", summary(false, true, std::nullopt, std::nullopt, true),
         "Outgoing call", "Calling…", "กำลังโทร…"},
        {"answered 59 s", summary(false, true, true, O::ended, false, 59s), "Outgoing call",
         "59 sec", "59 วินาที"},
        {"answered 61 min 30 s", summary(false, false, true, O::ended, false, 3690s),
         "Incoming call", "1 h 1 min", "1 ชม. 1 นาที"},
        {"answered of unknown length", summary(false, true, true, O::ended), "Outgoing call",
         std::nullopt, std::nullopt},
        {"outgoing no answer", summary(false, true, false, O::noAnswer), "Outgoing call",
         "No answer", "ไม่มีผู้รับสาย"},
        {"outgoing declined", summary(false, true, false, O::declined), "Outgoing call", "Declined",
         "ถูกปฏิเสธ"},
        {"outgoing cancelled", summary(false, true, false, O::cancelled), "Outgoing call",
         "Canceled", "ยกเลิกแล้ว"},
        {"incoming declined", summary(false, false, false, O::declined), "Incoming call",
         "Declined", "ปฏิเสธแล้ว"},
        {"incoming missed", summary(false, false, false, O::noAnswer), "Incoming call", "Missed",
         "ไม่ได้รับสาย"},
        {"group outgoing unanswered", summary(true, true, false, O::ended), "Started a group call",
         "No answer", "ไม่มีผู้รับสาย"},
        {"group incoming unanswered", summary(true, false, false, O::ended), "Started a group call",
         "Missed", "ไม่ได้รับสาย"},
        {"answer unknown", summary(false, false, std::nullopt, std::nullopt), "Incoming call",
         std::nullopt, std::nullopt},
        {"video outgoing", summary(false, true, false, O::noAnswer, false, std::nullopt, true),
         "Outgoing video call", "No answer", "ไม่มีผู้รับสาย"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inLanguage(Language::english, [&] { return callTileTitle(c.summary); }), c.title);
        EXPECT_EQ(inLanguage(Language::english, [&] { return callTileStatus(c.summary); }),
                  c.status);
        EXPECT_EQ(inLanguage(Language::thai, [&] { return callTileStatus(c.summary); }),
                  c.thaiStatus);
    }
}

} // namespace
} // namespace zv
