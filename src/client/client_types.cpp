/*
 * Turns the login, session-clear, init and sync states into fixed texts for the log, one toText
 * overload per enumeration. The overloads share no state, and each switch has no default branch,
 * so a compiler that checks switches over enumerations can point out a value added without a text.
 */
#include "client/client_types.h"

namespace zv {

QString toText(LoginState value) {
    switch (value) {
    case LoginState::loggedIn:
        return QStringLiteral("LoginState.loggedIn");
    case LoginState::loggedOut:
        return QStringLiteral("LoginState.loggedOut");
    case LoginState::softLoggedOut:
        return QStringLiteral("LoginState.softLoggedOut");
    }
    // Reached only by a value outside the listed ones, such as a cast integer; the result is a
    // null QString.
    return {};
}

QString toText(SessionClearReason value) {
    switch (value) {
    case SessionClearReason::initFailed:
        return QStringLiteral("SessionClearReason.initFailed");
    case SessionClearReason::logout:
        return QStringLiteral("SessionClearReason.logout");
    case SessionClearReason::softLogoutRefreshFailed:
        return QStringLiteral("SessionClearReason.softLogoutRefreshFailed");
    case SessionClearReason::unknownToken:
        return QStringLiteral("SessionClearReason.unknownToken");
    }
    return {};
}

// InitState and SyncStatus both have finished and error, so the prefix is what tells them apart:
// "InitState.error" here, "SyncStatus.error" below.
QString toText(InitState value) {
    switch (value) {
    case InitState::initializing:
        return QStringLiteral("InitState.initializing");
    case InitState::migratingDatabase:
        return QStringLiteral("InitState.migratingDatabase");
    case InitState::settingUpEncryption:
        return QStringLiteral("InitState.settingUpEncryption");
    case InitState::finished:
        return QStringLiteral("InitState.finished");
    case InitState::error:
        return QStringLiteral("InitState.error");
    }
    return {};
}

QString toText(SyncStatus value) {
    switch (value) {
    case SyncStatus::waitingForResponse:
        return QStringLiteral("SyncStatus.waitingForResponse");
    case SyncStatus::processing:
        return QStringLiteral("SyncStatus.processing");
    case SyncStatus::cleaningUp:
        return QStringLiteral("SyncStatus.cleaningUp");
    case SyncStatus::finished:
        return QStringLiteral("SyncStatus.finished");
    case SyncStatus::error:
        return QStringLiteral("SyncStatus.error");
    }
    return {};
}

} // namespace zv
