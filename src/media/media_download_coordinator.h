#pragma once

#include "api/async.h"
#include "api/exception.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace zv {

class Client;

// A coordinated download of a file the server does not have.
class MediaNotFound : public Exception {
public:
    MediaNotFound();
};

// What a download gives: the server's bytes, or the decrypted file made from them. The kind is
// part of the key of a shared download, so the two never share one.
enum class MediaResultKind { bytes, decrypted };

// One per client, made on first use and gone with it: concurrent coordinated downloads of the
// same file share one request, and a file the server reported missing is not asked for again.
class MediaDownloadCoordinator : public QObject {
    // findChild tells it apart from the client's other children by its own meta-object.
    Q_OBJECT

public:
    using Download = std::function<QCoro::Task<QByteArray>()>;

    explicit MediaDownloadCoordinator(QObject *parent = nullptr);

    static MediaDownloadCoordinator &of(Client &client);

    // Without coordinate, runs the download. Otherwise a URI known missing fails at once with
    // MediaNotFound; a download of the same (URI, kind) that is running is waited for; else
    // this one runs and others wait for it. MediaNotFound, a Matrix error "M_NOT_FOUND" or
    // an HTTP 404 marks the URI missing and fails with MediaNotFound.
    QCoro::Task<QByteArray> run(bool coordinate, Download download, QString uri,
                                MediaResultKind kind = MediaResultKind::bytes);

    bool isMissing(const QString &uri) const { return missing_.contains(uri); }

    // The server listed a version with authenticated media but refused its paths: from then
    // on its files come from the older ones.
    bool authenticatedMediaRefused() const { return authenticatedMediaRefused_; }
    void setAuthenticatedMediaRefused() { authenticatedMediaRefused_ = true; }

signals:
    void missingChanged();

private:
    struct InFlight {
        std::shared_ptr<SharedOperation> operation;
        std::shared_ptr<QByteArray> result;
    };

    QCoro::Task<void> runShared(Download download, QString uri, MediaResultKind kind,
                                std::shared_ptr<QByteArray> result);

    QSet<QString> missing_;
    std::map<std::pair<QString, MediaResultKind>, InFlight> inFlight_;
    bool authenticatedMediaRefused_ = false;
};

// Whether the failure says the server does not have the file.
bool isMediaNotFound(const std::exception &error);

} // namespace zv
