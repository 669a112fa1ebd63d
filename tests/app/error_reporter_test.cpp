#include "api/logger.h"
#include "app/error_reporter.h"
#include "company/http/company_server_only_exception.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// Presses "Copy details", then "Close", on every dialog it is shown.
class PressingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return mounted; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &) override { co_return; }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        labels.append(QStringList{dialog.cancelLabel(), dialog.okLabel()});
        dialog.accept();
        stayedOpen = !dialog.isClosed();
        dialog.cancel();
        co_return;
    }
    bool mounted = true;
    QStringList titles;
    QList<QStringList> labels;
    bool stayedOpen = false;
};

TEST(ErrorReporterTest, ReportsUnexpectedErrorsOnly) {
    const testing::LanguageScope language(Language::english);
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool reported;
    };
    const Case cases[] = {
        {"connection error", std::make_exception_ptr(HttpException("refused")), false},
        {"foreign server",
         std::make_exception_ptr(CompanyServerOnlyException("no", QUrl("https://x.example"))),
         false},
        {"timeout", std::make_exception_ptr(HttpTimeoutException("slow")), true},
        {"anything else", std::make_exception_ptr(Exception("broken tile")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Logger::instance().initAppLogging();
        Logger::instance().entries.clear();
        PressingDialogHost host;
        ErrorReporter reporter(host, QStringLiteral("Chat page failed"));
        await(reporter.onError(c.error, QStringLiteral("#0 build")));
        EXPECT_EQ(host.titles.size(), c.reported ? 1 : 0);
        EXPECT_EQ(Logger::instance().entries.size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(Logger::instance().entries.first().message,
                      QStringLiteral("Chat page failed"));
            EXPECT_EQ(host.titles.first(), QStringLiteral("Something went wrong"));
            EXPECT_EQ(host.labels.first(), (QStringList{"Close", "Copy details"}));
            EXPECT_TRUE(host.stayedOpen);
            const QString copied = QGuiApplication::clipboard()->text();
            EXPECT_TRUE(copied.startsWith(QStringLiteral("ZaviVari: ")));
            EXPECT_TRUE(copied.endsWith(QStringLiteral("\nPlatform: windows\n") +
                                        exceptionText(c.error) + QStringLiteral("\n#0 build")));
        }
    }
}

TEST(ErrorReporterTest, AGonePageOnlyLogs) {
    const testing::LanguageScope language(Language::thai);
    Logger::instance().initAppLogging();
    Logger::instance().entries.clear();
    PressingDialogHost host;
    host.mounted = false;
    ErrorReporter reporter(host, QStringLiteral("Audio player failed"));
    await(reporter.onError(std::make_exception_ptr(Exception("no codec"))));
    EXPECT_TRUE(host.titles.isEmpty());
    EXPECT_EQ(Logger::instance().entries.size(), 1);
}

} // namespace
} // namespace zv
