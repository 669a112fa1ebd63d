#pragma once

#include "fake_homeserver.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace zv::testing {

// A colleague who calls someone in their direct chat now and then, as the development server
// seeds it: his phone joins the call and rings for the ring's time. When the callee joins the
// call meanwhile, he stays until the callee leaves it and then hangs up with a summary of an
// answered call ("ended", with the time they were both in it); otherwise he hangs up at the
// ring's end with one that says "declined" when the callee declined and "noAnswer" when not.
// No media flows: the call's other end is only its signalling. He rings only while the
// callee's client is waiting for a sync.
class FakeRingingColleague : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds firstRing{30000};
        std::chrono::milliseconds ring{45000};
        std::chrono::milliseconds betweenRings{5 * 60 * 1000};
        // How often he looks whether the callee joined or left the call.
        std::chrono::milliseconds look{500};
    };
    static inline const QString device = QStringLiteral("SOMCHAI_PHONE");

    FakeRingingColleague(FakeHomeserver &homeserver, QString roomId, QString caller, QString callee,
                         QString liveKitService, Timing timing, QObject *parent = nullptr);
    FakeRingingColleague(FakeHomeserver &homeserver, QString roomId, QString caller, QString callee,
                         QString liveKitService, QObject *parent = nullptr)
        : FakeRingingColleague(homeserver, std::move(roomId), std::move(caller), std::move(callee),
                               std::move(liveKitService), Timing{}, parent) {}

    // The time the events carry; the wall clock unless set.
    void setNow(std::function<qint64()> now) { now_ = std::move(now); }
    // The ring event now ringing; empty between rings.
    const QString &ringEventId() const { return ring_; }
    int rings() const { return rings_; }

signals:
    void ringStarted(const QString &eventId);
    // The ring is over with its summary's outcome.
    void ringEnded(const QString &eventId, const QString &outcome);

private:
    // The callee in this ring's call: when he joined and, once gone again, when he left
    // (origin times of his call memberships).
    struct Answer {
        qint64 joinedAt = 0;
        std::optional<qint64> leftAt;
    };

    void step();
    void hangUp(const QString &outcome, bool answered, qint64 durationMs);
    bool declined() const;
    std::optional<Answer> answer() const;
    qint64 now() const;

    FakeHomeserver &homeserver_;
    QString roomId_;
    QString caller_;
    QString callee_;
    QString liveKitService_;
    Timing timing_;
    QString stateKey_;
    QTimer timer_;
    QString ring_;
    QString session_;
    QDeadlineTimer ringEnds_;
    int rings_ = 0;
    std::function<qint64()> now_;
};

} // namespace zv::testing
