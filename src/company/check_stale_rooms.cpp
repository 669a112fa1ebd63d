#include "company/check_stale_rooms.h"

#include "api/logger.h"

#include <QSet>

#include <exception>

namespace zv {

namespace {
constexpr qint64 oneDayMs = 86'400'000;
}

QCoro::Task<bool> checkStaleRooms(std::function<QCoro::Task<void>()> clearCache,
                                  std::function<QStringList()> joinedRoomIds,
                                  std::function<QCoro::Task<QStringList>()> serverJoinedRooms,
                                  KeyValueSettings &settings, Clock &clock) {
    std::exception_ptr failure;
    try {
        const auto clearedAt = settings.getInt(staleRoomsClearedAtKey);
        if (clearedAt && clock.nowMs() - *clearedAt < oneDayMs) {
            co_return false;
        }
        const QStringList local = joinedRoomIds();
        if (local.isEmpty()) {
            co_return false;
        }
        const QStringList server = co_await serverJoinedRooms();
        const QSet<QString> onServer(server.cbegin(), server.cend());
        qsizetype gone = 0;
        for (const QString &roomId : local) {
            gone += !onServer.contains(roomId);
        }
        if (gone == 0) {
            Logger::instance().debug(QStringLiteral("The joined rooms are all on the server"));
            co_return false;
        }
        Logger::instance().warning(QString::number(gone) +
                                   QStringLiteral(" rooms are gone from the server; syncing anew"));
        settings.setValue(staleRoomsClearedAtKey, clock.nowMs());
        co_await clearCache();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::instance().warning(QStringLiteral("Unable to compare the rooms with the server"),
                               failure);
    co_return false;
}

} // namespace zv
