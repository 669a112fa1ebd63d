#pragma once

#include "app/page_state.h"
#include "services/settings_store.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

namespace zv {

// The Notifications page of the active account: muting every message notification on the
// server (the master push rule, for every device), and this device's message sound and call
// ringtone. A company developer's calls always ring, so the ringtone stays on and locked.
class NotificationSettingsController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // Set while the master rule is being changed: the mute row takes no taps.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool messageSound READ messageSound NOTIFY changed)
    Q_PROPERTY(bool ringtone READ ringtone NOTIFY changed)
    Q_PROPERTY(bool ringtoneLocked READ ringtoneLocked NOTIFY changed)
    Q_PROPERTY(QString callsFooter READ callsFooter NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    explicit NotificationSettingsController(SettingsStore *store, QObject *parent = nullptr);

    bool muted() const;
    bool busy() const { return busy_; }
    bool messageSound() const;
    bool ringtone() const;
    bool ringtoneLocked() const;
    QString callsFooter() const;

    Q_INVOKABLE void toggleMuteAll();
    QCoro::Task<void> toggleMuteAllTask();
    Q_INVOKABLE void setMessageSound(bool on);
    Q_INVOKABLE void setRingtone(bool on);

signals:
    void changed();
    // A short message for the user, shown for the given time.
    void messageShown(const QString &text, int durationMs);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    QCoro::Task<void> storeSetting(int setting, bool value);

    SettingsStore *store_;
    bool busy_ = false;
    Subscription accountData_;
};

} // namespace zv
