#include "api/matrix_exception.h"

#include "api/format_file_size.h"
#include "api/json_reads.h"
#include "api/json_text.h"

#include <QStringDecoder>

namespace zv {

namespace {

QString messageOf(const QJsonObject &raw, bool requiresAuthentication) {
    // Silent: the derived values log mismatches when a caller reads them.
    const QString errcode =
        tryGetValue<QString>(raw, QStringLiteral("errcode"), TypeMismatchPolicy::silent)
            .value_or(requiresAuthentication ? QStringLiteral("M_FORBIDDEN")
                                             : QStringLiteral("M_UNKNOWN"));
    const QString error =
        tryGetValue<QString>(raw, QStringLiteral("error"), TypeMismatchPolicy::silent)
            .value_or(requiresAuthentication ? QStringLiteral("Require additional authentication")
                                             : QStringLiteral("Unknown error"));
    return errcode + QStringLiteral(": ") + error;
}

std::optional<QList<AuthenticationFlow>> flowsOf(const QJsonObject &raw) {
    const auto flows = tryGetList<QJsonValue>(raw, QStringLiteral("flows"));
    if (!flows) {
        return std::nullopt;
    }
    QList<AuthenticationFlow> result;
    for (const QJsonValue &flow : *flows) {
        const QJsonValue stages = flow.toObject().value(QStringLiteral("stages"));
        if (!stages.isArray()) {
            continue;
        }
        AuthenticationFlow parsed;
        bool allTexts = true;
        for (const QJsonValue &stage : stages.toArray()) {
            allTexts = allTexts && stage.isString();
            parsed.stages.append(stage.toString());
        }
        // A flow with a stage we cannot name is one the client could not complete.
        if (allTexts) {
            result.append(std::move(parsed));
        }
    }
    return result;
}

bool requiresAuthenticationOf(const QJsonObject &raw, const std::optional<HttpResponse> &response) {
    if (response) {
        return response->statusCode == 401;
    }
    return flowsOf(raw).has_value();
}

} // namespace

MatrixException::MatrixException(QJsonObject raw, std::optional<HttpResponse> response)
    : Exception(messageOf(raw, requiresAuthenticationOf(raw, response)))
    , raw_(std::move(raw))
    , response_(std::move(response)) {}

MatrixException MatrixException::fromResponse(const HttpResponse &response) {
    return MatrixException(decodeJsonObject(decodeResponseText(response)), response);
}

bool MatrixException::requiresAuthentication() const {
    return requiresAuthenticationOf(raw_, response_);
}

QString MatrixException::errcode() const {
    return tryGetValue<QString>(raw_, QStringLiteral("errcode"))
        .value_or(requiresAuthentication() ? QStringLiteral("M_FORBIDDEN")
                                           : QStringLiteral("M_UNKNOWN"));
}

QString MatrixException::errorMessage() const {
    return tryGetValue<QString>(raw_, QStringLiteral("error"))
        .value_or(requiresAuthentication() ? QStringLiteral("Require additional authentication")
                                           : QStringLiteral("Unknown error"));
}

MatrixError MatrixException::error() const {
    return matrixErrorFromName(errcode()).value_or(MatrixError::M_UNKNOWN);
}

std::optional<QList<AuthenticationFlow>> MatrixException::authenticationFlows() const {
    return flowsOf(raw_);
}

std::optional<QJsonObject> MatrixException::authenticationParams() const {
    return tryGetValue<QJsonObject>(raw_, QStringLiteral("params"));
}

QStringList MatrixException::completedAuthenticationFlows() const {
    return tryGetList<QString>(raw_, QStringLiteral("completed")).value_or(QStringList());
}

std::optional<QString> MatrixException::session() const {
    return tryGetValue<QString>(raw_, QStringLiteral("session"));
}

std::optional<qint64> MatrixException::retryAfterMs() const {
    return tryGetValue<qint64>(raw_, QStringLiteral("retry_after_ms"));
}

std::optional<bool> MatrixException::softLogout() const {
    return tryGetValue<bool>(raw_, QStringLiteral("soft_logout"));
}

QString MatrixException::toString() const {
    return errcode() + QStringLiteral(": ") + errorMessage();
}

EventTooLargeException::EventTooLargeException()
    : Exception(QStringLiteral("Event too large")) {}

namespace {

QJsonObject fileTooLargeBody(qint64 fileSize, qint64 maxFileSize) {
    const QString error = QStringLiteral("File size ") + formatFileSize(fileSize) +
                          QStringLiteral(" exceeds allowed maximum of ") +
                          formatFileSize(maxFileSize);
    return QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_TOO_LARGE")},
                       {QStringLiteral("error"), error}};
}

} // namespace

FileTooLargeException::FileTooLargeException(qint64 fileSize, qint64 maxFileSize)
    : MatrixException(fileTooLargeBody(fileSize, maxFileSize))
    , fileSize_(fileSize)
    , maxFileSize_(maxFileSize) {}

void throwMatrixErrorResponse(const QByteArray &body, std::optional<int> statusCode) {
    QJsonObject raw;
    try {
        raw = decodeJsonObject(decodeUtf8Strict(body));
    } catch (const FormatException &) {
        throw Exception(QStringLiteral("http error response"));
    }
    if (raw.contains(QStringLiteral("errcode")) || raw.contains(QStringLiteral("session")) ||
        raw.contains(QStringLiteral("flows"))) {
        MatrixException refusal(std::move(raw));
        if (statusCode) {
            refusal.setStatusCode(*statusCode);
        }
        throw refusal;
    }
    throw Exception(QStringLiteral("http error response"));
}

QString decodeResponseText(const HttpResponse &response) {
    QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = strict.decode(response.body);
    if (!strict.hasError()) {
        return text;
    }
    const QByteArray contentType = response.headers.value("content-type").value_or(QByteArray());
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mimeType = parts.first().trimmed().toLower();
    std::optional<QByteArray> charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        if (parameter.toLower().startsWith("charset=")) {
            QByteArray value = parameter.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            charset = value;
        }
    }
    if (charset) {
        QStringDecoder named(charset->constData());
        if (named.isValid()) {
            return named.decode(response.body);
        }
    } else if (mimeType == "application/json") {
        return QString::fromUtf8(response.body);
    }
    return QString::fromLatin1(response.body);
}

} // namespace zv
