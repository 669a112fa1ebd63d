/*
 * Drives UrlLauncher and the host name encoder against expected results, with no browser or dialog
 * involved. A recording host stands in for the page: the launcher calls it to ask, open or refuse,
 * and each call lands in a list that the test compares after awaiting launch. The answer and the
 * mounted flag are set on the host before the launch, since the launcher reads them while it runs.
 */
#include "app/url_launcher.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// Plays the page for the launcher. A question is recorded before it is answered, so a refused or
// dismissed one still counts.
class RecordingHost : public UrlLauncherHost {
public:
    void showMessage(const QString &text) override { messages.append(text); }
    QCoro::Task<std::optional<OkCancelResult>>
    askOkCancel(QString title, QString message, QString okLabel, QString cancelLabel) override {
        questions.append(QStringList{title, message, okLabel, cancelLabel});
        co_return answer;
    }
    bool isMounted() const override { return mounted; }
    void openExternally(const QString &address) override { opened.append(address); }

    QStringList messages;
    QList<QStringList> questions;
    QStringList opened;
    // An empty optional stands for a dialog dismissed without a choice, as opposed to an explicit
    // cancel.
    std::optional<OkCancelResult> answer = OkCancelResult::ok;
    bool mounted = true;
};

TEST(UrlLauncherTest, OpensAsksOrRefusesByTheLink) {
    const testing::LanguageScope language(Language::english);
    struct Case {
        const char *name;
        QString link;
        std::optional<QString> shownName;
        std::optional<OkCancelResult> answer;
        int questions;
        QStringList opened;
        QStringList messages;
    };
    const Case cases[] = {
        {"plain https",
         "https://example.com/a?b=c",
         std::nullopt,
         OkCancelResult::ok,
         0,
         {"https://example.com/a?b=c"},
         {}},
        {"shown name equal to the link",
         "https://example.com",
         QStringLiteral("https://example.com"),
         OkCancelResult::ok,
         0,
         {"https://example.com"},
         {}},
        {"other shown name, confirmed",
         "https://example.com",
         QStringLiteral("bank"),
         OkCancelResult::ok,
         1,
         {"https://example.com"},
         {}},
        {"other shown name, refused",
         "https://example.com",
         QStringLiteral("bank"),
         OkCancelResult::cancel,
         1,
         {},
         {}},
        {"other shown name, dismissed",
         "https://example.com",
         QStringLiteral("bank"),
         std::nullopt,
         1,
         {},
         {}},
        {"mailto",
         "mailto:a@example.com",
         std::nullopt,
         OkCancelResult::cancel,
         0,
         {"mailto:a@example.com"},
         {}},
        {"ftp asks",
         "ftp://example.com/f",
         std::nullopt,
         OkCancelResult::ok,
         1,
         {"ftp://example.com/f"},
         {}},
        {"non-ascii host",
         "https://bücher.example/x",
         std::nullopt,
         OkCancelResult::ok,
         0,
         {"https://xn--bcher-kva.example/x"},
         {}},
        {"no scheme",
         "example.com",
         std::nullopt,
         OkCancelResult::ok,
         0,
         {},
         {"Can't open the URI example.com"}},
        {"file scheme",
         "file:///etc/passwd",
         std::nullopt,
         OkCancelResult::ok,
         0,
         {},
         {"Can't open the URI file:///etc/passwd"}},
        {"empty host",
         "https:///path",
         std::nullopt,
         OkCancelResult::ok,
         0,
         {},
         {"Can't open the URI https:///path"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case keeps the recorded lists from running into the next one.
        RecordingHost host;
        host.answer = c.answer;
        UrlLauncher launcher(host);
        await(launcher.launch(c.link, c.shownName));
        EXPECT_EQ(host.questions.size(), c.questions);
        EXPECT_EQ(host.opened, c.opened);
        EXPECT_EQ(host.messages, c.messages);
        for (const QStringList &question : host.questions) {
            EXPECT_EQ(question, (QStringList{"Open link in browser", c.link, "Open", "Cancel"}));
        }
    }
}

// An ftp link would lead to a question, as the table above shows, but on an unmounted host the
// launch ends without asking or opening, even though the prepared answer is ok.
TEST(UrlLauncherTest, AnUnshownPageOpensNoQuestion) {
    const testing::LanguageScope language(Language::thai);
    RecordingHost host;
    host.mounted = false;
    UrlLauncher launcher(host);
    await(launcher.launch(QStringLiteral("ftp://example.com")));
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_TRUE(host.opened.isEmpty());
}

TEST(PunycodeTest, EncodesLabelsAsRfc3492) {
    // For "bücher" the ASCII letters "bcher" come first, then a hyphen and the encoded position
    // and value of "ü". Pure ASCII and empty labels come back without a prefix. The last label is
    // percent-decoded before it is encoded, and its capital M survives.
    const std::pair<const char *, const char *> cases[] = {
        {"bücher", "xn--bcher-kva"},
        {"example", "example"},
        {"", ""},
        {"ไทย", "xn--o3cw4h"},
        {"münchen", "xn--mnchen-3ya"},
        {"M%C3%BCnchen", "xn--Mnchen-3ya"},
    };
    for (const auto &[label, ascii] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(hostLabelToAscii(QString::fromUtf8(label)), QString::fromLatin1(ascii));
    }
}

} // namespace
} // namespace zv
