#include "app/qml_views.h"
#include "media/mpv_shutdown.h"
#include "support/language_scope.h"
#include "support/test_thread_pool.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // Discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    zv::testing::TestThreadPool pool;
    QGuiApplication app(argc, argv);
    zv::prepareQmlViews();
    // The app starts in Thai; a test that reads English texts chooses English.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new zv::testing::LanguageAtTestStart(zv::Language::thai));
    const int result = RUN_ALL_TESTS();
    // Players end on threads of their own; those still ending finish before the leak check.
    zv::MpvShutdown::waitForPending(std::chrono::seconds(30));
    // The pool's threads end here, each freeing its own OpenSSL state, rather than while the
    // process exits and the leak check already runs.
    pool.end();
    return result;
}
