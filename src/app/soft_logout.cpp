/*
 * Runs a token refresh and sorts the server's refusals: those that end the session pass through
 * unchanged, and any other MatrixException is logged and comes out as a SessionKeptError that
 * carries the original.
 */
#include "app/soft_logout.h"

#include "api/logger.h"
#include "api/matrix_exception.h"
#include "client/client.h"

namespace zv {

// The base is built before cause_, so the text is read from the pointer before the move empties
// it.
SessionKeptError::SessionKeptError(std::exception_ptr cause)
    : Exception(QStringLiteral("Unable to refresh the session for now: ") + exceptionText(cause))
    , cause_(std::move(cause)) {}

QCoro::Task<void> refreshSessionAfterSoftLogout(std::function<QCoro::Task<void>()> refresh) {
    std::exception_ptr failure;
    try {
        co_await refresh();
        co_return;
    } catch (const MatrixException &e) {
        const QString code = e.errcode();
        if (code == QLatin1String("M_UNKNOWN_TOKEN") || code == QLatin1String("M_FORBIDDEN") ||
            code == QLatin1String("M_USER_DEACTIVATED")) {
            throw;
        }
        Logger::instance().warning(
            QStringLiteral("Refreshing the session failed; keeping it and trying again"), e);
        failure = std::current_exception();
    }
    throw SessionKeptError(failure);
}

QCoro::Task<void> refreshSessionAfterSoftLogout(Client &client) {
    // Captures the client by reference, so the client must stay alive until the refresh has
    // finished.
    std::function<QCoro::Task<void>()> refresh = [&client] { return client.refreshAccessToken(); };
    co_await refreshSessionAfterSoftLogout(std::move(refresh));
}

} // namespace zv
