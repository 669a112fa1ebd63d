#include "app/exception_to_user_text.h"

#include "api/http_client.h"
#include "api/matrix_exception.h"
#include "app/startup_services.h"
#include "client/bad_server_login_types_exception.h"
#include "client/client_types.h"
#include "encryption/secret_storage.h"
#include "pages/chat/partner_not_signed_in_error.h"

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
    } catch (const FileTooLargeException &e) {
        return qtTrId("fileTooLarge").arg(formatFileSize(e.maxFileSize()));
    } catch (const PartnerNotSignedInError &) {
        return qtTrId("partnerNotSignedIn");
    } catch (const MatrixException &e) {
        return matrixText(e, context);
    } catch (const InvalidSecretStorageKeyError &) {
        return qtTrId("actionFailed");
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

} // namespace zv
