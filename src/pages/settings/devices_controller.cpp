#include "pages/settings/devices_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/exception_to_user_text.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "company/admin/admin_api_error_text.h"
#include "services/event_date_texts.h"
#include "services/l10n.h"

#include <QPointer>
#include <QUrlQuery>
#include <QVariantMap>

#include <algorithm>

namespace zv {

namespace {
QString nameOf(const Device &device) {
    const QString name = device.displayName.value_or(QString());
    return name.isEmpty() ? qtTrId("devicesDevice") : name;
}
} // namespace

QString deviceIconName(const Device &device, bool thisDevice, DevicePlatform platform) {
    if (thisDevice) {
        switch (platform) {
        case DevicePlatform::windows:
            return QStringLiteral("desktop_windows");
        case DevicePlatform::macos:
            return QStringLiteral("desktop_mac");
        case DevicePlatform::linuxDesktop:
            return QStringLiteral("computer");
        case DevicePlatform::ios:
            return QStringLiteral("phone_iphone");
        case DevicePlatform::android:
            return QStringLiteral("phone_android");
        case DevicePlatform::other:
            return QStringLiteral("devices");
        }
    }
    const QString name = device.displayName.value_or(QString()).toLower();
    if (name.contains(QLatin1String("windows"))) {
        return QStringLiteral("desktop_windows");
    }
    if (name.contains(QLatin1String("iphone")) || name.contains(QLatin1String("ipad")) ||
        name.contains(QLatin1String("ios"))) {
        return QStringLiteral("phone_iphone");
    }
    if (name.contains(QLatin1String("android"))) {
        return QStringLiteral("phone_android");
    }
    if (name.contains(QLatin1String("mac"))) {
        return QStringLiteral("desktop_mac");
    }
    return QStringLiteral("computer");
}

DevicesController::DevicesController(DevicesEnvironment environment, QObject *parent)
    : PageState(parent)
    , env_(std::move(environment)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &DevicesController::changed);
}

void DevicesController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    bumpGeneration();
    busy_ = false;
    if (telegram_) {
        telegram_->onChanged = nullptr;
    }
    telegram_.reset();
    const std::shared_ptr<Client> client = activeClient();
    if (client && telegramShown() && env_.telegramStatus) {
        telegram_ = env_.telegramStatus(client);
    }
    if (telegram_) {
        const QPointer<DevicesController> self(this);
        telegram_->onChanged = [self] {
            if (self) {
                emit self->changed();
            }
        };
        telegram_->refresh();
    }
    reloadDevices();
}

bool DevicesController::telegramLoading() const {
    return telegram_ && telegram_->loading();
}

QVariantList DevicesController::telegramLogins() const {
    QVariantList rows;
    if (!telegram_) {
        return rows;
    }
    for (const TelegramLogin &login : telegram_->logins()) {
        rows.append(QVariantMap{{QStringLiteral("id"), login.id},
                                {QStringLiteral("name"), login.name},
                                {QStringLiteral("subtitle"), login.subtitle},
                                {QStringLiteral("status"), login.status},
                                {QStringLiteral("statusRole"), login.statusRole},
                                {QStringLiteral("statusDot"), login.statusDot}});
    }
    return rows;
}

QString DevicesController::telegramSubtitle() const {
    if (telegram_ && telegram_->loading()) {
        return {};
    }
    if (telegram_ && !telegram_->logins().isEmpty()) {
        return qtTrId("devicesTelegramLinkAnother");
    }
    return qtTrId("devicesTelegramConnect");
}

QString DevicesController::telegramFailure() const {
    if (!telegram_ || telegram_->loading() || !telegram_->failed()) {
        return {};
    }
    const QString text = telegram_->failureText();
    return text.isEmpty() ? qtTrId("devicesTelegramNotConnected") : text;
}

void DevicesController::manageTelegram() {
    if (env_.go) {
        env_.go(telegramSettingsLocation);
    }
}

void DevicesController::openTelegramAccount(const QString &loginId) {
    if (env_.go) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("account"), loginId);
        env_.go(telegramSettingsLocation + QLatin1Char('?') + query.toString(QUrl::FullyEncoded));
    }
}

void DevicesController::reloadDevices() {
    devices_.reset();
    errorText_.reset();
    emit changed();
    if (activeClient()) {
        runDetached(loadDevices());
    }
}

QCoro::Task<void> DevicesController::loadDevices() {
    const std::shared_ptr<Client> client = activeClient();
    if (devices_ || !client) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    std::optional<QList<Device>> devices;
    std::exception_ptr failure;
    try {
        devices = co_await client->getDevices();
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to load the devices"), failure);
    }
    if (!ticket) {
        co_return;
    }
    if (failure) {
        errorText_ = exceptionToUserText(failure);
    } else {
        devices_ = devices.value_or(QList<Device>());
    }
    emit changed();
}

std::optional<Device> DevicesController::ownDevice() const {
    if (!devices_ || !activeClient()) {
        return std::nullopt;
    }
    const std::optional<QString> &own = activeClient()->deviceID();
    for (const Device &device : *devices_) {
        if (own && device.deviceId == *own) {
            return device;
        }
    }
    return std::nullopt;
}

QList<Device> DevicesController::others() const {
    if (!devices_) {
        return {};
    }
    const std::optional<Device> own = ownDevice();
    QList<Device> others;
    bool ownSkipped = false;
    for (const Device &device : *devices_) {
        if (own && !ownSkipped && device.deviceId == own->deviceId) {
            ownSkipped = true;
            continue;
        }
        others.append(device);
    }
    std::stable_sort(others.begin(), others.end(), [](const Device &a, const Device &b) {
        return a.lastSeenTs.value_or(0) > b.lastSeenTs.value_or(0);
    });
    return others;
}

std::optional<Device> DevicesController::deviceWithId(const QString &deviceId) const {
    if (devices_) {
        for (const Device &device : *devices_) {
            if (device.deviceId == deviceId) {
                return device;
            }
        }
    }
    return std::nullopt;
}

DeviceRow DevicesController::rowOf(const Device &device, bool thisDevice) const {
    DeviceRow row;
    row.deviceId = device.deviceId;
    row.name = nameOf(device);
    row.iconName = deviceIconName(device, thisDevice, env_.platform);
    row.thisDevice = thisDevice;
    if (device.lastSeenTs.value_or(0) > 0) {
        const QDateTime seen = QDateTime::fromMSecsSinceEpoch(*device.lastSeenTs);
        row.lastActive =
            qtTrId("devicesLastActive").arg(formatEventDate(seen.toLocalTime(), env_.clock->now()));
    }
    return row;
}

bool DevicesController::hasThisDevice() const {
    return ownDevice().has_value();
}

DeviceRow DevicesController::thisDevice() const {
    const std::optional<Device> own = ownDevice();
    return own ? rowOf(*own, true) : DeviceRow();
}

QList<DeviceRow> DevicesController::otherDevices() const {
    QList<DeviceRow> rows;
    for (const Device &device : others()) {
        rows.append(rowOf(device, false));
    }
    return rows;
}

void DevicesController::signOut(const QString &deviceId) {
    if (const std::optional<Device> device = deviceWithId(deviceId)) {
        runDetached(signOutDevices({*device}));
    }
}

void DevicesController::signOutOthers() {
    const QList<Device> all = others();
    if (!all.isEmpty()) {
        runDetached(signOutDevices(all));
    }
}

QCoro::Task<void> DevicesController::signOutDevices(QList<Device> devices) {
    const std::shared_ptr<Client> client = activeClient();
    if (busy_ || !client || devices.isEmpty() || !env_.dialogs) {
        co_return;
    }
    const QPointer<DevicesController> self(this);
    const Ticket ticket = this->ticket();
    DialogHost *dialogs = env_.dialogs;
    const auto deleteDevices = env_.deleteDevices;
    const auto go = env_.go;
    busy_ = true;
    emit changed();
    const auto done = [self] {
        if (self) {
            self->busy_ = false;
            emit self->changed();
        }
    };
    AlertDialog::Options options;
    options.title = devices.size() == 1
                        ? qtTrId("devicesSignOutQuestion").arg(nameOf(devices.first()))
                        : qtTrId("devicesSignOutOthersQuestion");
    options.okLabel = qtTrId("settingsLogout");
    options.cancelLabel = qtTrId("cancel");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*dialogs, options);
    if (answer != OkCancelResult::ok || !ticket) {
        done();
        co_return;
    }
    QStringList ids;
    for (const Device &device : devices) {
        ids.append(device.deviceId);
    }
    const std::optional<QString> own = client->deviceID();
    std::exception_ptr failure;
    try {
        if (!deleteDevices) {
            throw Exception(QStringLiteral("Devices cannot be signed out in this build"));
        }
        co_await deleteDevices(client, ids);
        if (own && ids.contains(*own)) {
            co_await client->clearSession(SessionClearReason::logout);
            if (ticket && go) {
                go(QStringLiteral("/"));
            }
        } else if (ticket && self) {
            self->reloadDevices();
        }
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to sign devices out"), failure);
    }
    if (failure && ticket && self) {
        emit self->messageShown(isCompanyRateLimit(failure) ? adminApiErrorText(failure)
                                                            : qtTrId("devicesSignOutFailed"),
                                messageDurationMs);
    }
    done();
}

void DevicesController::rename(const QString &deviceId) {
    if (const std::optional<Device> device = deviceWithId(deviceId)) {
        runDetached(renameDevice(*device));
    }
}

QString DevicesController::deviceActionsTitle(const QString &deviceId) const {
    const std::optional<Device> device = deviceWithId(deviceId);
    return device ? nameOf(*device) : qtTrId("devicesDevice");
}

QList<ActionSheetOption> DevicesController::deviceActionOptions() {
    return {
        {qtTrId("devicesRename"), QVariant::fromValue(int(DeviceAction::rename)),
         QStringLiteral("edit_outlined"), false},
        {qtTrId("settingsLogout"), QVariant::fromValue(int(DeviceAction::remove)),
         QStringLiteral("delete"), true},
    };
}

QVariantList DevicesController::deviceActions() const {
    QVariantList options;
    const QList<ActionSheetOption> all = deviceActionOptions();
    for (const ActionSheetOption &option : all) {
        options.append(QVariantMap{{QStringLiteral("label"), option.label},
                                   {QStringLiteral("value"), option.value},
                                   {QStringLiteral("icon"), option.icon},
                                   {QStringLiteral("destructive"), option.destructive}});
    }
    return options;
}

void DevicesController::chooseDeviceAction(const QString &deviceId, int action) {
    switch (DeviceAction(action)) {
    case DeviceAction::rename:
        rename(deviceId);
        return;
    case DeviceAction::remove:
        signOut(deviceId);
        return;
    }
}

QCoro::Task<void> DevicesController::renameDevice(Device device) {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !env_.dialogs) {
        co_return;
    }
    const QPointer<DevicesController> self(this);
    const Ticket ticket = this->ticket();
    DialogHost *dialogs = env_.dialogs;
    const std::shared_ptr<Clock> clock = env_.clock;
    AlertDialog::Options options;
    options.title = qtTrId("devicesRename");
    options.okLabel = qtTrId("ok");
    options.cancelLabel = qtTrId("cancel");
    options.initialText = device.displayName.value_or(QString());
    const std::optional<QString> name = co_await showTextInputDialog(*dialogs, options);
    if (!name || !ticket) {
        co_return;
    }
    // The name is taken as typed, spaces and all.
    const QString deviceId = device.deviceId;
    const QString chosen = *name;
    std::function<QCoro::Task<bool>()> update = [client, deviceId, chosen]() -> QCoro::Task<bool> {
        co_await client->updateDevice(deviceId, chosen);
        co_return true;
    };
    const TaskResult<bool> result = co_await runWithLoadingDialog<bool>(*dialogs, *clock, update);
    if (!ticket || !self) {
        co_return;
    }
    if (result.isError()) {
        emit self->messageShown(exceptionToUserText(result.error()), messageDurationMs);
        co_return;
    }
    self->reloadDevices();
}

} // namespace zv
