#pragma once

#include "calls/call_moderation.h"
#include "calls/group_call_controller.h"
#include "calls/view_answer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

namespace zv {

// The call controller as the call views take it.
struct GroupCallControllerForeign {
    Q_GADGET
    QML_FOREIGN(zv::GroupCallController)
    QML_NAMED_ELEMENT(GroupCallController)
    QML_UNCREATABLE("Made by the call page")
};

// One person in the call as the participants sheet lists them.
struct CallPersonRow {
    Q_GADGET
    QML_VALUE_TYPE(callPersonRow)
    Q_PROPERTY(QString userId MEMBER userId)
    // The name, with " · You" for the own user.
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(bool microphoneOn MEMBER microphoneOn)
    Q_PROPERTY(bool cameraOn MEMBER cameraOn)
    Q_PROPERTY(bool sharingScreen MEMBER sharingScreen)
    Q_PROPERTY(bool handRaised MEMBER handRaised)
    Q_PROPERTY(bool speaking MEMBER speaking)
    // The own power level is above theirs: the row's menu mutes and removes.
    Q_PROPERTY(bool moderatable MEMBER moderatable)
    // A mute or a removal of the person runs.
    Q_PROPERTY(bool pending MEMBER pending)

public:
    QString userId;
    QString name;
    QString avatarUrl;
    bool microphoneOn = false;
    bool cameraOn = false;
    bool sharingScreen = false;
    bool handRaised = false;
    bool speaking = false;
    bool moderatable = false;
    bool pending = false;
    bool operator==(const CallPersonRow &) const = default;
};

// A joined member outside the call who can be rung.
struct CallRingRow {
    Q_GADGET
    QML_VALUE_TYPE(callRingRow)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    // "Ringing" (disabled) while the ring's 30 s run, else "Ring".
    Q_PROPERTY(bool ringing MEMBER ringing)

public:
    QString userId;
    QString name;
    QString avatarUrl;
    bool ringing = false;
    bool operator==(const CallRingRow &) const = default;
};

// What the participants sheet shows of one call: everyone (no user id) or one person, their
// state, the moderation that runs and its last failure, and the members who can be rung. Asks
// the view to confirm mute everyone and removals (`confirming`, answered by `confirm`).
class CallParticipantsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        zv::GroupCallController *controller READ controller WRITE setController NOTIFY changed)
    // Empty: everyone.
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY changed)
    Q_PROPERTY(bool showAll READ showAll NOTIFY changed)
    // "In the call", with " · " and the count when everyone shows.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool canModerate READ canModerate NOTIFY changed)
    Q_PROPERTY(bool muteEveryonePending READ muteEveryonePending NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QList<zv::CallPersonRow> people READ people NOTIFY changed)
    Q_PROPERTY(QList<zv::CallRingRow> notInCall READ notInCall NOTIFY changed)
    // "Not in the call · n"; empty when no one can be rung.
    Q_PROPERTY(QString notInCallTitle READ notInCallTitle NOTIFY changed)
    // The one person's sheet offers "Mute" (while their microphone is on) and "Remove from call".
    Q_PROPERTY(bool personActions READ personActions NOTIFY changed)
    Q_PROPERTY(bool personMuteOffered READ personMuteOffered NOTIFY changed)
    Q_PROPERTY(bool personMutePending READ personMutePending NOTIFY changed)
    Q_PROPERTY(bool personRemovePending READ personRemovePending NOTIFY changed)
    // The question the view shows before the action runs.
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(QString confirmOkLabel READ confirmOkLabel NOTIFY changed)
    Q_PROPERTY(bool confirmDestructive READ confirmDestructive NOTIFY changed)

public:
    explicit CallParticipantsModel(QObject *parent = nullptr);
    ~CallParticipantsModel() override;

    GroupCallController *controller() const { return controller_.data(); }
    void setController(GroupCallController *controller);
    const QString &userId() const { return userId_; }
    void setUserId(const QString &userId);
    bool showAll() const { return userId_.isEmpty(); }
    QString title() const;
    bool canModerate() const;
    bool muteEveryonePending() const;
    QString failureText() const;
    const QList<CallPersonRow> &people() const { return people_; }
    const QList<CallRingRow> &notInCall() const { return notInCall_; }
    QString notInCallTitle() const;
    bool personActions() const;
    bool personMuteOffered() const;
    bool personMutePending() const;
    bool personRemovePending() const;
    bool confirming() const { return question_.has_value(); }
    QString confirmTitle() const { return question_ ? question_->title : QString(); }
    QString confirmOkLabel() const { return question_ ? question_->okLabel : QString(); }
    bool confirmDestructive() const { return question_ && question_->destructive; }

    Q_INVOKABLE void mute(const QString &userId);
    Q_INVOKABLE void remove(const QString &userId);
    Q_INVOKABLE void muteEveryone();
    Q_INVOKABLE void ring(const QString &userId);
    // The answer to the open question: true for OK.
    Q_INVOKABLE void confirm(bool ok);

    QCoro::Task<void> runAction(CallModerationAction action, std::optional<QString> userId);

signals:
    void changed();

private:
    static QCoro::Task<bool> ask(QPointer<CallParticipantsModel> self,
                                 CallModerationConfirmation question);
    void rebuild();
    void reconnect();

    QPointer<GroupCallController> controller_;
    QString userId_;
    QList<CallPersonRow> people_;
    QList<CallRingRow> notInCall_;
    std::optional<CallModerationConfirmation> question_;
    ViewAnswer<bool> answer_;
    QList<QMetaObject::Connection> connections_;
    bool disposing_ = false;
};

} // namespace zv
