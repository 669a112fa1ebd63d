#include "support/coro.h"
#include "support/private_session_bus.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// The built app, started as a user starts it: a fresh profile, a session bus with a keyring, no
// display. Its own tests build its parts one by one; this one sees that they come together.
class AppStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.running()) << "no dbus-daemon";
        ASSERT_TRUE(home_.isValid());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env_.insert(QStringLiteral("HOME"), home_.path());
        env_.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env_.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env_.remove(QStringLiteral("DISPLAY"));
        env_.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QDir(home_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home_.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner);

        // The database keys go to the desktop's credential store.
        keyring_.setProcessEnvironment(env_);
        keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
        ASSERT_TRUE(keyring_.waitForStarted(10000)) << "no gnome-keyring-daemon";
        keyring_.write("app-start-test");
        keyring_.closeWriteChannel();
        connection_ = bus_.connect(QStringLiteral("app-start-test"));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return connection_.interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.secrets"));
            },
            30000))
            << "the keyring never took its name on the bus";
    }

    void TearDown() override {
        for (QProcess *process : {&app_, &keyring_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    PrivateSessionBus bus_;
    QTemporaryDir home_;
    QProcessEnvironment env_;
    QProcess keyring_;
    QProcess app_;
    QDBusConnection connection_{QString()};
};

TEST_F(AppStartTest, AFreshStartShowsTheWindowWithoutViewErrors) {
    app_.setProcessEnvironment(env_);
    app_.setProcessChannelMode(QProcess::MergedChannels);
    app_.start(QStringLiteral(ZV_APP_BINARY), {});
    ASSERT_TRUE(app_.waitForStarted(10000));

    QByteArray output;
    const bool shown = processEventsUntil(
        [&] {
            output += app_.readAll();
            return output.contains("The app's window is shown") || output.contains("CRITICAL") ||
                   output.contains("Uncaught error") || app_.state() == QProcess::NotRunning;
        },
        150000);
    output += app_.readAll();
    ASSERT_TRUE(shown) << output.toStdString();
    EXPECT_FALSE(output.contains("Uncaught error")) << output.toStdString();
    EXPECT_FALSE(output.contains("CRITICAL")) << output.toStdString();
    EXPECT_TRUE(output.contains("The app's window is shown"))
        << "the app ended before its window showed:\n"
        << output.toStdString();
}

} // namespace
} // namespace zv::testing
