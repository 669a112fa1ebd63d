#include "app/exception_to_user_text.h"

#include "api/http_client.h"
#include "api/matrix_exception.h"
#include "app/startup_services.h"
#include "client/bad_server_login_types_exception.h"
#include "client/client_types.h"

#include <cmath>

namespace zv {

namespace {

QString matrixText(const MatrixException &e, std::optional<ExceptionContext> context) {
    switch (e.error()) {
    case MatrixError::M_LIMIT_EXCEEDED:
        return qtTrId("tooManyRequests");
    case MatrixError::M_FORBIDDEN:
        return qtTrId("noPermission");
    default:
        break;
    }
    if (context == ExceptionContext::joinRoom) {
        return qtTrId("unableToJoinChat");
    }
    return qtTrId("serverErrorMessage").arg(e.errorMessage());
}

} // namespace

QString exceptionToUserText(const std::exception_ptr &error,
                            std::optional<ExceptionContext> context) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const MatrixException &e) {
        return matrixText(e, context);
    } catch (const RunnerChannelException &e) {
        if (e.code() == QLatin1String("CANCELED")) {
            return qtTrId("processCanceled");
        }
        if (!e.message().isEmpty()) {
            return e.message();
        }
    } catch (const HttpException &) {
        return qtTrId("noConnectionToServer");
    } catch (const SyncConnectionException &) {
        return qtTrId("noConnectionToServer");
    } catch (const BadServerLoginTypesException &) {
        return qtTrId("noConnectionToServer");
    } catch (const UserTextException &e) {
        return e.message();
    } catch (...) {
    }
    if (context == ExceptionContext::joinRoom) {
        return qtTrId("unableToJoinChat");
    }
    return qtTrId("unexpectedError").arg(exceptionText(error));
}

QString formatFileSize(qint64 bytes) {
    if (bytes < 1000) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    static const char units[] = "kMGTPEZY";
    // Counted in integers: the logarithm is not exact at the powers of 1000 themselves.
    int exponent = 0;
    for (qint64 rest = bytes; rest >= 1000; rest /= 1000) {
        ++exponent;
    }
    const double value = double(bytes) / std::pow(1000.0, exponent);
    const double rounded = std::round(value);
    const int decimals = rounded > 99 ? 0 : rounded > 9 ? 1 : 2;
    const QString number =
        decimals == 0 ? QString::number(qint64(rounded)) : QString::number(value, 'f', decimals);
    return number + QLatin1Char(' ') + QLatin1Char(units[exponent - 1]) + QLatin1Char('B');
}

} // namespace zv
