#pragma once

#include "api/exception.h"
#include "api/http_client.h"
#include "api/matrix_error.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

// One way through user-interactive authentication: the stage types in order.
struct AuthenticationFlow {
    QStringList stages;

    bool operator==(const AuthenticationFlow &) const = default;
};

// A refusal from the homeserver with a Matrix error body. Everything but `raw` and
// `response` is read from them on demand.
class MatrixException : public Exception {
public:
    explicit MatrixException(QJsonObject raw, std::optional<HttpResponse> response = std::nullopt);

    // The body (see decodeResponseText) must be a JSON object.
    static MatrixException fromResponse(const HttpResponse &response);

    const QJsonObject &raw() const { return raw_; }
    const std::optional<HttpResponse> &response() const { return response_; }
    // The HTTP status of the refusal, when it is known.
    std::optional<int> statusCode() const {
        return response_ ? std::optional(response_->statusCode) : statusCode_;
    }
    void setStatusCode(int statusCode) { statusCode_ = statusCode; }

    bool requiresAuthentication() const;
    QString errcode() const;
    QString errorMessage() const;
    MatrixError error() const;
    std::optional<QList<AuthenticationFlow>> authenticationFlows() const;
    std::optional<QJsonObject> authenticationParams() const;
    QStringList completedAuthenticationFlows() const;
    std::optional<QString> session() const;
    std::optional<qint64> retryAfterMs() const;
    std::optional<bool> softLogout() const;
    QString toString() const override;

private:
    QJsonObject raw_;
    std::optional<HttpResponse> response_;
    std::optional<int> statusCode_;
};

// Raised before sending an event whose encoded content is over the size limit; a retry
// cannot mend it.
class EventTooLargeException : public Exception {
public:
    EventTooLargeException();
};

// Raised before an upload that is larger than the server's upload limit: the refusal the
// server would give ("M_TOO_LARGE"), with both sizes in bytes.
class FileTooLargeException : public MatrixException {
public:
    FileTooLargeException(qint64 fileSize, qint64 maxFileSize);

    qint64 fileSize() const { return fileSize_; }
    qint64 maxFileSize() const { return maxFileSize_; }

private:
    qint64 fileSize_;
    qint64 maxFileSize_;
};

// The refusal a non-success reply of an endpoint operation stands for: a MatrixException
// when the body is a JSON object with "errcode", "session" or "flows", else the plain
// failure "http error response".
// The MatrixException carries the status code when one is given.
[[noreturn]] void throwMatrixErrorResponse(const QByteArray &body,
                                           std::optional<int> statusCode = std::nullopt);

// The body as text: strict UTF-8 when it is, else by the charset of the content type
// (UTF-8 for application/json without one, a named known charset, Latin-1 otherwise).
QString decodeResponseText(const HttpResponse &response);

} // namespace zv
