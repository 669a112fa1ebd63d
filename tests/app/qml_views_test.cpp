#include "app/qml_root_view_host.h"
#include "app/settings_store.h"
#include "support/coro.h"

#include <QDir>
#include <QDirIterator>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// Everything QML and the JavaScript engine report while a view is built.
QStringList *capturedMessages = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    const bool fromQml = category.startsWith(QLatin1String("qml")) ||
                         category.startsWith(QLatin1String("js")) ||
                         text.contains(QLatin1String(".qml"));
    if (capturedMessages && type != QtDebugMsg && type != QtInfoMsg && fromQml) {
        capturedMessages->append(text);
    }
}

// Every view the app shows builds without a single QML warning or error, so
// a broken view cannot land unnoticed.
TEST(QmlViewsTest, EveryViewBuildsWithoutQmlWarnings) {
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    QTemporaryDir dir;
    auto store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            messages.append(error.toString());
        }
    });
    QmlRootViewHost host(engine);
    QStringList shown;
    host.showStartupErrorApp({QStringLiteral("boom"), {}, false, {}});
    shown.append(QmlRootViewHost::startupErrorAppUrl.fileName());
    // A locked store retries when the app comes to the front.
    const auto noRetry = []() -> QCoro::Task<void> { co_return; };
    host.showStartupErrorApp({QStringLiteral("locked"), {}, true, noRetry});
    host.showChatApp(std::make_shared<ClientList>(), {}, store.get());
    shown.append(QmlRootViewHost::chatAppUrl.fileName());
    QCoreApplication::processEvents();

    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    // A new view file must be added to this test.
    QStringList files;
    QDirIterator it(QStringLiteral(ZV_SOURCE_DIR "/src/qml"), {QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QFileInfo(it.next()).fileName());
    }
    files.sort();
    shown.sort();
    EXPECT_EQ(files, shown);
}

} // namespace
} // namespace zv
