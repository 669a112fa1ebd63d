#include "client/client_database.h"

namespace zv {

QCoro::Task<void> ClientDatabase::storeRoomReceipts(QString roomId, RoomReceipts receipts,
                                                    StoreTransaction *running) {
    co_await readReceiptsBox().put(roomId, receipts.toJson(), running);
}

} // namespace zv
