#pragma once

#include "fake_homeserver.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace zv::testing {

// The company's case bot of a developers room, as the development server and tests play it.
// It numbers a reported case and keeps its "com.zavivari.case" state, answers claims and
// closes in that state, and escalates a case nobody claimed: a critical one rings the
// developers at once, a normal one gets a notice at notify level and later rings. A ring is a
// ring notification of the bot that mentions the developers; while a case of a room is at
// ring level, the room is rung again now and then.
class FakeCaseBot : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds notifyAfter{60 * 1000};
        std::chrono::milliseconds ringAfter{3 * 60 * 1000};
        std::chrono::milliseconds ringAgain{2 * 60 * 1000};
    };
    static constexpr qint64 ringLifetimeMs = 30000;

    // `userId` is "@casebot:" and the server of the developers room's alias; `developers`
    // are mentioned by its notices and rings.
    FakeCaseBot(FakeHomeserver &homeserver, QString userId, QStringList developers, Timing timing,
                QObject *parent = nullptr);

    // The time the events carry; the wall clock unless set.
    void setNow(std::function<qint64()> now) { now_ = std::move(now); }
    // The number the next reported case gets.
    void setNextNumber(int number) { nextNumber_ = number; }
    // A room whose cases at ring level are rung again (a room with a reported case is watched
    // from then on).
    void watch(const QString &roomId);

    // A case was reported in the room: its state with the next number, then its escalation.
    void caseReported(const QString &roomId, const QString &caseEventId, const QString &priority);
    // The case's state goes to the level: a notice for level 1, a ring for level 2.
    void escalate(const QString &roomId, const QString &caseEventId, int level);
    // Sends a ring notification into the room; its event id.
    QString ring(const QString &roomId);
    int rings() const { return rings_; }

signals:
    void rang(const QString &roomId, const QString &eventId);

private:
    QJsonObject caseState(const QString &roomId, const QString &caseEventId) const;
    bool isOpen(const QString &roomId, const QString &caseEventId) const;
    void ringRoomsAtRingLevel();
    qint64 now() const;

    FakeHomeserver &homeserver_;
    QString userId_;
    QStringList developers_;
    Timing timing_;
    std::function<qint64()> now_;
    QStringList rooms_;
    QTimer ringAgain_;
    int nextNumber_ = 1;
    int rings_ = 0;
};

} // namespace zv::testing
