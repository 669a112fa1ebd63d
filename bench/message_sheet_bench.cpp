// The readers of a message in a group of 500 members who all have a receipt on it or on a
// newer message, as the action sheet works them out when it opens; prints the best of five
// runs against its aim (5 ms).

#include "pages/chat/message_action_sheet.h"
#include "room/event.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int readerCount = 500;
constexpr int runs = 5;

QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + ms, Qt::UTC);
}

double bestOf(const std::function<void()> &run) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    zv::Room room(nullptr, QStringLiteral("!bench:example.org"));
    // Newest first: 100 newer messages, then the one the sheet is for.
    QList<zv::Event> chunk;
    for (int i = 100; i >= 0; --i) {
        chunk.append(zv::Event(QJsonObject{{"msgtype", "m.text"}, {"body", "hi"}},
                               QStringLiteral("m.room.message"), QStringLiteral("$e%1").arg(i),
                               QStringLiteral("@user%1:example.org").arg(i % 7), at(i), &room,
                               zv::EventStatus::synced));
    }
    zv::RoomReceipts receipts;
    receipts.mainThread = zv::ReceiptsOfThread();
    for (int i = 0; i < readerCount; ++i) {
        receipts.mainThread->others.insert(
            QStringLiteral("@reader%1:example.org").arg(i),
            zv::ReceiptData{QStringLiteral("$e%1").arg(i % 101), 1'700'000'000'000 + i});
    }
    room.restoreReceipts(receipts);
    zv::Timeline timeline(&room, zv::TimelineChunk{{}, {}, chunk});
    const zv::Event &shown = chunk.last();
    qsizetype readers = 0;
    const double ms = bestOf([&] { readers = zv::readTimesByUser(shown, timeline).size(); });
    std::printf("readers of a message with %d receipts: %.3f ms (aim 5 ms), %lld readers\n",
                readerCount, ms, static_cast<long long>(readers));
    return 0;
}
