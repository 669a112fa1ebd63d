#include "support/language_scope.h"
#include "support/test_thread_pool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    zv::testing::TestThreadPool pool;
    QCoreApplication app(argc, argv);
    // The core's texts come from the app's catalogues; its tests read them in English
    // unless they choose Thai.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new zv::testing::LanguageAtTestStart(zv::Language::english));
    const int result = RUN_ALL_TESTS();
    // The pool's threads end here, each freeing its own OpenSSL state, rather than while the
    // process exits and the leak check already runs.
    pool.end();
    return result;
}
