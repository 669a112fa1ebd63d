#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test

# Every C++ file follows .clang-format: a file that does not fails the run before the build.
find src tests bench tools fuzz -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror

BUILD_DIR=${ZV_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DZV_SANITIZE=ON \
    -DZV_WERROR=ON \
    -DZV_COMPANY_PROFILE="$PWD/profiles/development.cmake"
cmake --build "$BUILD_DIR"
# Every QML view, checked against the module's C++ types: any qmllint warning fails.
cmake --build "$BUILD_DIR" --target zv_app_qmllint
export QT_QPA_PLATFORM=offscreen
# CTEST_PARALLEL_LEVEL, ctest's own setting, lowers the number of tests run at once on a
# shared machine; by default every processor runs one.
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 60 -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
