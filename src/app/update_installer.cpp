#include "app/update_installer.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/network_access.h"
#include "app/macos_update.h"
#include "app/startup_services.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <qcorosignal.h>

#include <array>

namespace zv {

namespace {

// Bytes of the body the reply may hold before the socket is read on: the download's memory
// stays this size whatever the file's.
constexpr qint64 replyBufferBytes = 256 * 1024;

// Resumes once the reply has news: its headers, more bytes or its end.
QCoro::Task<void> replyNews(QNetworkReply *reply) {
    auto news = std::make_shared<detail::CompletionSignal>();
    auto connections = std::make_shared<std::array<QMetaObject::Connection, 3>>();
    // One emission only: the connections cut themselves before they tell the waiter.
    const auto tell = [news, connections] {
        for (const QMetaObject::Connection &connection : *connections) {
            QObject::disconnect(connection);
        }
        const auto keep = news;
        emit keep->completed();
    };
    (*connections)[0] = QObject::connect(reply, &QNetworkReply::readyRead, news.get(), tell);
    (*connections)[1] = QObject::connect(reply, &QNetworkReply::metaDataChanged, news.get(), tell);
    (*connections)[2] = QObject::connect(reply, &QNetworkReply::finished, news.get(), tell);
    co_await qCoro(news.get(), &detail::CompletionSignal::completed);
}

bool hasStatus(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Qt's managers may still be busy with a reply that was just cut: it goes on the next turn.
struct ManagerGuard {
    QNetworkAccessManager *manager;
    ~ManagerGuard() { manager->deleteLater(); }
};

// The reply goes when the download leaves, whatever the outcome; one still running is cut.
struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard() {
        if (reply) {
            // A reply that has failed already must not be failed again by an abort.
            if (!reply->isFinished() && reply->error() == QNetworkReply::NoError) {
                reply->abort();
            }
            reply->deleteLater();
        }
    }
};

// The file name the download is saved under: the last segment of its own address. A name
// that could point anywhere but into the download's folder is refused.
QString updateFileName(const QUrl &url) {
    const QString encoded = url.path(QUrl::FullyEncoded);
    const QString segment =
        QUrl::fromPercentEncoding(encoded.section(QLatin1Char('/'), -1).toUtf8());
    const bool unsafe = std::any_of(segment.begin(), segment.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
               c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
        unsafe) {
        throw Exception(QStringLiteral("Missing update filename"));
    }
    return segment;
}

// The installer went (the app is closing) while the attempt waited.
void ensureInstallerAlive(const QPointer<UpdateInstaller> &installer) {
    if (!installer) {
        throw Exception(QStringLiteral("Update installer closed"));
    }
}

QString statusText(QNetworkReply *reply) {
    return QString::number(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
}

} // namespace

UpdateInstallMode UpdateInstaller::defaultInstallMode() {
#if defined(Q_OS_WIN)
    return UpdateInstallMode::windowsInstaller;
#elif defined(Q_OS_MACOS)
    return UpdateInstallMode::macosBundle;
#else
    return UpdateInstallMode::systemOpener;
#endif
}

UpdateInstaller::Environment
UpdateInstaller::systemEnvironment(std::function<QCoro::Task<void>()> quit) {
    Environment environment;
    environment.launcher = ProcessLauncher::system();
    environment.commands = CommandRunner::system();
    environment.quit = std::move(quit);
    environment.executablePath = QCoreApplication::applicationFilePath();
    environment.processId = QCoreApplication::applicationPid();
    environment.sandboxed = qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
    return environment;
}

UpdateInstaller::UpdateInstaller(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {
    if (!environment_.launcher) {
        environment_.launcher = ProcessLauncher::system();
    }
    if (!environment_.commands) {
        environment_.commands = CommandRunner::system();
    }
    if (!environment_.createNetworkAccessManager) {
        environment_.createNetworkAccessManager = [](QObject *parent) {
            return createNetworkAccessManager(parent);
        };
    }
    if (environment_.temporaryRoot.isEmpty()) {
        environment_.temporaryRoot = QDir::tempPath();
    }
}

UpdateInstaller::~UpdateInstaller() = default;

void UpdateInstaller::setState(UpdateInstallPhase::Value phase, int progress) {
    const UpdateInstallState next{phase, phase == UpdateInstallPhase::Downloading ? progress : 0};
    if (next == state_) {
        return;
    }
    state_ = next;
    emit stateChanged();
}

QCoro::Task<void> UpdateInstaller::install(UpdateDownload download, QUrl feedUrl,
                                           UpdatePlatform platform) {
    if (state_.isBusy()) {
        co_return;
    }
    QPointer<UpdateInstaller> self(this);
    currentUrl_ = download.url;
    keptFile_.reset();
    std::optional<QString> directory;
    try {
        if (!isTrustedDownloadUrl(download.url, feedUrl)) {
            throw Exception(QStringLiteral("Untrusted update download URL"));
        }
        if (platform == UpdatePlatform::android || platform == UpdatePlatform::ios) {
            setState(UpdateInstallPhase::Installing);
            if (!environment_.launcher->openExternally(download.url)) {
                throw Exception(QStringLiteral("Unable to open update URL"));
            }
            setState(UpdateInstallPhase::Manual);
            co_return;
        }
        setState(UpdateInstallPhase::Downloading, 0);
        QTemporaryDir temporary(environment_.temporaryRoot +
                                QStringLiteral("/zavivari-update-XXXXXX"));
        if (!temporary.isValid()) {
            throw Exception(QStringLiteral("Unable to create update folder: ") +
                            temporary.errorString());
        }
        temporary.setAutoRemove(false);
        directory = temporary.path();
        const QString file = co_await downloadUpdate(download, feedUrl, *directory);
        if (!self) {
            co_return;
        }
        verifyUpdateFile(file, download);
        setState(UpdateInstallPhase::Installing);
        switch (environment_.mode) {
        case UpdateInstallMode::windowsInstaller:
            if (!environment_.launcher->startDetached(file, windowsInstallerArguments)) {
                throw Exception(QStringLiteral("Unable to start update installer"));
            }
            break;
        case UpdateInstallMode::macosBundle:
            if (!co_await installOnMacos(file, *directory)) {
                co_return;
            }
            break;
        case UpdateInstallMode::systemOpener:
            openDownloadedUpdate(file);
            co_return;
        }
        if (!self) {
            co_return;
        }
        setState(UpdateInstallPhase::Restarting);
        if (environment_.quit) {
            co_await environment_.quit();
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to install company update"), e);
        if (!self) {
            co_return;
        }
        keptFile_.reset();
        const bool verification = dynamic_cast<const UpdateVerificationError *>(&e) != nullptr;
        setState(verification ? UpdateInstallPhase::VerifyFailed : UpdateInstallPhase::Failed);
        if (directory && QFileInfo::exists(*directory) && !QDir(*directory).removeRecursively()) {
            Logger::instance().warning(QStringLiteral("Unable to remove failed update download"),
                                       *directory);
        }
    }
}

QCoro::Task<QString> UpdateInstaller::downloadUpdate(UpdateDownload download, QUrl feedUrl,
                                                     QString directory) {
    setState(UpdateInstallPhase::Downloading, 0);
    QPointer<UpdateInstaller> self(this);
    // A manager of its own, gone with the download: its connections go with it.
    const ManagerGuard managerGuard{environment_.createNetworkAccessManager(nullptr)};
    QNetworkAccessManager *manager = managerGuard.manager;
    QUrl address = download.url;
    ReplyGuard guard;
    for (int hop = 0;; ++hop) {
        if (!isTrustedDownloadUrl(address, feedUrl)) {
            throw Exception(QStringLiteral("Untrusted update redirect"));
        }
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("accept-encoding", "identity");
        request.setTransferTimeout(
            int(std::chrono::duration_cast<std::chrono::milliseconds>(responseTimeout).count()));
        if (guard.reply) {
            guard.reply->deleteLater();
        }
        guard.reply = manager->get(request);
        QNetworkReply *reply = guard.reply;
        reply->setReadBufferSize(replyBufferBytes);
        // The connection has a limit of its own, shorter than the wait for the answer: a
        // server that accepts and never finishes its handshake is given up on early.
        const auto connectionTimedOut = std::make_shared<bool>(false);
        QTimer connecting;
        connecting.setSingleShot(true);
        QObject::connect(&connecting, &QTimer::timeout, reply, [reply, connectionTimedOut] {
            *connectionTimedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &connecting, &QTimer::stop);
        connecting.start(environment_.connectionTimeout);
        while (!reply->isFinished() && !hasStatus(reply)) {
            co_await replyNews(reply);
            ensureInstallerAlive(self);
        }
        connecting.stop();
        if (*connectionTimedOut) {
            throw HttpException(QStringLiteral("Update download connection timed out"), address);
        }
        if (!hasStatus(reply)) {
            throw HttpException(reply->errorString(), address);
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!isRedirectStatus(status)) {
            break;
        }
        int locations = 0;
        QByteArray location;
        for (const auto &[name, value] : reply->rawHeaderPairs()) {
            if (name.compare("location", Qt::CaseInsensitive) == 0) {
                ++locations;
                location = value;
            }
        }
        if (locations > 1) {
            throw Exception(QStringLiteral("More than one value for header location"));
        }
        if (locations == 0 || location.isEmpty() || hop >= redirectLimit) {
            throw Exception(QStringLiteral("Invalid update redirect"));
        }
        // The redirect's own body is read and dropped.
        while (!reply->isFinished()) {
            reply->readAll();
            co_await replyNews(reply);
            ensureInstallerAlive(self);
        }
        reply->readAll();
        address = address.resolved(QUrl::fromEncoded(location));
    }
    QNetworkReply *reply = guard.reply;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        throw Exception(QStringLiteral("Update download HTTP ") + statusText(reply));
    }
    const QString path = QDir(directory).filePath(updateFileName(download.url));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Exception(QStringLiteral("Unable to write update file: ") + file.errorString());
    }
    const qint64 expected = download.size
                                ? *download.size
                                : reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    QByteArray chunk;
    for (;;) {
        while (reply->bytesAvailable() > 0) {
            chunk = reply->read(replyBufferBytes);
            received += chunk.size();
            if (download.size && received > *download.size) {
                file.close();
                throw UpdateVerificationError(
                    QStringLiteral("Update download is larger than its feed entry"));
            }
            if (file.write(chunk) != chunk.size() || !file.flush()) {
                const QString error = file.errorString();
                file.close();
                throw Exception(QStringLiteral("Unable to write update file: ") + error);
            }
            hash.addData(chunk);
            const int percent =
                expected < 1 ? 0 : int(std::clamp<qint64>(received * 100 / expected, 0, 100));
            setState(UpdateInstallPhase::Downloading, percent);
        }
        if (reply->isFinished()) {
            break;
        }
        co_await replyNews(reply);
        ensureInstallerAlive(self);
    }
    file.close();
    if (reply->error() != QNetworkReply::NoError) {
        throw HttpException(reply->errorString(), address);
    }
    digests_.insert(path, QString::fromLatin1(hash.result().toHex()));
    co_return path;
}

void UpdateInstaller::verifyUpdateFile(const QString &path, const UpdateDownload &download) {
    const QString digest = digests_.take(path);
    const qint64 length = QFileInfo(path).size();
    const bool matches = (!download.size || *download.size == length) && download.sha256 &&
                         download.sha256->compare(digest, Qt::CaseInsensitive) == 0;
    if (!matches) {
        QFile::remove(path);
        throw UpdateVerificationError(QStringLiteral("Update file failed verification"));
    }
}

void UpdateInstaller::openDownloadedUpdate(const QString &file) {
    keptFile_ = file;
    if (!environment_.launcher->openExternally(QUrl::fromLocalFile(file))) {
        throw Exception(QStringLiteral("Unable to open downloaded update"));
    }
    setState(UpdateInstallPhase::Manual);
}

void UpdateInstaller::openManualDownload(const UpdateDownload &download) {
    const QUrl target =
        currentUrl_ == download.url && keptFile_ ? QUrl::fromLocalFile(*keptFile_) : download.url;
    if (!environment_.launcher->openExternally(target)) {
        Logger::instance().warning(QStringLiteral("Unable to open manual update download"),
                                   target.toString());
        setState(UpdateInstallPhase::Failed);
    }
}

QCoro::Task<bool> UpdateInstaller::installOnMacos(QString file, QString directory) {
    const std::optional<QString> bundle = findAppBundle(environment_.executablePath);
    const QString lowerName = QFileInfo(file).fileName().toLower();
    const bool archive =
        lowerName.endsWith(QLatin1String(".zip")) || lowerName.endsWith(QLatin1String(".dmg"));
    if (!bundle || environment_.sandboxed || !archive) {
        openDownloadedUpdate(file);
        co_return false;
    }
    {
        const QString parent = QFileInfo(*bundle).absolutePath();
        QTemporaryDir probe(parent + QStringLiteral("/.zavivari-write-XXXXXX"));
        if (!probe.isValid() || !probe.remove()) {
            openDownloadedUpdate(file);
            co_return false;
        }
    }
    QPointer<UpdateInstaller> self(this);
    // The tools stay while the installer waits for them, even if it goes meanwhile.
    const std::shared_ptr<CommandRunner> runner = environment_.commands;
    CommandRunner &commands = *runner;
    const QString extracted = QDir(directory).filePath(QStringLiteral("extracted"));
    if (!QDir().mkpath(extracted)) {
        throw Exception(QStringLiteral("Unable to create update folder"));
    }
    if (lowerName.endsWith(QLatin1String(".dmg"))) {
        const QString mount = QDir(directory).filePath(QStringLiteral("mount"));
        QDir().mkpath(mount);
        const QStringList attach = {QStringLiteral("attach"),
                                    QStringLiteral("-nobrowse"),
                                    QStringLiteral("-noautoopen"),
                                    QStringLiteral("-readonly"),
                                    QStringLiteral("-mountpoint"),
                                    mount,
                                    file};
        const CommandResult attached =
            co_await commands.run(QStringLiteral("/usr/bin/hdiutil"), attach);
        ensureInstallerAlive(self);
        if (attached.exitCode != 0) {
            throw Exception(QStringLiteral("Unable to open update image"));
        }
        std::optional<QString> copyFailure;
        for (const QFileInfo &entry :
             QDir(mount).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!entry.fileName().endsWith(QLatin1String(".app"))) {
                continue;
            }
            const QStringList copy = {entry.filePath(), QDir(extracted).filePath(entry.fileName())};
            const CommandResult copied =
                co_await commands.run(QStringLiteral("/usr/bin/ditto"), copy);
            ensureInstallerAlive(self);
            if (copied.exitCode != 0) {
                copyFailure = QStringLiteral("Unable to copy update");
                break;
            }
        }
        const QStringList detach = {QStringLiteral("detach"), mount, QStringLiteral("-force")};
        co_await commands.run(QStringLiteral("/usr/bin/hdiutil"), detach);
        ensureInstallerAlive(self);
        if (copyFailure) {
            throw Exception(*copyFailure);
        }
    } else {
        const QStringList extract = {QStringLiteral("-x"), QStringLiteral("-k"), file, extracted};
        const CommandResult unpacked =
            co_await commands.run(QStringLiteral("/usr/bin/ditto"), extract);
        ensureInstallerAlive(self);
        if (unpacked.exitCode != 0) {
            throw Exception(QStringLiteral("Unable to extract update"));
        }
    }
    const QString newBundle = QDir(extracted).filePath(QFileInfo(*bundle).fileName());
    if (!QFileInfo::exists(newBundle + QStringLiteral("/Contents/Info.plist"))) {
        throw Exception(QStringLiteral("Update archive has no ZaviVari app bundle"));
    }
    const bool sameSigner = co_await verifySameSigner(commands, *bundle, newBundle);
    ensureInstallerAlive(self);
    if (!sameSigner) {
        throw UpdateVerificationError(QStringLiteral("Update is not signed by the same signer"));
    }
    const QString scriptPath = QDir(directory).filePath(QStringLiteral("replace.sh"));
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        script.write(
            buildReplaceScript(*bundle, newBundle, environment_.processId, directory).toUtf8()) <
            0) {
        throw Exception(QStringLiteral("Unable to write update script: ") + script.errorString());
    }
    script.close();
    if (!environment_.launcher->startDetached(QStringLiteral("/bin/sh"), {scriptPath})) {
        throw Exception(QStringLiteral("Unable to start update script"));
    }
    co_return true;
}

} // namespace zv
