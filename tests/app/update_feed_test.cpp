#include "api/format_exception.h"
#include "app/update_feed.h"
#include "company_profile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

const QUrl feedUrl(QStringLiteral("https://chat.zavivari.example/app/version.json"));
const QString digest = QString(64, QLatin1Char('a'));

QJsonObject windowsEntry() {
    return QJsonObject{{QStringLiteral("url"),
                        QStringLiteral("https://chat.zavivari.example/app/ZaviVari-Setup.exe")},
                       {QStringLiteral("sha256"), digest},
                       {QStringLiteral("size"), 1024}};
}

QJsonObject validFeed() {
    return QJsonObject{
        {QStringLiteral("version"), QStringLiteral("1.5")},
        {QStringLiteral("build"), 130},
        {QStringLiteral("min_build"), 100},
        {QStringLiteral("notes"), QJsonObject{{QStringLiteral("en"), QStringLiteral("Fixes")}}},
        {QStringLiteral("windows"), windowsEntry()}};
}

QByteArray textOf(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString parseError(const QByteArray &text) {
    try {
        parseUpdateFeed(text, feedUrl);
    } catch (const FormatException &e) {
        return e.message();
    }
    return QStringLiteral("<parsed>");
}

TEST(UpdateFeed, RejectsFeedsWithTheTextOfTheirFirstFault) {
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
        QString expected;
    };
    const auto setWindows = [](const char *key, QJsonValue value) {
        return [key, value](QJsonObject &feed) {
            QJsonObject entry = windowsEntry();
            entry.insert(QString::fromLatin1(key), value);
            feed.insert(QStringLiteral("windows"), entry);
        };
    };
    const Case cases[] = {
        {"min_build above build",
         [](QJsonObject &feed) { feed.insert(QStringLiteral("min_build"), 131); },
         QStringLiteral("Invalid update feed metadata")},
        {"blank version",
         [](QJsonObject &feed) { feed.insert(QStringLiteral("version"), QStringLiteral("  ")); },
         QStringLiteral("Invalid update feed metadata")},
        {"fractional build", [](QJsonObject &feed) { feed.insert(QStringLiteral("build"), 1.5); },
         QStringLiteral("Invalid update feed metadata")},
        {"negative build", [](QJsonObject &feed) { feed.insert(QStringLiteral("build"), -1); },
         QStringLiteral("Invalid update feed metadata")},
        {"notes missing", [](QJsonObject &feed) { feed.remove(QStringLiteral("notes")); },
         QStringLiteral("Invalid update feed metadata")},
        {"a note that is no text",
         [](QJsonObject &feed) {
             feed.insert(QStringLiteral("notes"), QJsonObject{{QStringLiteral("en"), 3}});
         },
         QStringLiteral("Invalid update feed metadata")},
        {"windows null",
         [](QJsonObject &feed) { feed.insert(QStringLiteral("windows"), QJsonValue::Null); },
         QStringLiteral("Invalid windows download")},
        {"windows without url",
         [](QJsonObject &feed) { feed.insert(QStringLiteral("windows"), QJsonObject{}); },
         QStringLiteral("Invalid windows download")},
        {"another host",
         setWindows("url", QStringLiteral("https://elsewhere.example/app/ZaviVari-Setup.exe")),
         QStringLiteral("Invalid windows download URL")},
        {"another port",
         setWindows("url", QStringLiteral("https://chat.zavivari.example:8443/app/Setup.exe")),
         QStringLiteral("Invalid windows download URL")},
        {"plain http",
         setWindows("url", QStringLiteral("http://chat.zavivari.example/app/Setup.exe")),
         QStringLiteral("Invalid windows download URL")},
        {"user information",
         setWindows("url", QStringLiteral("https://me:secret@chat.zavivari.example/app/Setup.exe")),
         QStringLiteral("Invalid windows download URL")},
        {"63-digit sha256", setWindows("sha256", QString(63, QLatin1Char('a'))),
         QStringLiteral("Invalid windows download integrity")},
        {"sha256 with a non-hex digit",
         setWindows("sha256", QString(QString(63, QLatin1Char('a')) + QLatin1Char('g'))),
         QStringLiteral("Invalid windows download integrity")},
        {"size 0", setWindows("size", 0), QStringLiteral("Invalid windows download integrity")},
        {"fractional size", setWindows("size", 10.5),
         QStringLiteral("Invalid windows download integrity")},
        {"android before windows",
         [](QJsonObject &feed) {
             feed.insert(QStringLiteral("android"), 1);
             feed.insert(QStringLiteral("windows"), QJsonValue::Null);
         },
         QStringLiteral("Invalid android download")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject feed = validFeed();
        c.change(feed);
        EXPECT_EQ(parseError(textOf(feed)), c.expected);
    }
    EXPECT_EQ(parseError("[1, 2]"), QStringLiteral("Update feed must be an object"));
    EXPECT_EQ(parseError("not json"), QStringLiteral("Update feed must be an object"));
}

TEST(UpdateFeed, ReadsAValidFeedWithOptionalIntegrityLeftOut) {
    QJsonObject feed = validFeed();
    QJsonObject entry = windowsEntry();
    entry.insert(QStringLiteral("size"), QJsonValue::Null);
    feed.insert(QStringLiteral("windows"), entry);
    feed.insert(QStringLiteral("unknown"), QStringLiteral("ignored"));
    const UpdateFeed parsed = parseUpdateFeed(textOf(feed), feedUrl);
    EXPECT_EQ(parsed.version, QStringLiteral("1.5"));
    EXPECT_EQ(parsed.build, 130);
    EXPECT_EQ(parsed.minBuild, 100);
    EXPECT_EQ(parsed.feedUrl, feedUrl);
    ASSERT_TRUE(parsed.hasDownloadFor(UpdatePlatform::windows));
    const UpdateDownload download = *downloadFor(parsed, UpdatePlatform::windows);
    EXPECT_EQ(download.sha256, digest);
    EXPECT_FALSE(download.size.has_value());
    EXPECT_FALSE(parsed.hasDownloadFor(UpdatePlatform::macos));
}

TEST(UpdateFeed, ADownloadWithoutDigestIsNoDownload) {
    QJsonObject feed = validFeed();
    QJsonObject entry = windowsEntry();
    entry.remove(QStringLiteral("sha256"));
    feed.insert(QStringLiteral("windows"), entry);
    const UpdateFeed parsed = parseUpdateFeed(textOf(feed), feedUrl);
    EXPECT_FALSE(parsed.hasDownloadFor(UpdatePlatform::windows));
    EXPECT_FALSE(downloadFor(parsed, UpdatePlatform::windows).has_value());
}

TEST(UpdateFeed, NotesFallBackToEnglish) {
    UpdateFeed feed;
    feed.notes = {{QStringLiteral("en"), QStringLiteral("Fixes")},
                  {QStringLiteral("th"), QStringLiteral("แก้ไข")},
                  {QStringLiteral("de"), QStringLiteral("  ")}};
    EXPECT_EQ(feed.notesFor(QStringLiteral("th")), QStringLiteral("แก้ไข"));
    EXPECT_EQ(feed.notesFor(QStringLiteral("de")), QStringLiteral("Fixes"));
    EXPECT_EQ(feed.notesFor(QStringLiteral("fr")), QStringLiteral("Fixes"));
    feed.notes.remove(QStringLiteral("en"));
    EXPECT_EQ(feed.notesFor(QStringLiteral("fr")), QString());
}

TEST(UpdateFeed, ComparesVersionsPartByPart) {
    struct Case {
        const char *a;
        const char *b;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},  {"1.9", "1.10", false}, {"1.0", "1.0.0", false},
        {"1.0.1", "1.0", true}, {"2a", "1", false},     {"2", "1a", false},
        {" 2.0 ", "1.9", true}, {"1.5", "1.5", false},  {"1..2", "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " against " + c.b);
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.newer);
    }
}

TEST(UpdateFeed, AChecksIsDueAfterSixHours) {
    const qint64 now = 1'700'000'000'000;
    const qint64 hour = 60 * 60 * 1000;
    EXPECT_TRUE(isCheckDue(std::nullopt, now));
    EXPECT_FALSE(isCheckDue(now - 5 * hour, now));
    EXPECT_TRUE(isCheckDue(now - 6 * hour, now));
    EXPECT_FALSE(isCheckDue(now + hour, now));
}

TEST(UpdateFeed, DecidesFromBuildsDownloadAndSnooze) {
    const qint64 now = 1'700'000'000'000;
    const qint64 day = updateSnoozeMs;
    struct Case {
        const char *name;
        qint64 minBuild;
        bool windows;
        UpdateSnooze snooze;
        bool ignoreSnooze;
        qint64 feedBuild;
        UpdateDecision expected;
    };
    const Case cases[] = {
        {"newer build", 100, true, {}, false, 130, UpdateDecision::optional},
        {"below min_build", 125, true, {}, false, 130, UpdateDecision::required},
        {"no windows download", 125, false, {}, false, 130, UpdateDecision::none},
        {"same build", 100, true, {}, false, 120, UpdateDecision::none},
        {"put off", 100, true, {130, now + day}, false, 130, UpdateDecision::none},
        {"put off, manual", 100, true, {130, now + day}, true, 130, UpdateDecision::optional},
        {"put off another build",
         100,
         true,
         {130, now + day},
         false,
         131,
         UpdateDecision::optional},
        {"snooze over", 100, true, {130, now}, false, 130, UpdateDecision::optional},
        {"put off but required", 125, true, {130, now + day}, false, 130, UpdateDecision::required},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFeed feed;
        feed.version = QStringLiteral("1.5");
        feed.build = c.feedBuild;
        feed.minBuild = c.minBuild;
        if (c.windows) {
            feed.downloads.insert(UpdatePlatform::windows, UpdateDownload{});
        }
        EXPECT_EQ(decideUpdate(120, feed, UpdatePlatform::windows, now, c.snooze, c.ignoreSnooze),
                  c.expected);
    }
    UpdateFeed feed;
    feed.build = 130;
    feed.downloads.insert(UpdatePlatform::windows, UpdateDownload{});
    EXPECT_EQ(decideUpdate(120, feed, std::nullopt, now, {}, false), UpdateDecision::none);
}

TEST(UpdateFeed, TrustsDownloadsOnlyOnTheFeedsOwnServer) {
    struct Case {
        const char *url;
        bool trusted;
    };
    const Case cases[] = {
        {"https://chat.zavivari.example/files/a.exe", true},
        {"https://CHAT.zavivari.example/files/a.exe", true},
        {"https://chat.zavivari.example:443/files/a.exe", true},
        {"https://chat.zavivari.example:444/files/a.exe", false},
        {"http://chat.zavivari.example/files/a.exe", false},
        {"https://user@chat.zavivari.example/files/a.exe", false},
        {"https://chat.zavivari.example.evil/files/a.exe", false},
        {"ftp://chat.zavivari.example/files/a.exe", false},
        {"https:///files/a.exe", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isTrustedDownloadUrl(QUrl(QString::fromLatin1(c.url)), feedUrl), c.trusted);
    }
    // A development build's local feed server speaks plain HTTP, and so may its downloads on
    // the same host and port; a release build trusts none of it.
    const QUrl localFeed(QStringLiteral("http://127.0.0.1:8009/app/version.json"));
    EXPECT_EQ(isTrustedDownloadUrl(QUrl(QStringLiteral("http://127.0.0.1:8009/a.exe")), localFeed),
              profile::allowLoopback);
    EXPECT_FALSE(
        isTrustedDownloadUrl(QUrl(QStringLiteral("http://127.0.0.1:8010/a.exe")), localFeed));
    EXPECT_FALSE(
        isTrustedDownloadUrl(QUrl(QStringLiteral("http://localhost:8009/a.exe")), localFeed));
    EXPECT_FALSE(isTrustedDownloadUrl(QUrl(QStringLiteral("http://127.0.0.1:8009/a.exe")),
                                      QUrl(QStringLiteral("https://127.0.0.1:8009/feed.json"))));
}

} // namespace
} // namespace zv
