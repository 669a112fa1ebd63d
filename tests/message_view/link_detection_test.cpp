#include "api/matrix_permalink.h"
#include "message_view/link_detection.h"
#include "support/event_json.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

Event message(const QJsonObject &content, const QString &type = QStringLiteral("m.room.message")) {
    return Event::fromJson(
        testing::roomEventJson(type, "$e", "@bob:localhost", 1'700'000'000'000, content), nullptr);
}

using testing::textContent;

QJsonObject html(const QString &body, const QString &formatted) {
    QJsonObject content = testing::textContent(body);
    content.insert("format", "org.matrix.custom.html");
    content.insert("formatted_body", formatted);
    return content;
}

TEST(LinkDetectionTest, TheFirstLinkOfRunningTextLosesTrailingPunctuation) {
    struct Case {
        QString text;
        QString link;
    };
    const QList<Case> cases{
        {"see (https://example.com/a).", "https://example.com/a"},
        {"https://en.example.org/wiki/Thing_(x)", "https://en.example.org/wiki/Thing_(x)"},
        {"wow https://example.com/!?…", "https://example.com/"},
        {"[https://example.com/b]", "https://example.com/b"},
        {"no link here", ""},
        {"ftp://example.com", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QUrl> found = firstWebLinkInText(c.text);
        EXPECT_EQ(found ? found->toString() : QString(), c.link);
    }
}

TEST(LinkDetectionTest, ChoosesThePreviewedLinkOfAMessage) {
    const QString own = QStringLiteral("matrix.company.example");
    const QString permalink = matrixPermalinkPrefix() + QStringLiteral("@bob:localhost");
    struct Case {
        const char *name;
        Event event;
        bool enlarged;
        QString link;
    };
    const QList<Case> cases{
        {"plain", message(textContent("go https://example.com/x")), false, "https://example.com/x"},
        {"notice", message(textContent("https://example.com/n", "m.notice")), false,
         "https://example.com/n"},
        {"enlarged", message(textContent("https://example.com/x")), true, ""},
        {"image caption", message(textContent("https://example.com/x", "m.image")), false, ""},
        {"permalink only", message(textContent(permalink)), false, ""},
        {"permalink first", message(textContent(permalink + " https://example.com/x")), false, ""},
        {"own homeserver", message(textContent("https://" + own + "/x")), false, ""},
        {"link in quoted reply",
         message(html("a", "<mx-reply><a href=\"https://example.com/q\">q</a></mx-reply>answer")),
         false, ""},
        {"mail link", message(html("a", "<a href=\"mailto:a@b.c\">https://example.com</a>")), false,
         ""},
        {"html link", message(html("a", "<p>x <a href=\"https://example.com/h\">here</a></p>")),
         false, "https://example.com/h"},
        {"emoji only with http in an attribute",
         message(html("👍", "<img data-mx-emote src=\"mxc://localhost/e\" alt=\"http\">👍")), false,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> found = computeLinkPreviewUrl(c.event, c.enlarged, true, own);
        EXPECT_EQ(found ? found->toString() : QString(), c.link);
    }
}

TEST(LinkDetectionTest, KeepsTheNewest512Answers) {
    LinkPreviewUrlCache cache;
    for (int i = 0; i < 513; ++i) {
        Event event = message(textContent(QStringLiteral("https://example.com/%1").arg(i)));
        event.eventId = QStringLiteral("$%1").arg(i);
        cache.linkPreviewUrlFor(event, false, true, QStringLiteral("own"));
    }
    EXPECT_EQ(cache.size(), 512);
    EXPECT_EQ(cache.computations(), 513);
    Event newest = message(textContent(QStringLiteral("https://example.com/512")));
    newest.eventId = QStringLiteral("$512");
    cache.linkPreviewUrlFor(newest, false, true, QStringLiteral("own"));
    EXPECT_EQ(cache.computations(), 513);
    Event oldest = message(textContent(QStringLiteral("https://example.com/0")));
    oldest.eventId = QStringLiteral("$0");
    cache.linkPreviewUrlFor(oldest, false, true, QStringLiteral("own"));
    EXPECT_EQ(cache.computations(), 514);
}

TEST(LinkDetectionTest, FindsWebAndMailAddressesInText) {
    const QList<DetectedLink> links = detectLinks("mail a.b@example.com or www.example.org, ok");
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].target, "mailto:a.b@example.com");
    EXPECT_EQ(links[1].target.contains("www.example.org"), true);
}

TEST(LinkDetectionTest, PunctuationAfterAPrefixIsNoAddress) {
    struct Case {
        const char *text;
        QStringList targets;
    };
    const QList<Case> cases{
        {"see www.. later", {}},
        {"www...", {}},
        {"http://. and https://,", {}},
        {"www.example.org..", {"https://www.example.org"}},
        {"go to http://[::1]:8080/x.", {"http://[::1]:8080/x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList targets;
        for (const DetectedLink &link : detectLinks(QString::fromUtf8(c.text))) {
            targets.append(link.target);
        }
        EXPECT_EQ(targets, c.targets);
    }
}

TEST(LinkDetectionTest, FindsTheLinkOfDeeplyNestedHtml) {
    // Deeper than the call stack of a recursive walk lasts under the address sanitizer.
    const QString nested = QStringLiteral("<span>").repeated(20000) +
                           QStringLiteral("see https://example.com/deep now");
    const std::optional<QUrl> found =
        findFirstWebLink(QStringLiteral("x"), nested, QStringLiteral("matrix.company.example"));
    EXPECT_EQ(found ? found->toString() : QString(), "https://example.com/deep");
}

} // namespace
} // namespace zv
