#pragma once

#include "api/cached_stream_controller.h"
#include "company/cases/case_alert_scheduler.h"
#include "room/event.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace zv {

class Client;
class Room;

// The company's case alerts of one account: developers hear about escalated cases nobody has
// claimed, by a banner with a sound at notify level and a ringing dialog at ring level, again
// every minute until the case is claimed or closed. The case bot decides which cases escalate
// and whom it mentions; this decides how and when to alert. Never the case's reporter, never
// a user who is no developer.
//
// What is shown is held here as properties; the app's window draws the banner and the ring
// dialog from them and plays the sounds asked for.
class CaseService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    // "Unclaimed case", then the case's text on the next line when it has one.
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool ringShown READ ringShown NOTIFY changed)
    Q_PROPERTY(QString ringTitle READ ringTitle NOTIFY changed)
    Q_PROPERTY(QString ringReporter READ ringReporter NOTIFY changed)
    Q_PROPERTY(QString ringText READ ringText NOTIFY changed)
    // "<n> more cases waiting"; empty when no other alert waits.
    Q_PROPERTY(QString ringWaiting READ ringWaiting NOTIFY changed)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds vibrationInterval{650};
    static constexpr int vibrationCount = 6;
    static inline const QString attentionSound = QStringLiteral("call_attention");
    static inline const QString ringSound = QStringLiteral("call_ring");

    explicit CaseService(Client &client);
    ~CaseService() override;

    // The client's case service, or none.
    static CaseService *of(const Client &client);
    // The client's case service, made for it when it has none; a child of the client.
    static CaseService *attachTo(Client &client);

    // A new event of the client: an escalation notice or a ring of the case bot.
    virtual void onEvent(const Event &event);

    QCoro::Task<void> loadEscalatedCase(std::shared_ptr<Room> room, QString caseEventId, int level,
                                        std::optional<QDateTime> start = {});
    void presentAlerts(const std::optional<CaseAlert> &reShow = {});
    QCoro::Task<void> claimFromRing(CaseAlert alert);
    void openCase(const CaseAlert &alert);
    // Signing out: every alert, sound and timer goes; the service is deleted soon after.
    void dispose();

    // A window exists to show the banner and the dialog in; without one only the sounds run.
    void setMounted(bool mounted);
    bool isDisposed() const { return disposed_; }

    const CaseAlertScheduler &scheduler() const { return scheduler_; }
    std::optional<CaseAlert> currentAlert() const { return current_; }
    bool shouldDeferRing(const CaseAlert &alert) const;

    bool bannerShown() const { return bannerShown_; }
    QString bannerText() const { return bannerText_; }
    bool ringShown() const { return ring_.has_value(); }
    QString ringTitle() const { return ringTitle_; }
    QString ringReporter() const { return ringReporter_; }
    QString ringText() const { return ringText_; }
    QString ringWaiting() const;
    int changeCount() const { return changeCount_; }

    // The banner's "Open".
    Q_INVOKABLE void openBannerCase();
    // The ring dialog's "Claim case" (true) or "Unavailable" (false).
    Q_INVOKABLE void answerRing(bool claim);

signals:
    void changed();
    // Plays the named sound, once or in a loop until soundStopped.
    void soundRequested(const QString &name, bool loop);
    void soundStopped();
    // One short vibration; a desktop has none to give.
    void vibrationRequested();
    // Makes `clientName` the active account and goes to the location.
    void openRequested(const QString &clientName, const QString &location);

private:
    void onRoomState(const RoomStateUpdate &update);
    void scanDevelopersRooms();
    void upsertLoaded(const Room &room, const Event &caseEvent, const QString &caseEventId,
                      int level, std::optional<QDateTime> start);
    void showAlert(const CaseAlert &alert);
    void showRingDialog(const CaseAlert &alert);
    void stopAlert();
    void vibrate(int remaining);
    bool isDeveloper() const;
    std::shared_ptr<void> startTimer(std::chrono::milliseconds duration,
                                     std::function<void()> action);

    Client &client_;
    std::vector<Subscription> subscriptions_;
    QSet<QString> loading_;
    QHash<QString, Event> caseEvents_;
    QSet<QString> claiming_;
    int changeCount_ = 0;
    CaseAlertScheduler scheduler_;
    std::optional<CaseAlert> current_;
    int currentEffectiveLevel_ = 0;
    std::shared_ptr<void> vibrationTimer_;
    bool mounted_ = false;
    bool scanned_ = false;
    bool signedIn_ = false;
    bool disposed_ = false;
    bool bannerShown_ = false;
    std::optional<CaseAlert> bannerAlert_;
    QString bannerText_;
    std::optional<CaseAlert> ring_;
    QString ringTitle_;
    QString ringReporter_;
    QString ringText_;
};

// The state key of the user's own call membership in a room.
QString callMembershipStateKey(const Room &room);
// Whether the user takes part in a call of the room now.
bool hasOwnCallMembership(const Room &room);

// "Urgent case #12" for a critical case, else "Case #12 is still unclaimed".
QString caseRingTitle(const CaseInfo &info);
// The text under "com.zavivari.case" of a case message; none without one.
std::optional<QString> caseObjectText(const Event &caseEvent);
// The text of a case message as the ring dialog reads it: its case text, else "" while it is
// still encrypted, else its body.
QString caseTextOf(const Event &caseEvent);
// Where a case opens: its room, with the account and the case event as the query.
QString caseLocation(const QString &clientName, const QString &roomId, const QString &caseEventId);

} // namespace zv
