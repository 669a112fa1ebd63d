/*
 * Checks that holds on the desktop's screen saver begin and end over D-Bus, using a private
 * session bus and a fake service. inhibit() hands back a release function at once, while the
 * cookie needed to end the hold comes later in the service's reply. The tests therefore release
 * after the cookie has come, before it has come, and with no service or no bus at all. The service
 * and the app have separate connections, and events must be pumped for calls and replies to
 * arrive.
 */
#include "app/screen_saver_inhibitor.h"
#include "support/coro.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

// The desktop's screen saver: the holds it was asked for, by cookie.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QMap<uint, QString> holds;
    QList<uint> ended;
    // The first hold gets 7 and the second 8, which the tests name directly.
    uint nextCookie = 7;
    // Answers Inhibit only when told, to let the app end a hold before its cookie comes.
    bool delayed = false;
    // The whole call is kept because a D-Bus reply has to be created from the message it answers.
    QList<QDBusMessage> waiting;

    void answerWaiting() {
        for (const QDBusMessage &message : std::as_const(waiting)) {
            const uint cookie = nextCookie++;
            // Argument 0 is the application and argument 1 the reason, in the order of Inhibit's
            // parameters.
            holds.insert(cookie, message.arguments().value(1).toString());
            connectionOf.send(message.createReply(cookie));
        }
        waiting.clear();
    }
    // Not connected until SetUp puts the service's own connection here; delayed replies go out
    // through it.
    QDBusConnection connectionOf{QString()};

public slots:
    Q_SCRIPTABLE uint Inhibit(const QString &application, const QString &reason) {
        Q_UNUSED(application);
        if (delayed) {
            // Once the reply is marked as delayed, Qt sends nothing for the return value, so the 0
            // below doesn't reach the caller as a cookie.
            setDelayedReply(true);
            waiting.append(message());
            return 0;
        }
        const uint cookie = nextCookie++;
        holds.insert(cookie, reason);
        return cookie;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) {
        holds.remove(cookie);
        // Recorded even for a cookie without a hold, so ending the same hold twice would show up
        // as an extra entry.
        ended.append(cookie);
    }
};

class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.running());
        serviceConnection = bus.connect(QStringLiteral("screensaver"));
        saver.connectionOf = serviceConnection;
        ASSERT_TRUE(
            serviceConnection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        // This option exports just the slots marked Q_SCRIPTABLE, so Inhibit and UnInhibit need
        // that mark to be reachable on the bus.
        ASSERT_TRUE(serviceConnection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     &saver,
                                                     QDBusConnection::ExportScriptableSlots));
    }

    void TearDown() override {
        // The answered calls' watchers go before the test ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testing::PrivateSessionBus bus;
    QDBusConnection serviceConnection{QString()};
    FakeScreenSaver saver;
};

TEST_F(ScreenSaverInhibitorTest, AHoldInhibitsTheScreenSaverUntilItEnds) {
    const ScreenSaverInhibitor inhibitor(bus.connect(QStringLiteral("app")));
    const std::function<void()> release = inhibitor.inhibit(QStringLiteral("Recording"));
    ASSERT_TRUE(processEventsUntil([&] { return saver.holds.size() == 1; }));
    EXPECT_EQ(saver.holds.value(7), QStringLiteral("Recording"));
    // The cookie has to reach the app before the hold can end with it.
    const std::function<void()> second = inhibitor.inhibit(QStringLiteral("Other"));
    ASSERT_TRUE(processEventsUntil([&] { return saver.holds.size() == 2; }));
    release();
    release(); // only the first call counts
    ASSERT_TRUE(processEventsUntil([&] { return saver.ended.size() == 1; }));
    second();
    ASSERT_TRUE(processEventsUntil([&] { return saver.ended.size() == 2; }));
    // Three releases give two ends, 7 and then 8. A repeated end of the first hold would stand in
    // the list as another 7.
    EXPECT_EQ(saver.ended, (QList<uint>{7, 8}));
    EXPECT_TRUE(saver.holds.isEmpty());
}

TEST_F(ScreenSaverInhibitorTest, AHoldEndedBeforeItsCookieCameIsEndedWhenItComes) {
    saver.delayed = true;
    const ScreenSaverInhibitor inhibitor(bus.connect(QStringLiteral("app")));
    const std::function<void()> release = inhibitor.inhibit(QStringLiteral("Recording"));
    // The service now has the call but hasn't answered, so the release below runs while the app
    // has no cookie to send.
    ASSERT_TRUE(processEventsUntil([&] { return saver.waiting.size() == 1; }));
    release();
    saver.answerWaiting();
    ASSERT_TRUE(processEventsUntil([&] { return saver.ended == QList<uint>{7}; }));
    EXPECT_TRUE(saver.holds.isEmpty());
    // The answered call is no longer counted as pending, even though its hold was released early.
    EXPECT_EQ(inhibitor.pendingCalls(), 0);
}

TEST(ScreenSaverInhibitor, WithoutAScreenSaverAHoldDoesNothing) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    const ScreenSaverInhibitor inhibitor(bus.connect(QStringLiteral("lonely")));
    const std::function<void()> release = inhibitor.inhibit(QStringLiteral("Recording"));
    // The bus answers that nobody has the name; the hold still ends cleanly.
    ASSERT_TRUE(processEventsUntil([&] { return inhibitor.pendingCalls() == 0; }));
    release();
    // With an unconnected bus there is nobody to ask, yet inhibit() must still return a function
    // that can be called.
    const ScreenSaverInhibitor offline{QDBusConnection(QString())};
    offline.inhibit(QStringLiteral("Recording"))();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace zv

#include "screen_saver_inhibitor_test.moc"
