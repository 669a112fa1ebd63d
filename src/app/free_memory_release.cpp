#include "app/free_memory_release.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

// Any C library header tells which C library this is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zv {

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreeMemorySoon() {
    using namespace std::chrono_literals;
    QTimer::singleShot(1s, QCoreApplication::instance(), [] { releaseFreeMemory(); });
}

void fixLargeBlockThreshold() {
#if defined(__GLIBC__)
    // 128 KiB, glibc's own starting value.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace zv
