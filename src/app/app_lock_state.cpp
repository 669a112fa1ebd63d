#include "app/app_lock_state.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/on_thread_pool.h"
#include "app/app_lock_suspended.h"
#include "app/secure_values.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace zv {

namespace {

const QString hashPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int saltLength = 16;
constexpr int hashLength = 32;

QByteArray derive(const QString &pin, const QByteArray &salt, int rounds) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt,
                                              rounds, hashLength);
}

// Every byte is looked at, so the time taken does not tell how much matched.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

bool isPointerOrKeyEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isValidPin(const QString &pin) {
    if (pin.size() < 4) {
        return false;
    }
    bool parsed = false;
    pin.toLongLong(&parsed, 10);
    if (!parsed) {
        // Long PINs exceed the integer range but are still decimal.
        for (const QChar c : pin) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return false;
            }
        }
    }
    return true;
}

StoredPin StoredPin::fromPin(const QString &pin) {
    StoredPin stored;
    stored.length = int(pin.size());
    stored.salt.resize(saltLength);
    QRandomGenerator::system()->generate(stored.salt.begin(), stored.salt.end());
    stored.hash = derive(pin, stored.salt, stored.rounds);
    return stored;
}

std::optional<StoredPin> StoredPin::fromText(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 5 || parts[0] != hashPrefix) {
        return std::nullopt;
    }
    StoredPin stored;
    bool roundsRead = false;
    bool lengthRead = false;
    stored.rounds = parts[1].toInt(&roundsRead);
    stored.length = parts[2].toInt(&lengthRead);
    stored.salt = QByteArray::fromBase64(parts[3].toLatin1());
    stored.hash = QByteArray::fromBase64(parts[4].toLatin1());
    if (!roundsRead || !lengthRead || stored.rounds < 1 || stored.salt.isEmpty() ||
        stored.hash.size() != hashLength) {
        return std::nullopt;
    }
    return stored;
}

QString StoredPin::toText() const {
    return QStringList{hashPrefix, QString::number(rounds), QString::number(length),
                       QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64())}
        .join(QLatin1Char(':'));
}

bool StoredPin::matches(const QString &pin) const {
    return sameBytes(derive(pin, salt, rounds), hash);
}

AppLockState::AppLockState(Environment environment, AppLockStartState start, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , useBiometrics_(start.useBiometrics)
    , pinReadFailed_(start.pinReadFailed) {
    setPinEntry(std::move(start.pin));
    locked_ = isLockEnabled() || pinReadFailed_;
    connect(&appLockSuspended(), &AppLockSuspended::changed, this,
            &AppLockState::restartInactivityTimer);
    if (environment_.desktop && QCoreApplication::instance()) {
        // Sees every key and pointer event of the app and never consumes one.
        QCoreApplication::instance()->installEventFilter(this);
    }
    restartInactivityTimer();
}

AppLockState::~AppLockState() {
    *alive_ = false;
    inactivityTimer_.reset();
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool AppLockState::isDesktopPlatform() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || (defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID))
    return true;
#else
    return false;
#endif
}

bool AppLockState::eventFilter(QObject *watched, QEvent *event) {
    if (isPointerOrKeyEvent(event->type())) {
        restartInactivityTimer();
    }
    return QObject::eventFilter(watched, event);
}

int AppLockState::pinLength() const {
    if (!pinEntry_) {
        return 6;
    }
    if (const std::optional<StoredPin> stored = StoredPin::fromText(*pinEntry_)) {
        return stored->length;
    }
    return int(pinEntry_->size());
}

bool AppLockState::isLockEnabled() const {
    return !suspended_ && pinLocks_;
}

void AppLockState::setPinEntry(std::optional<QString> entry) {
    pinEntry_ = std::move(entry);
    // Read here once: every key and pointer event asks whether the lock is on.
    pinLocks_ = false;
    if (pinEntry_) {
        const std::optional<StoredPin> stored = StoredPin::fromText(*pinEntry_);
        pinLocks_ = stored ? stored->length >= 4 : isValidPin(*pinEntry_);
    }
}

void AppLockState::setSuspended(bool suspended) {
    suspended_ = suspended;
    restartInactivityTimer();
}

void AppLockState::setLocked(bool locked) {
    if (locked_ != locked) {
        locked_ = locked;
        emit changed();
    }
}

QCoro::Task<std::optional<QString>> AppLockState::readPinEntry() {
    CredentialStore &store = *environment_.credentials;
    std::optional<QString> entry = co_await readSecureValue(store, app_lock_keys::pin);
    if (entry && !StoredPin::fromText(*entry) && isValidPin(*entry)) {
        const QString pin = *entry;
        const auto hash = [pin] { return StoredPin::fromPin(pin).toText(); };
        const QString hashed = co_await onThreadPool(hash);
        co_await writeSecureValue(store, app_lock_keys::pin, hashed);
        entry = hashed;
    }
    co_return entry;
}

QCoro::Task<void> AppLockState::start() {
    std::weak_ptr<bool> alive = alive_;
    co_await clearPinWhenSignedOut();
    if (!alive.lock()) {
        co_return;
    }
    if (pinReadFailed_) {
        co_await retryPinRead();
        co_return;
    }
    if (pinEntry_ && !StoredPin::fromText(*pinEntry_) && isValidPin(*pinEntry_)) {
        try {
            std::optional<QString> entry = co_await readPinEntry();
            if (!alive.lock()) {
                co_return;
            }
            setPinEntry(std::move(entry));
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to read PIN, keeping the app locked"),
                                       std::current_exception());
        }
    }
    if (isLockEnabled() && useBiometrics_) {
        co_await unlockWithBiometrics();
    }
}

void AppLockState::onLifecycleChanged(Qt::ApplicationState state) {
    inBackground_ = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    const bool resumed = state == Qt::ApplicationActive;
    if (resumed && pinReadFailed_) {
        runDetached(retryPinRead());
    }
    if (isLockEnabled() && inBackground_ && !appLockSuspended().value()) {
        lockNow();
    }
    if (locked_ && useBiometrics_ && resumed && !promptShown_) {
        runDetached([](AppLockState *self) -> QCoro::Task<void> {
            co_await self->unlockWithBiometrics();
        }(this));
    }
    restartInactivityTimer();
}

void AppLockState::onWindowShownChanged(bool shown) {
    onLifecycleChanged(shown ? Qt::ApplicationActive : Qt::ApplicationHidden);
}

void AppLockState::restartInactivityTimer() {
    if (!environment_.desktop || appLockSuspended().value() || !isLockEnabled() || locked_) {
        inactivityTimer_.reset();
        return;
    }
    if (inBackground_) {
        lockNow();
        return;
    }
    // Input only moves the start of the idle time; the one timer, when it runs out, waits
    // again for what is left of it.
    lastInputMs_ = environment_.clock->nowMs();
    if (!inactivityTimer_) {
        armInactivityTimer(inactivityTimeout);
    }
}

void AppLockState::armInactivityTimer(std::chrono::milliseconds wait) {
    std::weak_ptr<bool> alive = alive_;
    inactivityTimer_ = environment_.clock->callAfter(wait, [this, alive] {
        if (!alive.lock()) {
            return;
        }
        const std::chrono::milliseconds idle(environment_.clock->nowMs() - lastInputMs_);
        if (idle < inactivityTimeout) {
            armInactivityTimer(inactivityTimeout - idle);
        } else if (!appLockSuspended().value()) {
            lockNow();
        } else {
            inactivityTimer_.reset();
        }
    });
}

void AppLockState::lockNow() {
    inactivityTimer_.reset();
    setLocked(true);
}

QCoro::Task<bool> AppLockState::unlockWithBiometrics() {
    if (promptRunning_) {
        co_return false;
    }
    promptShown_ = true;
    promptRunning_ = true;
    std::weak_ptr<bool> alive = alive_;
    bool success = false;
    try {
        if (!environment_.biometrics) {
            throw BiometricUnavailableException(QStringLiteral("No biometric authenticator"));
        }
        success = co_await environment_.biometrics->authenticate(environment_.unlockReason);
    } catch (const BiometricErrorException &) {
        Logger::instance().debug(QStringLiteral("Biometric unlock did not complete"));
    } catch (const BiometricUnavailableException &) {
        Logger::instance().debug(QStringLiteral("Biometric unlock unavailable"));
    } catch (...) {
        if (alive.lock()) {
            promptRunning_ = false;
        }
        throw;
    }
    if (!alive.lock()) {
        co_return false;
    }
    promptRunning_ = false;
    if (!success || inBackground_) {
        co_return false;
    }
    runDetached(resetWrongPinCount());
    promptShown_ = false;
    setLocked(false);
    restartInactivityTimer();
    co_return true;
}

QCoro::Task<bool> AppLockState::authenticateBiometrics(QString reason) {
    BiometricAuthenticator *biometrics = environment_.biometrics;
    if (!biometrics) {
        throw BiometricUnavailableException(QStringLiteral("No biometric authenticator"));
    }
    co_return co_await biometrics->authenticate(std::move(reason));
}

QCoro::Task<void> AppLockState::retryPinRead() {
    std::weak_ptr<bool> alive = alive_;
    try {
        std::optional<QString> entry = co_await readPinEntry();
        const std::optional<QString> biometrics =
            co_await readSecureValue(*environment_.credentials, app_lock_keys::useBiometrics);
        if (!alive.lock() || !pinReadFailed_) {
            co_return;
        }
        pinReadFailed_ = false;
        setPinEntry(std::move(entry));
        useBiometrics_ = biometrics == QLatin1String("true");
        locked_ = isLockEnabled();
        emit changed();
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to read PIN, keeping the app locked"),
                                   std::current_exception());
        co_return;
    }
    if (locked_ && useBiometrics_) {
        co_await unlockWithBiometrics();
    }
}

QCoro::Task<bool> AppLockState::tryUnlock(QString pin) {
    co_return co_await checkPin(std::move(pin)) == PinCheck::right;
}

QCoro::Task<PinCheck> AppLockState::checkPin(QString pin) {
    std::weak_ptr<bool> alive = alive_;
    if ((co_await wrongPinBlockedFor()).count() > 0 || !alive.lock()) {
        co_return PinCheck::blocked;
    }
    if (pinReadFailed_) {
        co_await retryPinRead();
        if (!alive.lock()) {
            co_return PinCheck::unreadable;
        }
        if (pinReadFailed_) {
            co_return PinCheck::unreadable;
        }
    }
    if (!pinEntry_) {
        co_return PinCheck::wrong;
    }
    // The hash takes a noticeable time: it runs on the pool, with its own copies.
    const QString entry = *pinEntry_;
    const auto compare = [entry, pin] {
        std::optional<StoredPin> stored = StoredPin::fromText(entry);
        if (!stored && isValidPin(entry)) {
            // An entry from before hashing, until start() has moved it.
            return entry == pin;
        }
        return stored && stored->matches(pin);
    };
    const bool right = co_await onThreadPool(compare);
    if (!alive.lock()) {
        co_return right ? PinCheck::right : PinCheck::wrong;
    }
    if (!right) {
        co_return PinCheck::wrong;
    }
    runDetached(resetWrongPinCount());
    promptShown_ = false;
    setLocked(false);
    restartInactivityTimer();
    co_return PinCheck::right;
}

bool AppLockState::biometricsAvailable() const {
    return environment_.biometrics && environment_.biometrics->isAvailable();
}

QCoro::Task<void> AppLockState::setPin(std::optional<QString> pin) {
    if (pin && !isValidPin(*pin)) {
        throw InvalidPinException();
    }
    std::weak_ptr<bool> alive = alive_;
    std::optional<QString> entry;
    if (pin) {
        const QString chosen = *pin;
        const auto hash = [chosen] { return StoredPin::fromPin(chosen).toText(); };
        entry = co_await onThreadPool(hash);
        if (!alive.lock()) {
            co_return;
        }
    }
    co_await writeSecureValue(*environment_.credentials, app_lock_keys::pin, entry);
    if (!alive.lock()) {
        co_return;
    }
    setPinEntry(entry);
    pinReadFailed_ = false;
    if (!entry) {
        locked_ = false;
    }
    emit changed();
    restartInactivityTimer();
}

QCoro::Task<void> AppLockState::setUseBiometrics(bool use) {
    std::weak_ptr<bool> alive = alive_;
    co_await writeSecureValue(*environment_.credentials, app_lock_keys::useBiometrics,
                              use ? QStringLiteral("true") : QStringLiteral("false"));
    if (alive.lock()) {
        useBiometrics_ = use;
        emit changed();
    }
}

QCoro::Task<void> AppLockState::signOutForgottenPin() {
    if (promptRunning_ && environment_.biometrics) {
        environment_.biometrics->stopAuthentication();
    }
    if (environment_.signOutAll) {
        co_await environment_.signOutAll();
    }
    co_await setUseBiometrics(false);
    co_await setPin(std::nullopt);
}

QCoro::Task<void> AppLockState::clearPinWhenSignedOut() {
    if (environment_.anyClientSignedIn && !environment_.anyClientSignedIn() && pinEntry_) {
        co_await setPin(std::nullopt);
    }
}

void AppLockState::submitPin(const QString &pin) {
    runDetached(submit(pin.trimmed()));
}

QCoro::Task<void> AppLockState::submit(QString pin) {
    std::weak_ptr<bool> alive = alive_;
    const std::chrono::milliseconds blocked = co_await wrongPinBlockedFor();
    if (!alive.lock()) {
        co_return;
    }
    if (blocked.count() > 0) {
        emit pinRefused(int((blocked.count() + 999) / 1000));
        co_return;
    }
    const PinCheck check = co_await checkPin(pin);
    if (check != PinCheck::wrong || !alive.lock()) {
        co_return;
    }
    const std::chrono::seconds delay = co_await recordWrongPin();
    if (alive.lock()) {
        emit pinRefused(int(delay.count()));
    }
}

std::chrono::seconds AppLockState::wrongPinDelay(int failures) {
    const int exponent = std::min(std::max(failures - 1, 0), 12);
    return std::min(std::chrono::seconds(5 * (qint64(1) << exponent)), std::chrono::seconds(3600));
}

QCoro::Task<std::chrono::seconds> AppLockState::recordWrongPin() {
    CredentialStore &store = *environment_.credentials;
    const std::shared_ptr<Clock> clock = environment_.clock;
    int failures = 0;
    try {
        failures = (co_await store.read(app_lock_keys::failures)).value_or(QString()).toInt();
    } catch (...) {
        // An unreadable count still blocks, from the first step.
    }
    ++failures;
    const std::chrono::seconds delay = wrongPinDelay(failures);
    const qint64 until = clock->nowMs() + qint64(delay.count()) * 1000;
    try {
        co_await store.write(app_lock_keys::failures, QString::number(failures));
        co_await store.write(app_lock_keys::blockedUntil, QString::number(until));
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to keep wrong PIN count"),
                                   std::current_exception());
    }
    co_return delay;
}

QCoro::Task<std::chrono::milliseconds> AppLockState::wrongPinBlockedFor() {
    std::optional<QString> until;
    try {
        until = co_await environment_.credentials->read(app_lock_keys::blockedUntil);
    } catch (...) {
        co_return std::chrono::milliseconds(0);
    }
    const std::optional<qint64> end = blockedUntilMs(until.value_or(QString()));
    const qint64 left = end ? *end - environment_.clock->nowMs() : 0;
    co_return std::chrono::milliseconds(left > 0 ? left : 0);
}

std::optional<qint64> AppLockState::blockedUntilMs(const QString &stored) {
    bool read = false;
    const qint64 value = stored.toLongLong(&read);
    if (!read) {
        return std::nullopt;
    }
    // Below this a value is seconds: as milliseconds it would lie in 1973, as seconds in 5138.
    constexpr qint64 firstMilliseconds = 100'000'000'000;
    return value < firstMilliseconds ? value * 1000 : value;
}

QCoro::Task<void> AppLockState::resetWrongPinCount() {
    try {
        co_await environment_.credentials->remove(app_lock_keys::failures);
        co_await environment_.credentials->remove(app_lock_keys::blockedUntil);
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to reset wrong PIN count"),
                                   std::current_exception());
    }
}

} // namespace zv
