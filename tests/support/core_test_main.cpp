#include "support/language_scope.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // The core's texts come from the app's catalogues; its tests read them in English
    // unless they choose Thai.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new zv::testing::LanguageAtTestStart(zv::Language::english));
    return RUN_ALL_TESTS();
}
