#pragma once

#include <qcorotask.h>

#include <exception>

namespace zv {

// Logs an error that escaped everything else as "Uncaught error"; the process keeps running.
void reportUncaughtError(const std::exception_ptr &error);

// Starts the task without waiting; whatever it throws is reported as uncaught.
void runGuarded(QCoro::Task<void> task);

} // namespace zv
