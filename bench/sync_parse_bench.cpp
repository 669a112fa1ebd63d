// Reads a generated sync answer of about 20 MB (1,000 joined rooms with 50
// messages each) and prints how long the JSON parse and the SyncUpdate tree take,
// and the peak memory of the process.

#include "api/sync_update.h"
#include "bench_support.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int roomCount = 1000;
constexpr int eventsPerRoom = 50;
constexpr int runs = 5;

// The id is the event's position in the whole answer, so it stays unique across rooms: room 2,
// index 3 gives 2 * 50 + 3 = 103.
QByteArray messageEvent(int room, int index) {
    const QByteArray id = QByteArray::number(room * eventsPerRoom + index);
    const QByteArray body =
        "Message " + id + ": the figures are in the shared folder, please review them today.";
    // Event ids of current room versions are 43 characters of URL-safe base64.
    const QByteArray eventId = "$" + id + QByteArray(43 - id.size(), 'x');
    // The body goes into the JSON unescaped, so it must stay free of quotes, backslashes and
    // control characters. Rooms start 100 seconds apart and their 50 messages span 49 seconds, so
    // the times of two rooms don't overlap.
    return R"({"type":"m.room.message","sender":"@user)" + QByteArray::number(index % 7) +
           R"(:example.org","event_id":")" + eventId + R"(","origin_server_ts":)" +
           QByteArray::number(1700000000000LL + room * 100000LL + index * 1000LL) +
           R"(,"content":{"msgtype":"m.text","body":")" + body +
           R"(","format":"org.matrix.custom.html","formatted_body":"<p>)" + body +
           R"(</p>"},"unsigned":{"age":)" + QByteArray::number(index * 1234) + "}}";
}

QByteArray syncAnswer() {
    QByteArray answer;
    // Reserving about 23 million bytes up front keeps the appends from moving the buffer. A move
    // would briefly hold two copies and raise the peak printed before the first parse.
    answer.reserve(22 * 1024 * 1024);
    answer += R"({"next_batch":"s72595_4483_1934","rooms":{"join":{)";
    for (int room = 0; room < roomCount; ++room) {
        if (room > 0) {
            answer += ',';
        }
        const QByteArray roomId = "!room" + QByteArray::number(room) + ":example.org";
        answer += '"' + roomId + R"(":{"summary":{"m.heroes":["@user1:example.org"],)" +
                  R"("m.joined_member_count":7,"m.invited_member_count":0},)" +
                  R"("state":{"events":[]},"timeline":{"limited":true,"prev_batch":"t)" +
                  QByteArray::number(room) + R"(_0","events":[)";
        for (int index = 0; index < eventsPerRoom; ++index) {
            if (index > 0) {
                answer += ',';
            }
            answer += messageEvent(room, index);
        }
        answer += R"(]},"ephemeral":{"events":[]},"account_data":{"events":[]},)"
                  R"("unread_notifications":{"highlight_count":0,"notification_count":3}})";
    }
    answer += R"(}},"device_one_time_keys_count":{"signed_curve25519":50}})";
    return answer;
}

} // namespace

int main() {
    const QByteArray answer = syncAnswer();
    std::printf("sync answer: %.1f MB, %d rooms x %d events\n", answer.size() / 1e6, roomCount,
                eventsPerRoom);
    std::printf("peak memory after generating: %.1f MB\n", zv::bench::peakMegabytes());

    // Start values far above a real run in milliseconds, so the first run replaces them.
    double bestParse = 1e9;
    double bestTree = 1e9;
    double bestTotal = 1e9;
    for (int run = 1; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QJsonDocument document = QJsonDocument::fromJson(answer);
        const double parseMs = timer.nsecsElapsed() / 1e6;
        const double peakAfterParse = zv::bench::peakMegabytes();
        const zv::SyncUpdate update = zv::SyncUpdate::fromJson(document.object());
        // The timer is not restarted after the parse, so the tree's share is a difference: 100 ms
        // at the parse and 140 ms here give 40 ms.
        const double totalMs = timer.nsecsElapsed() / 1e6;
        const double treeMs = totalMs - parseMs;

        // Counted after the clock was read, so the walk costs no measured time. The unchecked
        // dereferences rely on syncAnswer() giving every room a timeline with events; the sum
        // should be 1,000 * 50 = 50,000.
        qsizetype events = 0;
        for (const auto &room : *update.rooms->join) {
            events += room.timeline->events->size();
        }
        std::printf("run %d: parse JSON %.1f ms, build tree %.1f ms, total %.1f ms (%lld events)\n",
                    run, parseMs, treeMs, totalMs, static_cast<long long>(events));
        // A peak does not fall again, so only the first run can tell the parse's share from the
        // tree's.
        if (run == 1) {
            std::printf("peak memory after the JSON parse: %.1f MB, after the tree: %.1f MB\n",
                        peakAfterParse, zv::bench::peakMegabytes());
        }
        // Each minimum is kept on its own, so the best total can exceed the sum of the other two:
        // runs of 100 + 50 and 110 + 30 ms give 100, 30 and 140.
        bestParse = std::min(bestParse, parseMs);
        bestTree = std::min(bestTree, treeMs);
        bestTotal = std::min(bestTotal, totalMs);
    }
    std::printf("best: parse JSON %.1f ms, build tree %.1f ms, total %.1f ms\n", bestParse,
                bestTree, bestTotal);
    std::printf("peak memory after %d reads: %.1f MB\n", runs, zv::bench::peakMegabytes());
    return 0;
}
