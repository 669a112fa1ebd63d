#include "api/logger.h"
#include "app/app_presence.h"
#include "app/macos_update.h"
#include "app/startup_services.h"
#include "app/update_installer.h"
#include "app/update_test_launchers.h"
#include "support/coro.h"
#include "support/fake_company_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeCompanyServer;
using testing::processEventsUntil;
using testing::RecordingCommandRunner;
using testing::RecordingLauncher;
using testing::ScriptedResponse;
using testing::StartedProcess;

class RecordingRunnerChannel : public RunnerChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant) override {
        calls.append(method);
        co_return QVariant();
    }
    QStringList calls;
};

QString sha256Of(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool loggedFailure(const QString &error) {
    for (const LogEvent &entry : Logger::instance().entries) {
        if (entry.message == QLatin1String("Unable to install company update") && entry.error &&
            entry.error->contains(error)) {
            return true;
        }
    }
    return false;
}

// The installer against the fake company server, with every process start recorded.
class UpdateInstallerTest : public ::testing::Test {
protected:
    UpdateInstallerTest() {
        Logger::instance().entries.clear();
        installer = makeInstaller(UpdateInstallMode::windowsInstaller);
        body = QByteArray(300 * 1024, 'z');
        for (int i = 0; i < body.size(); i += 7) {
            body[i] = char(i % 251);
        }
        fileUrl = company.publishUpdateFile(QStringLiteral("ZaviVari-Setup.exe"), body);
    }

    std::unique_ptr<UpdateInstaller> makeInstaller(UpdateInstallMode mode) {
        UpdateInstaller::Environment environment;
        environment.launcher = launcher;
        environment.commands = commands;
        environment.mode = mode;
        environment.temporaryRoot = temporary.path();
        environment.executablePath = executablePath;
        environment.processId = 4242;
        environment.quit = [this] {
            return quitApp(presence, *clock, [this](int code) { exitCodes.append(code); });
        };
        auto made = std::make_unique<UpdateInstaller>(std::move(environment));
        QObject::connect(made.get(), &UpdateInstaller::stateChanged, made.get(),
                         [this, raw = made.get()] { states.append(raw->state()); });
        return made;
    }

    UpdateDownload download(QUrl url) const {
        return UpdateDownload{std::move(url), sha256Of(body), body.size()};
    }
    void install(const UpdateDownload &what, UpdatePlatform platform = UpdatePlatform::windows) {
        await(installer->install(what, company.updateFeedUrl(), platform));
    }
    // A chain of redirects on the company server that ends at the file.
    QUrl redirectChain(int hops) {
        for (int hop = hops; hop >= 1; --hop) {
            const QString path = QStringLiteral("/hop/") + QString::number(hop);
            const QByteArray next =
                hop == hops ? fileUrl.path().toUtf8() : "/hop/" + QByteArray::number(hop + 1);
            company.server().route("GET", path, [next](const testing::RecordedRequest &) {
                return ScriptedResponse::redirect(302, next);
            });
        }
        QUrl first = company.server().baseUrl();
        first.setPath(QStringLiteral("/hop/1"));
        return first;
    }
    int leftoverDownloads() const {
        return int(QDir(temporary.path())
                       .entryList({QStringLiteral("zavivari-update-*")}, QDir::Dirs)
                       .size());
    }

    QTemporaryDir temporary;
    QString executablePath;
    FakeCompanyServer company;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<RecordingCommandRunner> commands = std::make_shared<RecordingCommandRunner>();
    RecordingRunnerChannel runner;
    AppPresence presence{&runner};
    std::shared_ptr<Clock> clock = Clock::system();
    QList<int> exitCodes;
    QList<UpdateInstallState> states;
    std::unique_ptr<UpdateInstaller> installer;
    QByteArray body;
    QUrl fileUrl;
};

TEST_F(UpdateInstallerTest, StartsTheWindowsInstallerSilentlyAndQuits) {
    install(download(fileUrl));
    ASSERT_EQ(launcher->started.size(), 1);
    EXPECT_TRUE(launcher->started[0].program.endsWith(QStringLiteral("/ZaviVari-Setup.exe")));
    EXPECT_TRUE(QFile::exists(launcher->started[0].program));
    const QStringList expected = {
        QStringLiteral("/VERYSILENT"),          QStringLiteral("/SUPPRESSMSGBOXES"),
        QStringLiteral("/NORESTART"),           QStringLiteral("/CLOSEAPPLICATIONS"),
        QStringLiteral("/RESTARTAPPLICATIONS"), QStringLiteral("/SP-"),
        QStringLiteral("/RELAUNCH=1")};
    EXPECT_EQ(launcher->started[0].arguments, expected);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Restarting);
    EXPECT_EQ(runner.calls, QStringList{QStringLiteral("prepareExit")});
    EXPECT_EQ(exitCodes, QList<int>{0});
    const testing::RecordedRequest request = company.server().lastRequest();
    EXPECT_EQ(request.headers.value("accept-encoding"), QByteArray("identity"));
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first().phase, UpdateInstallPhase::Downloading);
    int last = 0;
    for (const UpdateInstallState &state : states) {
        if (state.phase == UpdateInstallPhase::Downloading) {
            EXPECT_GE(state.progress, last);
            last = state.progress;
        }
    }
    EXPECT_EQ(last, 100);
}

TEST_F(UpdateInstallerTest, DownloadTable) {
    struct Case {
        const char *name;
        std::function<UpdateDownload()> prepare;
        int phase;
        QString loggedError;
    };
    const Case cases[] = {
        {"five redirects on the feed's host",
         [&] { return download(redirectChain(5)); },
         UpdateInstallPhase::Restarting,
         {}},
        {"a sixth redirect", [&] { return download(redirectChain(6)); }, UpdateInstallPhase::Failed,
         QStringLiteral("Invalid update redirect")},
        {"a redirect without location",
         [&] {
             company.server().route(
                 "GET", QStringLiteral("/nowhere"),
                 [](const testing::RecordedRequest &) { return ScriptedResponse::empty(302); });
             QUrl url = fileUrl;
             url.setPath(QStringLiteral("/nowhere"));
             return download(url);
         },
         UpdateInstallPhase::Failed, QStringLiteral("Invalid update redirect")},
        {"206",
         [&] {
             company.server().enqueue("GET", fileUrl.path(),
                                      ScriptedResponse::raw(body.left(10), "application/x", 206));
             return download(fileUrl);
         },
         UpdateInstallPhase::Failed, QStringLiteral("Update download HTTP 206")},
        {"304",
         [&] {
             company.server().enqueue("GET", fileUrl.path(), ScriptedResponse::empty(304));
             return download(fileUrl);
         },
         UpdateInstallPhase::Failed, QStringLiteral("Update download HTTP 304")},
        {"one byte over the size",
         [&] {
             UpdateDownload d = download(fileUrl);
             d.size = body.size() - 1;
             return d;
         },
         UpdateInstallPhase::VerifyFailed,
         {}},
        {"a wrong digest",
         [&] {
             UpdateDownload d = download(fileUrl);
             d.sha256 = QString(64, QLatin1Char('0'));
             return d;
         },
         UpdateInstallPhase::VerifyFailed,
         {}},
        {"the digest in capitals",
         [&] {
             UpdateDownload d = download(fileUrl);
             d.sha256 = d.sha256->toUpper();
             return d;
         },
         UpdateInstallPhase::Restarting,
         {}},
        {"no digest",
         [&] {
             UpdateDownload d = download(fileUrl);
             d.sha256.reset();
             return d;
         },
         UpdateInstallPhase::VerifyFailed,
         {}},
        {"an address off the feed's server",
         [&] { return download(QUrl(QStringLiteral("https://elsewhere.example/a.exe"))); },
         UpdateInstallPhase::Failed, QStringLiteral("Untrusted update download URL")},
        {"a name that climbs out with a backslash",
         [&] {
             company.publishUpdateFile(QStringLiteral("..\\..\\evil.exe"), body);
             QUrl url = fileUrl;
             url.setPath(QStringLiteral("/app/files/..%5C..%5Cevil.exe"), QUrl::TolerantMode);
             return download(url);
         },
         UpdateInstallPhase::Failed, QStringLiteral("Missing update filename")},
        {"a name with a drive colon",
         [&] {
             company.publishUpdateFile(QStringLiteral("C:evil.exe"), body);
             QUrl url = fileUrl;
             url.setPath(QStringLiteral("/app/files/C%3Aevil.exe"), QUrl::TolerantMode);
             return download(url);
         },
         UpdateInstallPhase::Failed, QStringLiteral("Missing update filename")},
        {"a name with a control character",
         [&] {
             company.publishUpdateFile(QStringLiteral("evil\n.exe"), body);
             QUrl url = fileUrl;
             url.setPath(QStringLiteral("/app/files/evil%0A.exe"), QUrl::TolerantMode);
             return download(url);
         },
         UpdateInstallPhase::Failed, QStringLiteral("Missing update filename")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Logger::instance().entries.clear();
        launcher->started.clear();
        installer = makeInstaller(UpdateInstallMode::windowsInstaller);
        const int downloadsBefore = leftoverDownloads();
        install(c.prepare());
        EXPECT_EQ(installer->phase(), c.phase);
        EXPECT_EQ(installer->progress(), 0);
        if (!c.loggedError.isEmpty()) {
            EXPECT_TRUE(loggedFailure(c.loggedError));
        }
        if (c.phase != UpdateInstallPhase::Restarting) {
            EXPECT_TRUE(launcher->started.isEmpty());
            EXPECT_EQ(leftoverDownloads(), downloadsBefore);
        }
    }
}

TEST_F(UpdateInstallerTest, ARedirectToAnotherHostIsRefusedBeforeAnyRequestGoesThere) {
    QUrl elsewhere = company.server().baseUrl();
    elsewhere.setHost(QStringLiteral("localhost"));
    elsewhere.setPath(QStringLiteral("/elsewhere/ZaviVari-Setup.exe"));
    company.server().enqueue("GET", QStringLiteral("/hop/away"),
                             ScriptedResponse::redirect(302, elsewhere.toEncoded()));
    QUrl first = fileUrl;
    first.setPath(QStringLiteral("/hop/away"));
    install(download(first));
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Failed);
    EXPECT_TRUE(loggedFailure(QStringLiteral("Untrusted update redirect")));
    EXPECT_EQ(company.server().requestCount(QStringLiteral("/elsewhere")), 0);
}

TEST_F(UpdateInstallerTest, AFailedVerificationDeletesTheFileAndItsFolder) {
    UpdateDownload wrong = download(fileUrl);
    wrong.sha256 = QString(64, QLatin1Char('0'));
    install(wrong);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::VerifyFailed);
    EXPECT_EQ(leftoverDownloads(), 0);
    EXPECT_FALSE(installer->keptFile().has_value());
    EXPECT_TRUE(
        QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(UpdateInstallerTest, ASecondStartWhileDownloadingDoesNothing) {
    testing::Responder held;
    company.server().routeDeferred("GET", fileUrl.path(),
                                   [&held](const testing::RecordedRequest &,
                                           testing::Responder responder) { held = responder; });
    QCoro::Task<void> first =
        installer->install(download(fileUrl), company.updateFeedUrl(), UpdatePlatform::windows);
    ASSERT_TRUE(processEventsUntil([&] { return held.connected(); }));
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Downloading);
    install(download(fileUrl));
    EXPECT_EQ(company.server().requestCount(fileUrl.path()), 1);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Downloading);
    held.respond(ScriptedResponse::raw(body, "application/octet-stream"));
    await(std::move(first));
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Restarting);
    EXPECT_EQ(launcher->started.size(), 1);
}

// Answers every request with a body of unknown length: no Content-Length, the end of the
// body is the end of the connection.
class LengthlessServer : public QTcpServer {
public:
    explicit LengthlessServer(QByteArray body)
        : body_(std::move(body)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (request_.contains("\r\n\r\n")) {
                        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body_);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(serverPort()) + path);
    }

private:
    QByteArray body_;
    QByteArray request_;
};

TEST_F(UpdateInstallerTest, WithoutLengthOrSizeTheProgressStaysAtZero) {
    LengthlessServer server(body);
    UpdateDownload unsized = download(server.url(QStringLiteral("/ZaviVari-Setup.exe")));
    unsized.size.reset();
    await(installer->install(unsized, server.url(QStringLiteral("/app/version.json")),
                             UpdatePlatform::windows));
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Restarting);
    for (const UpdateInstallState &state : states) {
        EXPECT_EQ(state.progress, 0);
    }
}

// Accepts every connection and never says a word: a secure connection to it never gets past
// its handshake.
class SilentServer : public QTcpServer {
public:
    SilentServer() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                accepted_.append(socket);
            }
        });
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(serverPort()) + path);
    }
    int accepted() const { return int(accepted_.size()); }

private:
    QList<QTcpSocket *> accepted_;
};

TEST_F(UpdateInstallerTest, AConnectionThatNeverCompletesFailsAfterTheConnectionLimit) {
    EXPECT_EQ(UpdateInstaller::connectionTimeout, std::chrono::seconds(20));
    EXPECT_LT(UpdateInstaller::connectionTimeout, UpdateInstaller::responseTimeout);
    UpdateInstaller::Environment environment;
    environment.launcher = launcher;
    environment.commands = commands;
    environment.mode = UpdateInstallMode::windowsInstaller;
    environment.temporaryRoot = temporary.path();
    // Far below the wait for the answer, which would otherwise end the attempt.
    environment.connectionTimeout = std::chrono::milliseconds(300);
    UpdateInstaller limited(std::move(environment));
    SilentServer server;
    QCoro::Task<void> attempt =
        limited.install(download(server.url(QStringLiteral("/ZaviVari-Setup.exe"))),
                        server.url(QStringLiteral("/app/version.json")), UpdatePlatform::windows);
    ASSERT_TRUE(processEventsUntil([&] { return server.accepted() > 0; }));
    EXPECT_EQ(limited.phase(), UpdateInstallPhase::Downloading);
    await(std::move(attempt));
    EXPECT_EQ(limited.phase(), UpdateInstallPhase::Failed);
    EXPECT_TRUE(loggedFailure(QStringLiteral("Update download connection timed out")));
    EXPECT_TRUE(launcher->started.isEmpty());
    EXPECT_EQ(leftoverDownloads(), 0);
}

TEST_F(UpdateInstallerTest, OnThisDesktopTheCheckedFileGoesToTheSystemOpener) {
    installer = makeInstaller(UpdateInstallMode::systemOpener);
    install(download(fileUrl));
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Manual);
    ASSERT_TRUE(installer->keptFile().has_value());
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_EQ(launcher->opened[0], QUrl::fromLocalFile(*installer->keptFile()));
    QFile kept(*installer->keptFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), body);
    EXPECT_TRUE(exitCodes.isEmpty());

    installer->openManualDownload(download(fileUrl));
    EXPECT_EQ(launcher->opened.last(), QUrl::fromLocalFile(*installer->keptFile()));
    const UpdateDownload other = download(company.publishUpdateFile(QStringLiteral("b.exe"), body));
    installer->openManualDownload(other);
    EXPECT_EQ(launcher->opened.last(), other.url);
    launcher->openSucceeds = false;
    installer->openManualDownload(other);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Failed);
}

TEST_F(UpdateInstallerTest, MobilePlatformsOpenTheAddress) {
    install(download(fileUrl), UpdatePlatform::android);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Manual);
    EXPECT_EQ(launcher->opened, QList<QUrl>{fileUrl});
    EXPECT_EQ(company.server().requestCount(fileUrl.path()), 0);
}

TEST(MacosUpdate, FindsTheBundleOfAnExecutable) {
    struct Case {
        const char *path;
        std::optional<QString> bundle;
    };
    const Case cases[] = {
        {"/Applications/ZaviVari.app/Contents/MacOS/ZaviVari",
         QStringLiteral("/Applications/ZaviVari.app")},
        {"/Users/me/Apps/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/Inner",
         QStringLiteral("/Users/me/Apps/Outer.app/Contents/Helpers/Inner.app")},
        {"/usr/local/bin/zavivari", std::nullopt},
        {"/opt/.app/bin/zavivari", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(findAppBundle(QString::fromLatin1(c.path)), c.bundle);
    }
}

TEST(MacosUpdate, QuotesValuesForTheShell) {
    EXPECT_EQ(shellQuote(QStringLiteral("/Users/o'neil/ZaviVari.app")),
              QStringLiteral("'/Users/o'\\''neil/ZaviVari.app'"));
    const QString script = buildReplaceScript(QStringLiteral("/Users/o'neil/ZaviVari.app"),
                                              QStringLiteral("/tmp/w/extracted/ZaviVari.app"), 77,
                                              QStringLiteral("/tmp/w"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("#!/bin/sh\nset -eu\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("bundle='/Users/o'\\''neil/ZaviVari.app'\n")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("staged='/Users/o'\\''neil/ZaviVari.app.update-77'\n")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("backup='/Users/o'\\''neil/ZaviVari.app.previous-77'\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("trap rollback HUP INT TERM EXIT")));
}

// The script on a real bundle: here /usr/bin/ditto does not exist, so the copy fails and the
// script must put everything back as it was.
TEST(MacosUpdate, TheReplaceScriptKeepsTheOldBundleWhenTheCopyFails) {
    if (QFile::exists(QStringLiteral("/usr/bin/ditto"))) {
        GTEST_SKIP() << "/usr/bin/ditto exists on this machine";
    }
    QTemporaryDir root;
    const QString bundle = root.filePath(QStringLiteral("it's ZaviVari.app"));
    const QString work = root.filePath(QStringLiteral("work"));
    const QString newBundle = work + QStringLiteral("/extracted/it's ZaviVari.app");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));
    ASSERT_TRUE(QDir().mkpath(newBundle + QStringLiteral("/Contents")));
    QFile old(bundle + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // A process that has already ended, so the script does not wait.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 pid = ended.processId() > 0 ? ended.processId() : 999999;
    const QString scriptPath = root.filePath(QStringLiteral("replace.sh"));
    QFile script(scriptPath);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(buildReplaceScript(bundle, newBundle, pid, work).toUtf8());
    script.close();

    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {scriptPath});
    ASSERT_TRUE(shell.waitForFinished(20000));
    EXPECT_NE(shell.exitCode(), 0);
    QFile kept(bundle + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(bundle + QStringLiteral(".update-") + QString::number(pid)));
    EXPECT_FALSE(QFileInfo::exists(bundle + QStringLiteral(".previous-") + QString::number(pid)));
    EXPECT_TRUE(QFileInfo::exists(work));
}

// Stopped while it waits for the app to end, the script puts the bundle back and ends there:
// it must not go on to swap the bundles once the app is gone.
TEST(MacosUpdate, TheReplaceScriptStopsForGoodWhenItIsTerminated) {
    QTemporaryDir root;
    const QString bundle = root.filePath(QStringLiteral("ZaviVari.app"));
    const QString work = root.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/extracted/ZaviVari.app/Contents")));
    // The app the script waits for.
    QProcess app;
    app.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(app.waitForStarted());
    const QString scriptPath = root.filePath(QStringLiteral("replace.sh"));
    QFile script(scriptPath);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(buildReplaceScript(bundle, work + QStringLiteral("/extracted/ZaviVari.app"),
                                    app.processId(), work)
                     .toUtf8());
    script.close();
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {scriptPath});
    ASSERT_TRUE(shell.waitForStarted());
    // In its waiting loop once it sleeps there.
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(shell.processId());
    ASSERT_TRUE(processEventsUntil([&] {
        QFile file(children);
        return file.open(QIODevice::ReadOnly) && !file.readAll().trimmed().isEmpty();
    }));
    shell.terminate();
    EXPECT_TRUE(shell.waitForFinished(15000));
    EXPECT_NE(shell.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(bundle + QStringLiteral("/Contents")));
    app.kill();
    app.waitForFinished();
}

class MacosInstallTest : public UpdateInstallerTest {
protected:
    MacosInstallTest() {
        bundleRoot = temporary.path() + QStringLiteral("/Applications");
        executablePath = bundleRoot + QStringLiteral("/ZaviVari.app/Contents/MacOS/ZaviVari");
        QDir().mkpath(bundleRoot + QStringLiteral("/ZaviVari.app/Contents/MacOS"));
        zipUrl = company.publishUpdateFile(QStringLiteral("ZaviVari.zip"), body);
        // "ditto -x -k file folder" unpacks a bundle into the folder.
        commands->answers.insert(QStringLiteral("/usr/bin/ditto -x"), [](const QStringList &args) {
            const QString contents = args.value(3) + QStringLiteral("/ZaviVari.app/Contents");
            QDir().mkpath(contents);
            QFile plist(contents + QStringLiteral("/Info.plist"));
            plist.open(QIODevice::WriteOnly);
            return CommandResult{0, {}, {}};
        });
        installer = makeInstaller(UpdateInstallMode::macosBundle);
    }
    void signedAs(const QByteArray &designated) {
        commands->answers.insert(
            QStringLiteral("/usr/bin/codesign -d"), [designated](const QStringList &) {
                return CommandResult{0, "Executable=x\n", "designated => " + designated + "\n"};
            });
    }
    UpdateDownload zip() const { return UpdateDownload{zipUrl, sha256Of(body), body.size()}; }

    QString bundleRoot;
    QUrl zipUrl;
};

TEST_F(MacosInstallTest, ARequirementWithoutCertificateFailsVerification) {
    signedAs("identifier \"chat.zavivari\"");
    install(zip(), UpdatePlatform::macos);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::VerifyFailed);
    EXPECT_TRUE(launcher->started.isEmpty());
    EXPECT_EQ(leftoverDownloads(), 0);
}

TEST_F(MacosInstallTest, ASameSignerBundleIsSwappedByTheScriptAfterTheAppQuits) {
    const QByteArray requirement = "identifier \"chat.zavivari\" and anchor apple generic and "
                                   "certificate leaf[subject.OU] = X";
    signedAs(requirement);
    install(zip(), UpdatePlatform::macos);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Restarting);
    ASSERT_EQ(commands->ran.size(), 3);
    EXPECT_EQ(commands->ran[0].program, QStringLiteral("/usr/bin/ditto"));
    EXPECT_EQ(commands->ran[0].arguments.mid(0, 2),
              (QStringList{QStringLiteral("-x"), QStringLiteral("-k")}));
    EXPECT_EQ(commands->ran[1].arguments,
              (QStringList{QStringLiteral("-d"), QStringLiteral("-r-"),
                           bundleRoot + QStringLiteral("/ZaviVari.app")}));
    EXPECT_EQ(commands->ran[2].arguments.mid(0, 4),
              (QStringList{
                  QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"),
                  QStringLiteral("--test-requirement==") + QString::fromUtf8(requirement)}));
    ASSERT_EQ(launcher->started.size(), 1);
    EXPECT_EQ(launcher->started[0].program, QStringLiteral("/bin/sh"));
    ASSERT_EQ(launcher->started[0].arguments.size(), 1);
    EXPECT_TRUE(launcher->started[0].arguments[0].endsWith(QStringLiteral("/replace.sh")));
    QFile script(launcher->started[0].arguments[0]);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_TRUE(script.readAll().contains("while /bin/kill -0 '4242'"));
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(MacosInstallTest, AnUnknownFileTypeIsOpenedForTheUser) {
    const QUrl dmgLess = company.publishUpdateFile(QStringLiteral("ZaviVari.pkg"), body);
    install(UpdateDownload{dmgLess, sha256Of(body), body.size()}, UpdatePlatform::macos);
    EXPECT_EQ(installer->phase(), UpdateInstallPhase::Manual);
    EXPECT_TRUE(commands->ran.isEmpty());
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_TRUE(launcher->opened[0].toLocalFile().endsWith(QStringLiteral("/ZaviVari.pkg")));
}

} // namespace
} // namespace zv
