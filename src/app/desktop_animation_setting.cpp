#include "app/desktop_animation_setting.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zv {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal's older Read wraps the value in one more variant than ReadOne does.
QVariant unwrapped(QVariant value) {
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DesktopAnimationSetting::DesktopAnimationSetting(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus)) {}

void DesktopAnimationSetting::start() {
    if (started_) {
        return;
    }
    started_ = true;
    if (!bus_.isConnected()) {
        settle();
        return;
    }
    // The slot's argument type is looked up by name: known before the first connection.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                 this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

void DesktopAnimationSetting::read(const QString &method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << interfaceGroup << animationsKey;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const int changes = changes_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, changes] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Portals before version 2 have only Read.
            if (method == QLatin1String("ReadOne") &&
                reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                read(QStringLiteral("Read"));
                return;
            }
            settle();
            return;
        }
        if (changes == changes_ && !reply.arguments().isEmpty()) {
            apply(reply.arguments().constFirst());
        }
        settle();
    });
}

void DesktopAnimationSetting::onSettingChanged(const QString &group, const QString &key,
                                               const QDBusVariant &value) {
    if (group != interfaceGroup || key != animationsKey) {
        return;
    }
    ++changes_;
    apply(value.variant());
}

void DesktopAnimationSetting::apply(const QVariant &value) {
    const QVariant setting = unwrapped(value);
    // Anything but a boolean is no answer: animations stay as they are.
    if (setting.metaType() != QMetaType::fromType<bool>()) {
        return;
    }
    const bool disabled = !setting.toBool();
    if (animationsDisabled_ != disabled) {
        animationsDisabled_ = disabled;
        emit animationsDisabledChanged(disabled);
    }
}

void DesktopAnimationSetting::settle() {
    if (!settled_) {
        settled_ = true;
        emit settledChanged();
    }
}

} // namespace zv
