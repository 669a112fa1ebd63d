#include "app/desktop_animation_setting.h"
#include "support/coro.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>
#include <optional>

namespace zv {
namespace {

using testing::processEventsUntil;

const QString group = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("enable-animations");

// The desktop portal's settings: the values it holds by group and key, and whether it is
// new enough to have ReadOne.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QMap<QPair<QString, QString>, QVariant> values;
    bool readOne = true;
    int reads = 0;

    void change(const QString &g, const QString &k, const QVariant &value) {
        values[{g, k}] = value;
        emit SettingChanged(g, k, QDBusVariant(value));
    }

signals:
    Q_SCRIPTABLE void SettingChanged(const QString &group, const QString &key,
                                     const QDBusVariant &value);

public slots:
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString &g, const QString &k) {
        ++reads;
        if (!readOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return lookUp(g, k);
    }
    // The older call answers a variant inside a variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString &g, const QString &k) {
        ++reads;
        const QDBusVariant value = lookUp(g, k);
        return QDBusVariant(QVariant::fromValue(value));
    }

private:
    QDBusVariant lookUp(const QString &g, const QString &k) {
        const auto found = values.constFind({g, k});
        if (found == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(*found);
    }
};

class DesktopAnimationSettingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.running()); }

    // Puts the portal on the bus under its well-known name.
    void publish() {
        portalConnection = bus.connect(QStringLiteral("portal"));
        ASSERT_TRUE(
            portalConnection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(portalConnection.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
    }

    // The setting as the app sees it once its first read has ended.
    bool readDisabled(DesktopAnimationSetting &setting) {
        setting.start();
        EXPECT_TRUE(processEventsUntil([&] { return setting.settled(); }));
        return setting.animationsDisabled();
    }

    testing::PrivateSessionBus bus;
    FakePortalSettings portal;
    QDBusConnection portalConnection{QString()};
};

TEST_F(DesktopAnimationSettingTest, TheFirstReadFollowsThePortal) {
    struct Case {
        const char *name;
        bool portal;
        bool readOne;
        std::optional<QVariant> value;
        bool disabled;
    };
    const Case cases[] = {
        {"no portal: animations on", false, true, std::nullopt, false},
        {"animations off", true, true, QVariant(false), true},
        {"animations on", true, true, QVariant(true), false},
        {"an older portal with only Read", true, false, QVariant(false), true},
        {"the portal without the setting", true, true, std::nullopt, false},
        {"a value that is not a boolean", true, true, QVariant(QStringLiteral("false")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::PrivateSessionBus caseBus;
        ASSERT_TRUE(caseBus.running());
        FakePortalSettings casePortal;
        casePortal.readOne = c.readOne;
        if (c.value) {
            casePortal.values[{group, key}] = *c.value;
        }
        QDBusConnection service = caseBus.connect(QStringLiteral("portal"));
        if (c.portal) {
            ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
            ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                               &casePortal,
                                               QDBusConnection::ExportScriptableSlots));
        }
        DesktopAnimationSetting setting(caseBus.connect(QStringLiteral("app")));
        int changes = 0;
        QObject::connect(&setting, &DesktopAnimationSetting::animationsDisabledChanged,
                         [&changes] { ++changes; });
        EXPECT_EQ(readDisabled(setting), c.disabled);
        EXPECT_EQ(changes, c.disabled ? 1 : 0);
        EXPECT_EQ(casePortal.reads, c.portal ? (c.readOne ? 1 : 2) : 0);
    }
}

TEST_F(DesktopAnimationSettingTest, FollowsTheDesktopWhenTheSettingChanges) {
    portal.values[{group, key}] = true;
    publish();
    DesktopAnimationSetting setting(bus.connect(QStringLiteral("app")));
    QList<bool> told;
    QObject::connect(&setting, &DesktopAnimationSetting::animationsDisabledChanged,
                     [&told](bool disabled) { told.append(disabled); });
    ASSERT_FALSE(readDisabled(setting));

    // The bus takes the app's listening up in its own time: announce until it is heard.
    ASSERT_TRUE(processEventsUntil([&] {
        portal.change(group, key, false);
        return setting.animationsDisabled();
    }));
    // Other settings, and a same-named key of another group, leave it alone: were they
    // taken, the repeated "off" after them would be told again.
    portal.change(group, QStringLiteral("gtk-theme"), QStringLiteral("Adwaita"));
    portal.change(QStringLiteral("org.example.other"), key, true);
    portal.change(group, key, false);
    portal.change(group, key, true);
    ASSERT_TRUE(processEventsUntil([&] { return !setting.animationsDisabled(); }));
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

TEST_F(DesktopAnimationSettingTest, ASessionWithoutABusKeepsAnimationsOn) {
    DesktopAnimationSetting setting(QDBusConnection(QStringLiteral("no-such-bus")));
    setting.start();
    EXPECT_TRUE(setting.settled());
    EXPECT_FALSE(setting.animationsDisabled());
}

} // namespace
} // namespace zv

#include "desktop_animation_setting_test.moc"
