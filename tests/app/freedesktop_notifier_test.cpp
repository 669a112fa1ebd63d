#include "app/freedesktop_notifier.h"
#include "support/coro.h"
#include "support/test_json.h"

#include <QDBusConnection>
#include <QProcess>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// The notification service of a desktop, as far as Notify goes.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString application;
        QString icon;
        QString summary;
        QString body;
        int timeout;
    };
    QList<Shown> shown;

public slots:
    Q_SCRIPTABLE uint Notify(const QString &application, uint, const QString &icon,
                             const QString &summary, const QString &body, const QStringList &,
                             const QVariantMap &, int timeout) {
        shown.append({application, icon, summary, body, timeout});
        return uint(shown.size());
    }
};

// A session bus of the test's own.
class PrivateBus {
public:
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (daemon_.waitForStarted(5000)) {
            testing::processEventsUntil([&] { return daemon_.canReadLine(); }, 5000);
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    bool running() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString &name) const {
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
};

TEST(FreedesktopNotifierTest, ShowsThroughTheServiceOrLogsThatItCouldNot) {
    Logger::instance().entries.clear();
    PrivateBus bus;
    ASSERT_TRUE(bus.running());

    // No service on the bus yet: the caller goes on, the log says why nothing showed.
    FreedesktopNotifier notifier(QStringLiteral("ZaviVari"), QStringLiteral("zavivari"),
                                 bus.connect(QStringLiteral("app")));
    await(notifier.showPlainNotification(QStringLiteral("t"), QStringLiteral("b")));
    const QStringList warnings = testing::loggedMessages(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("The desktop notification is not shown: "));

    FakeNotificationService service;
    QDBusConnection serviceConnection = bus.connect(QStringLiteral("service"));
    ASSERT_TRUE(serviceConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serviceConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                 &service, QDBusConnection::ExportScriptableSlots));
    await(notifier.showPlainNotification(QStringLiteral("เกิดข้อผิดพลาด"),
                                         QStringLiteral("Body <b>text</b>")));
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].application, "ZaviVari");
    EXPECT_EQ(service.shown[0].icon, "zavivari");
    EXPECT_EQ(service.shown[0].summary, QStringLiteral("เกิดข้อผิดพลาด"));
    EXPECT_EQ(service.shown[0].body, "Body <b>text</b>");
    EXPECT_EQ(service.shown[0].timeout, -1);
}

TEST(FreedesktopNotifierTest, WithoutABusNothingFails) {
    Logger::instance().entries.clear();
    FreedesktopNotifier notifier(QStringLiteral("ZaviVari"), {},
                                 QDBusConnection(QStringLiteral("no such bus")));
    await(notifier.showPlainNotification(QStringLiteral("t"), QStringLiteral("b")));
    EXPECT_EQ(testing::loggedMessages(LogLevel::warning),
              QStringList{"No session bus: the desktop notification is not shown"});
}

} // namespace
} // namespace zv

#include "freedesktop_notifier_test.moc"
