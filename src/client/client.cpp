/*
 * Carries an account's session from start to end: init joins the stored record with the caller's
 * parameters, sets up encryption, writes the session, loads the rooms and starts syncing. The
 * latest value on onLoginState is the state that init and its retries branch on. Token renewal
 * runs as one shared operation that ends in a rewritten session, a later try or a cleared session.
 * The coroutines share the client's members across their suspensions, so clearSession and dispose
 * first stop the sync and wait for the start-up loads before they touch the store.
 */
#include "client/client.h"

#include "api/async.h"
#include "api/encryption_unavailable_exception.h"
#include "api/matrix_exception.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/fixed_timeout_http_client.h"

namespace zv {

namespace {

const QStringList builtInImportantStateEvents = {
    eventType::roomName,
    eventType::roomAvatar,
    eventType::roomEncryption,
    eventType::roomCanonicalAlias,
    eventType::roomTombstone,
    QStringLiteral("m.space.child"),
    QStringLiteral("m.space.parent"),
    eventType::roomCreate,
    eventType::roomPowerLevels,
};

const QStringList builtInRoomPreviewLastEvents = {
    eventType::roomMessage, eventType::roomEncrypted,     eventType::sticker,
    eventType::callInvite,  eventType::callAnswer,        eventType::callReject,
    eventType::callHangup,  eventType::companyCallMember,
};

// Absent or non-numeric text gives no expiry, and refreshTokenIfExpiringWithin then never renews
// ahead of time. "1000" becomes one second after the epoch, in UTC.
std::optional<QDateTime> parseExpiry(const std::optional<QString> &text) {
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 ms = text->toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Tells an absent key from one stored with an empty text: the first gives none, the second an
// empty string.
std::optional<QString> valueOf(const QMap<QString, QString> &record, const char *key) {
    const auto it = record.constFind(QString::fromLatin1(key));
    if (it == record.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// Only these answers say that the session is gone for good.
bool sessionIsGone(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const MatrixException &e) {
        // An unknown-token answer without the soft logout flag counts as final; with the flag set
        // to true the session can still be renewed. Other failures, network errors among them,
        // also leave the session in place.
        return e.error() == MatrixError::M_UNKNOWN_TOKEN && !e.softLogout().value_or(false);
    } catch (...) {
        return false;
    }
}

} // namespace

Client::Client(QString name, std::unique_ptr<ClientDatabase> database, ClientOptions options)
    : name_(std::move(name))
    , database_(std::move(database))
    , options_(std::move(options)) {
    if (!options_.httpClient) {
        throw Exception(QStringLiteral("A client needs an HTTP client"));
    }
    // Held under its own type as well as in httpClient, because dispose has to close it to fail
    // the requests under way.
    requests_ = std::make_shared<FixedTimeoutHttpClient>(
        options_.httpClient, options_.defaultRequestTimeout, options_.clock);
    httpClient = requests_;
    if (options_.logLevel) {
        Logger::instance().level = *options_.logLevel;
    }
    // Merged into the caller's sets, so options can add types but cannot leave out a built-in one.
    for (const QString &type : builtInImportantStateEvents) {
        options_.importantStateEvents.insert(type);
    }
    for (const QString &type : builtInRoomPreviewLastEvents) {
        options_.roomPreviewLastEvents.insert(type);
    }
    // Asks the server to send only the member events a timeline needs instead of every member of
    // each room.
    syncFilter_.room.state.lazyLoadMembers = true;
    // Starting at the present moment means no throttle holds back the first sync.
    throttleUntil_ = options_.clock->now();
    registerDefaultCommands();
}

Client::~Client() = default;

void Client::tellInitState(const ClientInitParameters &parameters, InitState state) {
    if (parameters.onInitStateChanged) {
        parameters.onInitStateChanged(state);
    }
}

// Does nothing without a manager, so the paths that end a session may call it more than once.
void Client::disposeEncryption() {
    if (encryption_) {
        encryption_->dispose();
        encryption_.reset();
    }
}

// Failures come in two kinds. A ClientInitPreconditionError reaches the caller unchanged and costs
// the session nothing; any other failure is logged, reported on onLoginState, and ends in a
// cleared session or a possible retry before it is thrown as ClientInitException.
QCoro::Task<void> Client::init(ClientInitParameters parameters) {
    // A homeserver set earlier, for instance by checkHomeserver, is enough. The stored record has
    // not been read yet and does not count here.
    if (parameters.token && !homeserver && !parameters.homeserver) {
        throw ClientInitPreconditionError(
            QStringLiteral("init() can not be performed with an access token when no "
                           "homeserver was specified."));
    }
    // Stands outside the try block so that a rejected second call leaves initRunning_ to the call
    // that owns it.
    if (initRunning_) {
        throw ClientInitPreconditionError(
            QStringLiteral("[init()] has been called multiple times!"));
    }
    initRunning_ = true;
    tellInitState(parameters, InitState::initializing);
    Logger::instance().info(QStringLiteral("Initialize client ") + name_);
    std::exception_ptr failure;
    try {
        if (loginState() == LoginState::loggedIn) {
            throw ClientInitPreconditionError(
                QStringLiteral("User is already logged in! Call [logout()] first!"));
        }
        const auto record = co_await database_->getClient();
        std::optional<QString> olmAccount;
        // The record counts only with all three keys; otherwise none of its fields is taken. The
        // remaining ones, such as the device id, may be absent.
        if (record && record->contains(QStringLiteral("homeserver_url")) &&
            record->contains(QStringLiteral("user_id")) &&
            record->contains(QStringLiteral("token"))) {
            homeserver = QUrl(*valueOf(*record, "homeserver_url"));
            bearerToken = valueOf(*record, "token");
            accessTokenExpiresAt_ = parseExpiry(valueOf(*record, "token_expires_at"));
            userId_ = valueOf(*record, "user_id");
            deviceId_ = valueOf(*record, "device_id");
            deviceName_ = valueOf(*record, "device_name");
            syncFilterId_ = valueOf(*record, "sync_filter_id");
            prevBatch_ = valueOf(*record, "prev_batch");
            olmAccount = valueOf(*record, "olm_account");
        }
        // The user, device, name and Olm account are replaced together, even by nothing, so that a
        // new token is not paired with the old session's device. Ids left out this way are asked
        // from the server below. The homeserver changes only when one is given.
        if (parameters.token) {
            bearerToken = parameters.token;
            accessTokenExpiresAt_ = parameters.tokenExpiresAt;
            if (parameters.homeserver) {
                homeserver = parameters.homeserver;
            }
            userId_ = parameters.userId;
            deviceId_ = parameters.deviceId;
            deviceName_ = parameters.deviceName;
            olmAccount = parameters.olmAccount;
        }
        if (parameters.refreshToken) {
            pendingRefreshToken_ = parameters.refreshToken;
        }

        // Reached when init is called while runSoftLogoutHandling is at work, for example by the
        // onSoftLogout callback. Only the tokens and ids change: the encryption manager, the rooms
        // and the sync loop are kept as they are.
        if (loginState() == LoginState::softLoggedOut) {
            // A new session while the old one is being renewed: store it and stop.
            const auto refresh = pendingRefreshToken_
                                     ? pendingRefreshToken_
                                     : (record ? valueOf(*record, "refresh_token") : std::nullopt);
            if (refresh && bearerToken && userId_) {
                co_await writeSession(false);
            }
            tellInitState(parameters, InitState::finished);
            onLoginState.add(LoginState::loggedIn);
            // Nothing clears the flag on scope exit, so each way out has to do it; a forgotten one
            // would make later calls of init throw.
            initRunning_ = false;
            co_return;
        }

        // A caller may sign in with a token and a homeserver alone; the server then names the user
        // and device the token belongs to.
        if (bearerToken && (!userId_ || !deviceId_)) {
            const WhoamiResponse owner = co_await getTokenOwner();
            userId_ = owner.userId;
            deviceId_ = owner.deviceId;
        }
        // Having no session is an ordinary result, not a failure: a first start with an empty
        // store ends here with loggedOut and no exception.
        if (!bearerToken || !homeserver || !userId_) {
            disposeEncryption();
            onLoginState.add(LoginState::loggedOut);
            Logger::instance().info(QStringLiteral("User is not logged in."));
            initRunning_ = false;
            tellInitState(parameters, InitState::finished);
            co_return;
        }

        disposeEncryption();
        if (options_.createEncryption) {
            try {
                // A factory that throws leaves the client running without encryption, whereas a
                // failure of the manager's own init below fails the whole init.
                encryption_ = options_.createEncryption(*this);
            } catch (const std::exception &e) {
                Logger::instance().error(QStringLiteral("Error initializing encryption ") +
                                         exceptionText(e));
                disposeEncryption();
            }
        }
        tellInitState(parameters, InitState::settingUpEncryption);
        if (encryption_) {
            co_await encryption_->init(olmAccount);
        }

        // storedRecord_ says whether this object has written its session, not whether the store
        // holds one: the first init inserts even after reading a record, and a later one updates
        // until clearSession resets the flag. The write comes after the encryption set-up because
        // it includes the pickled account.
        co_await writeSession(!storedRecord_);
        storedRecord_ = true;

        loadsPending_ = true;
        // Kept as a shared operation so that init, clearSession and dispose can all wait for the
        // same run. Without waitUntilLoaded, init goes on while the rooms are still loading.
        startupLoads_ = SharedOperation::start(runStartupLoads());
        presences_.clear();
        if (parameters.waitUntilLoaded) {
            co_await startupLoads_->wait();
        }

        // From here on the loggedIn state, announced just below without a suspension in between,
        // turns away a second init in place of the flag.
        initRunning_ = false;
        initRetries_ = 0;
        onLoginState.add(LoginState::loggedIn);
        Logger::instance().info(QStringLiteral("Successfully connected as ") +
                                matrixIdLocalpart(*userId_).value_or(*userId_) +
                                QStringLiteral(" with ") + homeserver->toString());

        if (parameters.startSync) {
            // A timeout of zero asks the server to answer at once instead of holding the request
            // open until something happens.
            auto firstSync = startSyncOperation(std::chrono::milliseconds(0));
            if (parameters.waitForFirstSync) {
                co_await firstSync->wait();
            }
        } else {
            backgroundSync_ = false;
        }
        tellInitState(parameters, InitState::finished);
        initRunning_ = false;
        co_return;
    } catch (const ClientInitPreconditionError &) {
        tellInitState(parameters, InitState::error);
        initRunning_ = false;
        throw;
    } catch (...) {
        // The clean-up has to wait for the server and the store, and C++ does not allow co_await
        // inside a catch handler, so the exception is carried out of the block.
        failure = std::current_exception();
    }

    Logger::instance().wtf(QStringLiteral("Client initialization failed"), failure);
    onLoginState.addError(failure);
    tellInitState(parameters, InitState::error);
    // Left in place, this attempt's token would win over the stored one at the next writeSession.
    pendingRefreshToken_.reset();
    if (sessionIsGone(failure)) {
        try {
            co_await clearSession(SessionClearReason::initFailed);
        } catch (...) {
            initRunning_ = false;
            throw;
        }
    } else {
        // The stored session, its keys and its sync position may be all that is left of
        // the account's encrypted history: a failure that does not say the session is
        // gone must not cost them. The next attempt starts over from the store.
        co_await abortSync();
        backgroundSync_ = true;
        forgetSession();
        // A retry passes no token and relies on the store, which may never have received the one
        // this caller gave. Such a caller has to call init again itself.
        if (!parameters.token) {
            scheduleInitRetry();
        }
    }
    initRunning_ = false;
    throw ClientInitException(failure);
}

// With initRetryDelay at 3 s the pauses run 3, 6, 12 and so on to 192 s; the next would be 384 s
// and is cut to the 5 minutes of maxInitRetryDelay. Limiting the shift to 10 keeps the product
// from overflowing however long the failures last. A successful init sets the count back to zero.
void Client::scheduleInitRetry() {
    if (stopped_) {
        return;
    }
    // Doubling pauses keep a server that stays away from filling the log.
    const auto delay = std::min<std::chrono::milliseconds>(
        initRetryDelay * (qint64(1) << std::min(initRetries_, 10)), maxInitRetryDelay);
    ++initRetries_;
    initRetry_ = clock().callAfter(delay, [this] { runDetached(retryInit()); });
}

QCoro::Task<void> Client::retryInit() {
    initRetry_.reset();
    // Things may have changed during the pause: the client may be disposed, or the user may have
    // signed in by hand.
    if (stopped_ || initRunning_ || loginState() == LoginState::loggedIn) {
        co_return;
    }
    ClientInitParameters parameters;
    // The retry has no caller that needs the first sync's result, so it ends as soon as the sync
    // is started.
    parameters.waitForFirstSync = false;
    try {
        co_await init(parameters);
    } catch (const ClientInitException &) {
        // Logged and reported on onLoginState by init, which also scheduled the next try.
    }
}

// Leaves storedRecord_ and the login state alone, since the store may still hold the session;
// clearSession changes both itself. With bearerToken gone, isLogged() is false at once.
void Client::forgetSession() {
    trackedUsersCache.reset();
    prevBatch_.reset();
    deviceName_.reset();
    deviceId_.reset();
    userId_.reset();
    homeserver.reset();
    syncFilterId_.reset();
    bearerToken.reset();
    accessTokenExpiresAt_.reset();
    disposeEncryption();
}

// The streams remember their last value, which a listener of the next account could otherwise
// receive from this one. onLoginState is left out because loginState() reads its latest value.
void Client::forgetAccount() {
    rooms = {};
    undecryptedEvents.clear();
    accountData_.clear();
    // Has to follow the clearing of accountData_, from which the evaluator's rules come.
    updatePushRuleEvaluator();
    presences_.clear();
    onToDeviceEvent.forgetLatest();
    onSync.forgetLatest();
    onPresence.forgetLatest();
    onPresenceChanged.forgetLatest();
    onAccountData.forgetLatest();
    onRoomStateEvent.forgetLatest();
    onTimelineEvent.forgetLatest();
    onHistoryEvent.forgetLatest();
    onNotification.forgetLatest();
    onCallEvents.forgetLatest();
    onEventUpdate.forgetLatest();
    onUserProfileUpdate.forgetLatest();
    onSendCancelled.forgetLatest();
}

QCoro::Task<void> Client::waitForStartupLoads() {
    // The local copy keeps the operation alive while waiting, even if a new init replaces
    // startupLoads_. Its error is dropped because callers here only need the loads to have ended.
    if (auto loads = startupLoads_; loads && !loads->done()) {
        try {
            co_await loads->wait();
        } catch (...) {
        }
    }
}

// Needs homeserver, bearerToken and userId_ to be set, as they are dereferenced unchecked. The
// stored record is read first because the refresh token and the OpenID Connect client id have no
// lasting copy in memory and would be lost by the write.
QCoro::Task<void> Client::writeSession(bool insert) {
    const auto record = co_await database_->getClient();
    std::optional<QString> refresh = pendingRefreshToken_;
    if (!refresh && record) {
        refresh = valueOf(*record, "refresh_token");
    }
    const std::optional<QString> oidcClientId =
        record ? valueOf(*record, "oidc_client_id") : std::nullopt;
    const std::optional<QString> olm =
        encryption_ ? encryption_->pickledAccount() : std::optional<QString>();
    StoredClientRecord session{.homeserverUrl = homeserver->toString(),
                               .token = *bearerToken,
                               .tokenExpiresAt = accessTokenExpiresAt_,
                               .refreshToken = refresh,
                               .userId = *userId_,
                               .deviceId = deviceId_,
                               .deviceName = deviceName_,
                               .prevBatch = prevBatch_,
                               .olmAccount = olm,
                               .oidcClientId = oidcClientId};
    if (insert) {
        co_await database_->insertClient(std::move(session));
    } else {
        co_await database_->updateClient(std::move(session));
    }
    // Dropped only once the write has succeeded; after a failure the token is still there for the
    // next attempt.
    pendingRefreshToken_.reset();
}

QCoro::Task<void> Client::runStartupLoads() {
    // The users' device keys are loaded by the encryption manager's own init. The
    // client may go while these run (an account removed at start-up).
    QPointer<Client> self(this);
    co_await loadRoomList();
    if (!self) {
        co_return;
    }
    sortRooms();
    co_await loadAccountData();
    if (!self) {
        co_return;
    }
    // What the reads above brought into the store's page cache is not needed again soon.
    try {
        // The loaded data is already in memory, so a failure here is logged and does not fail the
        // start-up loads.
        co_await database_->releaseCachedPages();
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to release the store's cached pages"), e);
    }
}

QCoro::Task<void> Client::loadAccountData() {
    QPointer<Client> self(this);
    const auto entries = co_await database_->accountDataBox().getAllValues(
        ClientDatabase::skipUnreadable(QStringLiteral("account data")));
    if (!self) {
        co_return;
    }
    // Filled aside and then swapped in whole, so types the store no longer has disappear from
    // memory too.
    QMap<QString, BasicEvent> loaded;
    for (const auto &[type, content] : entries) {
        loaded.insert(type, BasicEvent(type, content));
    }
    accountData_ = loaded;
    updatePushRuleEvaluator();
}

// Empties the store first, then memory, and tells the listeners last, so they find a client
// without a session. Memory is emptied and loggedOut announced even when the store could not be
// cleared.
QCoro::Task<void> Client::clearSession(SessionClearReason reason) {
    Logger::instance().info(QStringLiteral("Clearing the session because of ") + toText(reason));
    // What the next account reports must not carry this one's user and room ids.
    Logger::instance().entries.clear();
    // Carries the outcome past the catch block, where dispose could not be awaited.
    bool cleared = false;
    try {
        co_await abortSync();
        // A load still under way would bring the old rooms back after they are gone.
        co_await waitForStartupLoads();
        co_await database_->clear();
        backgroundSync_ = true;
        cleared = true;
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to clear database"), e);
    }
    if (!cleared) {
        // The file itself stays: a store that cannot be emptied is kept for
        // inspection rather than deleted, and this client never runs again.
        co_await dispose();
    }
    forgetSession();
    storedRecord_ = false;
    forgetAccount();
    onSessionClear.add(reason);
    onLoginState.add(LoginState::loggedOut);
}

QCoro::Task<void> Client::dispose(bool closeDatabase) {
    // Set before the first suspension, so that a retry that is already due finds it and does
    // nothing.
    stopped_ = true;
    initRetry_.reset();
    // Nothing of a disposed client may wait for ever: requests under way fail now, and so
    // do waits for a sync that will not come. What they were part of ends on its error.
    // Whatever this client still waits for from the server, nobody will read.
    requests_->close();
    const auto disposed =
        std::make_exception_ptr(Exception(QStringLiteral("The client was disposed")));
    onSync.close(disposed);
    co_await abortSync();
    // Nothing of this client may still run on its store once it is disposed.
    co_await waitForStartupLoads();
    if (encryption_) {
        // The manager's writes go to the same database and must finish before the manager is
        // dropped and the store closed.
        co_await encryption_->waitForPendingWrites();
    }
    disposeEncryption();
    // With false the database stays open for the caller, who then has to close it.
    if (closeDatabase) {
        try {
            co_await database_->close();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Failed to close database: "), e);
        }
    }
}

// With a window of 120000 ms, a token that expires in 90 s is renewed now, and so is one already
// expired, whose distance is negative. A token without a known expiry is left alone.
QCoro::Task<void> Client::refreshTokenIfExpiringWithin(std::chrono::milliseconds window) {
    if (accessTokenExpiresAt_ &&
        clock().now().msecsTo(*accessTokenExpiresAt_) <= qint64(window.count())) {
        co_await handleSoftLogout();
    }
}

// Callers that arrive during a renewal join it and receive the same error if the session is lost.
// A normal return does not prove that the token was renewed: during the pause after a failure
// nothing is sent at all.
QCoro::Task<void> Client::handleSoftLogout() {
    if (!softLogout_ || softLogout_->done()) {
        if (refreshNotBefore_ && clock().now() < *refreshNotBefore_) {
            // The last refresh failed a moment ago: the sync loop waits until it may try
            // again rather than asking the server in a loop.
            throttleUntil_ = std::max(throttleUntil_, *refreshNotBefore_);
            co_return;
        }
        softLogout_ = SharedOperation::start(runSoftLogoutHandling());
    }
    // Holds the operation for as long as this caller waits, whatever becomes of the member
    // meanwhile.
    auto running = softLogout_;
    co_await running->wait();
}

// Has three outcomes. Success announces loggedIn and resets the pause; a lost session is cleared
// and its error rethrown; other failures return normally after setting the next pause, with the
// state still softLoggedOut.
QCoro::Task<void> Client::runSoftLogoutHandling() {
    onLoginState.add(LoginState::softLoggedOut);
    std::exception_ptr sessionLost;
    try {
        if (options_.onSoftLogout) {
            co_await options_.onSoftLogout(*this);
        } else {
            co_await refreshAccessToken();
        }
        refreshNotBefore_.reset();
        refreshRetryDelay_ = std::chrono::milliseconds(0);
        onLoginState.add(LoginState::loggedIn);
    } catch (const MatrixException &e) {
        Logger::instance().warning(
            QStringLiteral("Unable to refresh session after soft logout. Clearing session..."), e);
        sessionLost = std::current_exception();
    } catch (const SessionRefreshUnavailableException &e) {
        Logger::instance().warning(
            QStringLiteral("Unable to refresh session after soft logout. Clearing session..."), e);
        sessionLost = std::current_exception();
    } catch (const OidcError &e) {
        // Only a refresh token the OpenID Connect server no longer grants ends the session;
        // its other errors are worth another try like a network failure.
        if (e.error() == QLatin1String("invalid_grant")) {
            Logger::instance().warning(
                QStringLiteral("Unable to refresh session after soft logout. Clearing session..."),
                e);
            sessionLost = std::current_exception();
        } else {
            Logger::instance().error(
                QStringLiteral("Unable to refresh session after soft logout. Try again..."), e);
            delayNextRefresh();
        }
    } catch (const std::exception &e) {
        Logger::instance().error(
            QStringLiteral("Unable to refresh session after soft logout. Try again..."), e);
        delayNextRefresh();
    }
    // Done after the handlers because clearSession has to be awaited. The exception is rethrown
    // last, so waiting callers see it only when the session is gone.
    if (sessionLost) {
        refreshNotBefore_.reset();
        refreshRetryDelay_ = std::chrono::milliseconds(0);
        co_await clearSession(SessionClearReason::softLogoutRefreshFailed);
        std::rethrow_exception(sessionLost);
    }
}

// The pauses run 2, 4, 8 and so on to 256 s, then stay at the 5 minutes of maxRefreshRetryDelay. A
// delay of zero marks that no failure came before.
void Client::delayNextRefresh() {
    refreshRetryDelay_ = refreshRetryDelay_.count() == 0
                             ? firstRefreshRetryDelay
                             : std::min(2 * refreshRetryDelay_, maxRefreshRetryDelay);
    refreshNotBefore_ = clock().now().addMSecs(refreshRetryDelay_.count());
    // The pause of the refresh paces the sync loop now, in place of its own.
    throttleUntil_ = *refreshNotBefore_;
}

// Takes the refresh token from the store, not from memory, and renews at the OpenID Connect server
// when the record names a client id, else at the homeserver. Both answers are brought into one
// result, so the session is updated in a single place.
QCoro::Task<void> Client::refreshAccessToken() {
    const auto record = co_await database_->getClient();
    const auto refresh = record ? valueOf(*record, "refresh_token") : std::nullopt;
    if (!refresh) {
        throw SessionRefreshUnavailableException(QStringLiteral("No refresh token available"));
    }
    if (!homeserver || !userId_ || !deviceId_) {
        throw Exception(QStringLiteral("Cannot refresh access token when not logged in"));
    }
    std::optional<TokenRefreshResult> refreshed;
    if (const auto oidcClientId = valueOf(*record, "oidc_client_id")) {
        refreshed = co_await refreshOidcToken(*oidcClientId, *refresh);
    } else {
        std::optional<TokenRefreshResponse> answer;
        try {
            answer = co_await MatrixApi::refresh(*refresh);
        } catch (const MatrixException &e) {
            // This code says the homeserver does not know the request. It becomes the same
            // exception as having no refresh token, which runSoftLogoutHandling takes as the end
            // of the session.
            if (e.error() != MatrixError::M_UNRECOGNIZED) {
                throw;
            }
            throw SessionRefreshUnavailableException(
                QStringLiteral("The homeserver does not renew sessions: ") + e.toString());
        }
        refreshed = TokenRefreshResult::fromRefreshResponse(*answer);
    }
    const TokenRefreshResult &result = *refreshed;
    bearerToken = result.accessToken;
    // An answer without a lifetime also removes the old expiry, which belonged to the replaced
    // token.
    accessTokenExpiresAt_ = result.expiresIn
                                ? std::optional(clock().now().addMSecs(result.expiresIn->count()))
                                : std::nullopt;
    // A server may answer without a new refresh token, and the old one then stays in use. Writing
    // at once matters because a replaced token that is lost cannot be had again.
    pendingRefreshToken_ = result.refreshToken.value_or(*refresh);
    co_await writeSession(false);
}

// Pending room keys are uploaded first, and a failure there stops the logout with the session
// intact. After that point the local session is cleared whatever the server answers.
QCoro::Task<void> Client::logout() {
    if (encryption_) {
        try {
            co_await encryption_->uploadPendingRoomKeys();
        } catch (const std::exception &e) {
            // Signing out now would lose the room keys that never reached the backup,
            // and with them the history they decrypt: keep the session for another try.
            Logger::instance().error(QStringLiteral("Logout failed"), e);
            throw;
        }
    }
    std::exception_ptr failure;
    try {
        const auto record = co_await database_->getClient();
        const auto oidcClientId = record ? valueOf(*record, "oidc_client_id") : std::nullopt;
        if (oidcClientId) {
            co_await revokeOidcToken(*oidcClientId, bearerToken.value_or(QString()));
        } else {
            co_await MatrixApi::logout();
        }
    } catch (...) {
        // Kept until the local session is cleared: an unreachable server must not hold the user
        // signed in here, yet the caller still learns that the server side may live on.
        failure = std::current_exception();
    }
    if (failure) {
        Logger::instance().error(QStringLiteral("Logout failed"), failure);
    }
    co_await clearSession(SessionClearReason::logout);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<Event> Client::decryptRoomEvent(Event event) {
    // Without a manager the event comes back unchanged, so callers must expect one that is still
    // encrypted.
    if (!encryption_) {
        co_return event;
    }
    co_return co_await encryption_->decryptRoomEvent(std::move(event));
}

QCoro::Task<QJsonObject> Client::encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                            QString type) {
    // Throws instead of returning the content as it came, which would let plain text go out to an
    // encrypted room.
    if (!encryption_) {
        throw EncryptionUnavailableException(
            QStringLiteral("This room is encrypted, but encryption is not set up on this device"));
    }
    co_return co_await encryption_->encryptGroupMessagePayload(std::move(roomId),
                                                               std::move(content), std::move(type));
}

QCoro::Task<void> Client::requestSessionKey(QString roomId, QString sessionId, QString senderKey) {
    // Without a manager there is nothing to ask with, and the call ends without an error.
    if (!encryption_) {
        co_return;
    }
    co_await encryption_->requestSessionKey(std::move(roomId), std::move(sessionId),
                                            std::move(senderKey));
}

} // namespace zv
