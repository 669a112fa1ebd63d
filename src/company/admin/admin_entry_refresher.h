#pragma once

#include "api/clock.h"
#include "company/api/company_api.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

// Keeps the settings page's administration entry current: the user's company roles and the
// counts of pending sign-in requests and open reports. It refreshes while the settings page
// shows, every 60 s and when the app returns to the front.
class AdminEntryRefresher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds interval{60};
    static inline const QString settingsPath = QStringLiteral("/rooms/settings");

    AdminEntryRefresher(std::shared_ptr<CompanyApi> api, std::shared_ptr<Clock> clock,
                        QObject *parent = nullptr);
    ~AdminEntryRefresher() override;

    // The roles shown; none before the first answer and for a user without company roles.
    const std::optional<CompanyWhoami> &whoami() const { return whoami_; }
    bool busy() const { return busy_; }
    const std::shared_ptr<CompanyApi> &api() const { return api_; }
    // The active account's company API (none without one). Another one forgets the roles
    // shown, so the entry hides until its own answer, and refreshes at once when active.
    void setApi(std::shared_ptr<CompanyApi> api);
    // Whether the entry shows: the user is an administrator or a sign-in approver.
    bool entryShown() const { return whoami_ && (whoami_->isAdmin || whoami_->isApprover); }
    // The entry's badge: pending sign-in requests and open reports.
    int badgeCount() const;
    // Refreshes run and the timer is armed only now.
    bool active() const;
    bool timerArmed() const { return timer_ != nullptr; }

    void setEnabled(bool enabled);
    void setRoutePath(const QString &path);
    void onLifecycleChanged(Qt::ApplicationState state);
    // One refresh, only while the settings page is active and nothing runs.
    QCoro::Task<void> refresh();

signals:
    void changed();

private:
    void schedule();
    void start();

    std::shared_ptr<CompanyApi> api_;
    std::shared_ptr<Clock> clock_;
    std::optional<CompanyWhoami> whoami_;
    bool busy_ = false;
    bool enabled_ = true;
    QString routePath_;
    std::optional<Qt::ApplicationState> lifecycle_;
    std::shared_ptr<void> timer_;
    QMetaObject::Connection countsConnection_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
