#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace zv::testing {

// Some tests read inputs that a clone of the repository alone does not have: the Matrix
// specification's examples kept beside it, the Node.js peer installed by the test script.
// Such a test is skipped where its input is missing, so the suite passes from a plain clone;
// under CI (CI=true), where everything is provided, a missing input fails the test instead,
// so nothing is left out unnoticed.
bool missingTestInputFails();

} // namespace zv::testing

// Ends the running test, from SetUp or the test body, when `missing` (a line naming what
// the test needs and lacks) is not empty: skipped, or failed under CI.
#define ZV_REQUIRE_TEST_INPUT(missing)                                                             \
    do {                                                                                           \
        if (const QString zvMissingInput = (missing); !zvMissingInput.isEmpty()) {                 \
            if (::zv::testing::missingTestInputFails()) {                                          \
                GTEST_FAIL() << zvMissingInput.toStdString() << " (required under CI=true)";       \
            }                                                                                      \
            GTEST_SKIP() << zvMissingInput.toStdString();                                          \
        }                                                                                          \
    } while (false)
