#pragma once

#include "api/clock.h"
#include "company/service_messages/service_message.h"
#include "message_view/message_display.h"
#include "room/event.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class ServiceMessagePrompt;
class Timeline;

// A sign-in request of the company bot as its card shows it, in the chat and in the
// service-message dialog: who signs in where, how long ago, the countdown, and Approve and
// Deny, which decide it with the company sign-in service. The server answers by editing the
// message; until that edit arrives the card shows what this device decided.
//
// The view gives it either the chat's display and the event id, or the prompt, whose shown
// message it follows; tests hand it the event and timeline with setSource.
class LoginApprovalCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::MessageDisplay *display READ display WRITE setDisplay NOTIFY sourceChanged)
    Q_PROPERTY(QString eventId READ eventId WRITE setEventId NOTIFY sourceChanged)
    Q_PROPERTY(zv::ServiceMessagePrompt *prompt READ prompt WRITE setPrompt NOTIFY sourceChanged)
    // The card is on screen: only then does its countdown tick.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString phoneMasked READ phoneMasked NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString ip READ ip NOTIFY changed)
    Q_PROPERTY(QString timeAgo READ timeAgo NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // Still to decide: the buttons show and the title is not dimmed.
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString approveLabel READ approveLabel CONSTANT)
    Q_PROPERTY(QString denyLabel READ denyLabel CONSTANT)

public:
    // Turns a failure nobody expected into the sentence shown; exceptionToUserText by default.
    using ErrorText = std::function<QString(std::exception_ptr)>;

    explicit LoginApprovalCard(QObject *parent = nullptr);
    ~LoginApprovalCard() override;

    // The event the card shows and the timeline that holds its edits.
    void setSource(const Event &event, std::shared_ptr<Timeline> timeline);
    // The company sign-in service; the otpServiceUrl setting unless set.
    void setServiceUrl(QString url) { serviceUrl_ = std::move(url); }
    void setErrorText(ErrorText errorText) { errorText_ = std::move(errorText); }

    MessageDisplay *display() const { return display_; }
    void setDisplay(MessageDisplay *display);
    const QString &eventId() const { return eventId_; }
    void setEventId(const QString &eventId);
    ServiceMessagePrompt *prompt() const { return prompt_; }
    void setPrompt(ServiceMessagePrompt *prompt);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);

    // The request as of the newest edit.
    const LoginApprovalRequest &request() const { return request_; }
    // What the card shows: this device's decision, else the request's status at the clock.
    LoginApprovalStatus displayedStatus() const;
    QString title() const;
    QString initial() const;
    QString displayName() const { return request_.displayName; }
    QString phoneMasked() const { return request_.phoneMasked; }
    QString deviceName() const { return request_.deviceName; }
    QString ip() const { return request_.ip; }
    QString timeAgo() const;
    QString statusText() const;
    bool pending() const { return displayedStatus() == LoginApprovalStatus::pending; }
    bool busy() const { return busy_; }
    QString approveLabel() const;
    QString denyLabel() const;
    // Whether the one-second ticker runs: while the card is on screen, its page is the current
    // one (a card outside the chat's page, in the dialog, counts as on the current page), the
    // app is in front and the request is open.
    bool ticking() const { return ticker_.isActive(); }
    bool pageCurrent() const;

    Q_INVOKABLE void approve();
    Q_INVOKABLE void deny();
    // Runs the decision; finishes when its answer (and, for a request decided elsewhere,
    // its edits) were applied. Nothing while one runs or when the request is no longer open.
    QCoro::Task<void> decide(ApprovalDecision decision);
    // Loads the event's edits from the server into the timeline and shows the newest.
    QCoro::Task<void> refreshEdits();
    // One tick of the countdown: the clock moves to now.
    void tick();
    void onLifecycleChanged(Qt::ApplicationState state);

signals:
    void changed();
    void sourceChanged();
    // A short message for the user (a message bar of a few seconds).
    void shortMessage(const QString &text);

private:
    void resolveFromView();
    // The card was given a (new version of its) event.
    void update(const Event &event, std::shared_ptr<Timeline> timeline);
    void resolveSourceEvent();
    void scheduleTicker();
    void evaluateTicker();
    QString deciderName(const QString &userId) const;
    std::shared_ptr<Clock> clock() const;
    void showMessage(const QString &text);

    QPointer<MessageDisplay> display_;
    QString eventId_;
    QPointer<ServiceMessagePrompt> prompt_;
    QMetaObject::Connection sourceConnection_;
    QMetaObject::Connection pageConnection_;
    std::optional<Event> event_;
    std::optional<Event> sourceEvent_;
    std::shared_ptr<Timeline> timeline_;
    LoginApprovalRequest request_;
    QDateTime now_;
    std::optional<LoginApprovalStatus> localDecision_;
    std::optional<QString> localDecider_;
    bool busy_ = false;
    bool onScreen_ = false;
    std::optional<Qt::ApplicationState> lifecycle_;
    bool tickerScheduled_ = false;
    QTimer ticker_;
    QString serviceUrl_;
    ErrorText errorText_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
