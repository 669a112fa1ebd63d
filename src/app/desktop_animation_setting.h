#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace zv {

// Whether the desktop asks apps to run no animations: the desktop portal's setting
// "enable-animations" of "org.gnome.desktop.interface", read once without waiting and then
// followed through the portal's SettingChanged signal. Without a portal, or where it holds
// no such setting, animations stay on.
class DesktopAnimationSetting : public QObject {
    Q_OBJECT

public:
    explicit DesktopAnimationSetting(QDBusConnection bus = QDBusConnection::sessionBus(),
                                     QObject *parent = nullptr);

    // Asks the portal and listens for changes; the answer comes later.
    void start();

    bool animationsDisabled() const { return animationsDisabled_; }
    // The first read has ended, with an answer or without one.
    bool settled() const { return settled_; }

signals:
    void animationsDisabledChanged(bool disabled);
    void settledChanged();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);
    void apply(const QVariant &value);
    void settle();

    QDBusConnection bus_;
    bool started_ = false;
    bool animationsDisabled_ = false;
    bool settled_ = false;
    // Counts the changes the portal announced, so an older read never overrides them.
    int changes_ = 0;
};

} // namespace zv
