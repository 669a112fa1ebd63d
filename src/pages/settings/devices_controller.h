#pragma once

#include "api/clock.h"
#include "api/device.h"
#include "app/page_state.h"
#include "pages/settings/telegram_devices_status.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class DialogHost;

// One session as the devices page shows it.
struct DeviceRow {
    Q_GADGET
    QML_VALUE_TYPE(deviceRow)
    Q_PROPERTY(QString deviceId MEMBER deviceId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString iconName MEMBER iconName)
    // "Last active: …"; empty without a time.
    Q_PROPERTY(QString lastActive MEMBER lastActive)
    Q_PROPERTY(bool thisDevice MEMBER thisDevice)

public:
    QString deviceId;
    // The display name, else "Device".
    QString name;
    QString iconName;
    QString lastActive;
    bool thisDevice = false;

    bool operator==(const DeviceRow &) const = default;
};

// The platform this app runs on, for this device's icon.
enum class DevicePlatform { windows, macos, linuxDesktop, ios, android, other };

// The icon of a device row: this device's by the platform, any other by its name.
QString deviceIconName(const Device &device, bool thisDevice, DevicePlatform platform);

// What the devices page works with, given by the app (settings_page_factory.cpp).
struct DevicesEnvironment {
    DialogHost *dialogs = nullptr;
    std::shared_ptr<Clock> clock = Clock::system();
    std::function<void(const QString &)> go;
    // Signs the account's listed devices out through the company server.
    std::function<QCoro::Task<void>(std::shared_ptr<Client>, QStringList)> deleteDevices;
    DevicePlatform platform = DevicePlatform::other;
    // The Telegram section shows only with a bridge address set.
    QString telegramBridgeUrl;
    TelegramDevicesStatusFactory telegramStatus;
};

// The Active sessions page of the active account: this device first, then the others, most
// recently active first; renaming one, and signing one or all others out through the company
// server. Signing this device out ends the account's session here.
class DevicesController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The load's failure, empty while there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasThisDevice READ hasThisDevice NOTIFY changed)
    Q_PROPERTY(zv::DeviceRow thisDevice READ thisDevice NOTIFY changed)
    Q_PROPERTY(QList<zv::DeviceRow> otherDevices READ otherDevices NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The Telegram section: shown with a bridge; its logins as {id, name, subtitle, status,
    // statusRole, statusDot}; the manage row's subtitle, and its chip when the status failed.
    Q_PROPERTY(bool telegramShown READ telegramShown NOTIFY changed)
    Q_PROPERTY(bool telegramLoading READ telegramLoading NOTIFY changed)
    Q_PROPERTY(QVariantList telegramLogins READ telegramLogins NOTIFY changed)
    Q_PROPERTY(QString telegramSubtitle READ telegramSubtitle NOTIFY changed)
    Q_PROPERTY(QString telegramFailure READ telegramFailure NOTIFY changed)

public:
    static inline const QString telegramSettingsLocation =
        QStringLiteral("/rooms/settings/telegram");

    static constexpr int messageDurationMs = 4000;

    explicit DevicesController(DevicesEnvironment environment, QObject *parent = nullptr);

    bool loading() const { return !devices_ && !errorText_; }
    QString errorText() const { return errorText_.value_or(QString()); }
    bool hasThisDevice() const;
    DeviceRow thisDevice() const;
    QList<DeviceRow> otherDevices() const;
    bool busy() const { return busy_; }
    bool telegramShown() const { return !env_.telegramBridgeUrl.isEmpty(); }
    bool telegramLoading() const;
    QVariantList telegramLogins() const;
    QString telegramSubtitle() const;
    QString telegramFailure() const;
    // The Telegram row: to the Telegram settings.
    Q_INVOKABLE void manageTelegram();
    // A login's row: to the Telegram settings, scrolled to that account.
    Q_INVOKABLE void openTelegramAccount(const QString &loginId);

    // Drops the list and loads it again.
    Q_INVOKABLE void reloadDevices();
    QCoro::Task<void> loadDevices();
    // One device by its id; "others" for all other devices.
    Q_INVOKABLE void signOut(const QString &deviceId);
    Q_INVOKABLE void signOutOthers();
    QCoro::Task<void> signOutDevices(QList<Device> devices);
    Q_INVOKABLE void rename(const QString &deviceId);
    QCoro::Task<void> renameDevice(Device device);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;

private:
    std::optional<Device> ownDevice() const;
    QList<Device> others() const;
    std::optional<Device> deviceWithId(const QString &deviceId) const;
    DeviceRow rowOf(const Device &device, bool thisDevice) const;

    DevicesEnvironment env_;
    std::optional<QList<Device>> devices_;
    std::optional<QString> errorText_;
    bool busy_ = false;
    std::shared_ptr<TelegramDevicesStatus> telegram_;
};

} // namespace zv
