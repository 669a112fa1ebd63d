#pragma once

#include "api/clock.h"
#include "company/service_messages/service_message.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>

#include <memory>
#include <optional>

namespace zv {

// The countdown of a sign-in request's timeline tile, kept current only while the tile
// can be seen: on screen within its scrolling view, on the current page, with the app in
// front. Out of sight it stops ticking; back in sight it catches up after one frame.
class SignInApprovalTileState : public QObject {
    Q_OBJECT
    // The tile's clock: the time its texts are written for.
    Q_PROPERTY(QDateTime now READ now NOTIFY ticked)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY ticked)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)

public:
    explicit SignInApprovalTileState(std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~SignInApprovalTileState() override;

    // A new request, or the decision the user just made in the tile.
    void setRequest(LoginApprovalRequest request);
    Q_INVOKABLE void setDecidedHere(int status);
    void setDecidedHere(std::optional<LoginApprovalStatus> status);
    // Where the tile and its scrolling view (or the window) are, in one coordinate space;
    // the view reports it when it lays out and when the list scrolls.
    Q_INVOKABLE void setGeometry(const QRectF &tile, const QRectF &viewport);
    // Whether the tile's part of the view is active, and whether its page is the current one.
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void setPageCurrent(bool current);
    void onLifecycleChanged(Qt::ApplicationState state);

    QDateTime now() const { return now_; }
    int secondsLeft() const { return request_.secondsLeft(now_); }
    bool ticking() const { return bool(timer_); }
    bool isVisible() const;
    // The request's status as the tile shows it: a decision made here counts first.
    LoginApprovalStatus effectiveStatus() const;

signals:
    void ticked();
    void tickingChanged();
    // The tile shows the request as expired now.
    void rebuildRequested();

private:
    void scheduleCheck();
    void check();
    void tick();
    void stopTimer();

    std::shared_ptr<Clock> clock_;
    LoginApprovalRequest request_;
    std::optional<LoginApprovalStatus> decidedHere_;
    QDateTime now_;
    QRectF tile_;
    QRectF viewport_;
    bool active_ = true;
    bool pageCurrent_ = true;
    std::optional<Qt::ApplicationState> lifecycle_;
    bool checkScheduled_ = false;
    std::shared_ptr<void> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
