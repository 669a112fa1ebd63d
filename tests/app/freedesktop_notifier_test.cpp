#include "app/freedesktop_notifier.h"
#include "support/coro.h"
#include "support/language_scope.h"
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
        uint replaces = 0;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;
    QList<uint> closed;
    QStringList capabilities;

    void invoke(uint id, const QString &action) { emit ActionInvoked(id, action); }

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);

public slots:
    Q_SCRIPTABLE uint Notify(const QString &application, uint replaces, const QString &icon,
                             const QString &summary, const QString &body,
                             const QStringList &actions, const QVariantMap &hints, int timeout) {
        shown.append({application, icon, summary, body, timeout, replaces, actions, hints});
        return replaces ? replaces : uint(shown.size());
    }
    Q_SCRIPTABLE void CloseNotification(uint id) {
        closed.append(id);
        emit NotificationClosed(id, 3);
    }
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities; }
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

TEST(FreedesktopNotifierTest, ActionsReplaceCloseAndTheShownList) {
    testing::LanguageScope english(Language::english);
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    FakeNotificationService service;
    service.capabilities = {"actions", "body", "body-markup"};
    QDBusConnection serviceConnection = bus.connect(QStringLiteral("service"));
    ASSERT_TRUE(serviceConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serviceConnection.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &service,
        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
    FreedesktopNotifier notifier(QStringLiteral("ZaviVari"), QStringLiteral("zavivari"),
                                 bus.connect(QStringLiteral("app")));
    QList<NotificationResponse> responses;
    await(notifier.initialise([&](const NotificationResponse &r) { responses.append(r); }));

    DesktopNotification first;
    first.id = 7;
    first.title = "Plans";
    first.body = "Bob: <b>hi</b> & bye";
    first.picturePath = "/cache/notification_letters_1.png";
    first.payload = "main|!r:x|$1";
    first.actions = {NotificationAction::markAsRead, NotificationAction::mute};
    first.silent = true;
    await(notifier.show(first));
    ASSERT_EQ(service.shown.size(), 1);
    // A sender's text is no markup for a service that reads markup.
    EXPECT_EQ(service.shown[0].body, "Bob: &lt;b&gt;hi&lt;/b&gt; &amp; bye");
    EXPECT_EQ(service.shown[0].actions,
              (QStringList{"default", "", "markAsRead", "Mark as read", "mute", "Mute"}));
    EXPECT_EQ(service.shown[0].hints.value("image-path").toString(),
              "/cache/notification_letters_1.png");
    EXPECT_TRUE(service.shown[0].hints.value("suppress-sound").toBool());

    // The same id replaces what the service shows under its own id.
    DesktopNotification again = first;
    again.body = "Bob: later";
    await(notifier.show(again));
    ASSERT_EQ(service.shown.size(), 2);
    EXPECT_EQ(service.shown[1].replaces, 1u);
    QList<DesktopNotification> listed = await(notifier.shownNotifications());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].body, "Bob: later");

    // A click and an action come back with the payload.
    service.invoke(1, "default");
    service.invoke(1, "mute");
    service.invoke(99, "default");
    ASSERT_TRUE(testing::processEventsUntil([&] { return responses.size() == 2; }));
    EXPECT_EQ(responses[0].type, NotificationResponseType::selectedNotification);
    EXPECT_EQ(responses[0].payload, "main|!r:x|$1");
    EXPECT_EQ(responses[0].id, 7);
    EXPECT_EQ(responses[1].type, NotificationResponseType::selectedNotificationAction);
    EXPECT_EQ(responses[1].actionId, "mute");

    await(notifier.cancel(7));
    EXPECT_EQ(service.closed, QList<uint>{1});
    EXPECT_TRUE(await(notifier.shownNotifications()).isEmpty());
    // Cancelling what is not shown asks nothing.
    await(notifier.cancel(7));
    EXPECT_EQ(service.closed.size(), 1);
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
