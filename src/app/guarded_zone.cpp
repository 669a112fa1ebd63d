#include "app/guarded_zone.h"

#include "api/logger.h"

namespace zv {

void reportUncaughtError(const std::exception_ptr &error) {
    Logger::instance().error(QStringLiteral("Uncaught error"), error);
}

void runGuarded(QCoro::Task<void> task) {
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }(std::move(task));
}

} // namespace zv
