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
    -DZV_SHARED_LIBS=ON \
    -DZV_COMPANY_PROFILE="$PWD/profiles/development.cmake"
cmake --build "$BUILD_DIR"
# Every QML view, checked against the module's C++ types: any qmllint warning fails.
cmake --build "$BUILD_DIR" --target zv_app_qmllint
export QT_QPA_PLATFORM=offscreen
# CTEST_PARALLEL_LEVEL, ctest's own setting, lowers the number of tests run at once on a
# shared machine. By default every processor runs one, as far as memory holds them: a test of
# the app under the sanitizers takes up to 1.6 GB, so each one is given 2 GB of what is free.
jobs=${CTEST_PARALLEL_LEVEL:-}
if [ -z "$jobs" ]; then
    available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    jobs=$((available_kb / (2 * 1024 * 1024)))
    if [ "$jobs" -gt "$(nproc)" ]; then jobs=$(nproc); fi
    if [ "$jobs" -lt 1 ]; then jobs=1; fi
fi
if ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 60 -j "$jobs"; then
    exit 0
fi
# LeakSanitizer stops every thread for its check as a test process exits, and its tracer now
# and then crashes doing so ("Tracer caught signal 11"), after the test itself passed: that is
# no finding of the test. When every failure is such a crash of a passed test, and only then,
# those tests are run once more.
temporary="$BUILD_DIR/Testing/Temporary"
crashed=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); tracer = 0; failed = 0 }
    /LeakSanitizer has encountered a fatal error/ { tracer = 1 }
    /^\[  FAILED  \]/ { failed = 1 }
    /^Test Failed\.$/ { if (tracer && !failed) print name }
' "$temporary/LastTest.log" | sort -u)
failures=$(cut -d: -f2- "$temporary/LastTestsFailed.log" | sort -u)
if [ -z "$failures" ] || [ "$crashed" != "$failures" ]; then
    exit 1
fi
echo "LeakSanitizer's tracer crashed as these passed tests ended; running them once more:"
echo "$failures"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 60 --rerun-failed
