#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

namespace zv::testing {

// The global thread pool of a test process, whose threads end before the process does.
class TestThreadPool {
public:
    // Pool threads take the pool's name, which is how end() tells them from other threads.
    TestThreadPool() { QThreadPool::globalInstance()->setObjectName(QLatin1String(threadName)); }

    // Ends every thread of the pool. QThread::wait returns once a thread's run is over, while
    // the thread still frees its thread-local state (OpenSSL's random generator among it)
    // after that: the leak check at exit would find that state owned by nobody. So this also
    // waits until the system lists none of the pool's threads.
    void end() {
        QThreadPool::globalInstance()->waitForDone();
        const QDir tasks(QStringLiteral("/proc/self/task"));
        const QDeadlineTimer deadline(std::chrono::seconds(10));
        while (hasPoolThread(tasks) && !deadline.hasExpired()) {
            QThread::msleep(2);
        }
    }

private:
    // At most 15 characters: what the system keeps of a thread's name.
    static constexpr char threadName[] = "zv test pool";

    static bool hasPoolThread(const QDir &tasks) {
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks.filePath(task + QStringLiteral("/comm")));
            if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == threadName) {
                return true;
            }
        }
        return false;
    }
};

} // namespace zv::testing
