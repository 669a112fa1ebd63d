// The one-line texts of 10,000 mixed room events (messages, notices, pictures, member
// changes, reactions, calls, redacted and unknown events), and the counted responses of a
// poll with 5,000 votes; prints the best of five runs of each against its aim.

#include "room/event_texts.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times two pure computations, turning events into text and counting poll votes, with no client or
// network behind the room. All events, the poll and the timeline are built before the clock
// starts, and they refer to one room that main keeps alive throughout. Each measurement keeps its
// fastest run and prints it beside its aim; the aim does not affect the exit code, which is 0
// either way.
constexpr int eventCount = 10'000;
constexpr int voteCount = 5'000;
constexpr int runs = 5;

// An offset from a fixed start, so every run of the program sees the same times and event i lies i
// milliseconds after the start.
QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + ms, Qt::UTC);
}

// The kind follows from i % 8, so 10,000 events give 1,250 of each. Senders repeat after 50
// events, while the event ids stay unique.
zv::Event mixedEvent(zv::Room &room, int i) {
    const QString sender = QStringLiteral("@user%1:example.org").arg(i % 50);
    const QString id = QStringLiteral("$e%1").arg(i);
    switch (i % 8) {
    case 0:
        return zv::Event(QJsonObject{{"msgtype", "m.text"}, {"body", "lunch at noon? **bold**"}},
                         QStringLiteral("m.room.message"), id, sender, at(i), &room);
    case 1:
        return zv::Event(QJsonObject{{"msgtype", "m.notice"},
                                     {"body", "build finished"},
                                     {"format", "org.matrix.custom.html"},
                                     {"formatted_body", "<b>build</b> finished"}},
                         QStringLiteral("m.room.message"), id, sender, at(i), &room);
    case 2:
        return zv::Event(QJsonObject{{"msgtype", "m.image"}, {"body", "photo.jpg"}},
                         QStringLiteral("m.room.message"), id, sender, at(i), &room);
    case 3:
        // The last argument is the state key. It equals the sender, so the event reads as a user's
        // own join.
        return zv::Event(QJsonObject{{"membership", "join"}, {"displayname", "User"}},
                         QStringLiteral("m.room.member"), id, sender, at(i), &room,
                         zv::EventStatus::synced, std::nullopt, sender);
    case 4:
        // All reactions point to $e0, the first event of the list, which is a plain text message.
        return zv::Event(QJsonObject{{"m.relates_to", QJsonObject{{"rel_type", "m.annotation"},
                                                                  {"event_id", "$e0"},
                                                                  {"key", "👍"}}}},
                         QStringLiteral("m.reaction"), id, sender, at(i), &room);
    case 5:
        return zv::Event(QJsonObject{{"answered", true}, {"duration_ms", 125000}},
                         QStringLiteral("com.zavivari.call.summary"), id, sender, at(i), &room);
    case 6: {
        const QJsonObject redaction{{"type", "m.room.redaction"},
                                    {"sender", sender},
                                    {"event_id", "$r"},
                                    {"origin_server_ts", 2000},
                                    {"content", QJsonObject()}};
        // A redacted message has empty content and carries the redaction event under
        // redacted_because in its unsigned data.
        return zv::Event(QJsonObject(), QStringLiteral("m.room.message"), id, sender, at(i), &room,
                         zv::EventStatus::synced, QJsonObject{{"redacted_because", redaction}});
    }
    default:
        return zv::Event(QJsonObject{{"body", "x"}}, QStringLiteral("com.example.custom"), id,
                         sender, at(i), &room);
    }
}

double bestOf(const std::function<void()> &run) {
    // Starts above any real time, so the first run always replaces it. The minimum is kept because
    // other load on the machine can only make a run slower.
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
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

    QList<zv::Event> events;
    for (int i = 0; i < eventCount; ++i) {
        events.append(mixedEvent(room, i));
    }
    const zv::AppEventLocalizations localizations;
    qsizetype characters = 0;
    const double textsMs = bestOf([&] {
        // Reset in each run, so the printed total is that of one pass and not of five. Summing the
        // lengths also puts every text to use.
        characters = 0;
        // The const view keeps the loop from detaching the list, which could add a copy of it to
        // the measured time.
        for (const zv::Event &event : std::as_const(events)) {
            characters += zv::toDisplayText(event, localizations,
                                            {.hideReply = true, .withSenderNamePrefix = true})
                              .size();
        }
    });
    std::printf("toDisplayText, %d mixed events: %.1f ms (aim 50 ms), %lld characters\n",
                eventCount, textsMs, static_cast<long long>(characters));

    // The answer ids 1 to 3 are the ones the votes below pick with i % 3 + 1.
    const zv::PollStartContent start{zv::PollKind::disclosed,
                                     2,
                                     QStringLiteral("Lunch?"),
                                     {{"1", "Thai"}, {"2", "Japanese"}, {"3", "Pizza"}}};
    const zv::Event poll(zv::PollEventContent{QStringLiteral("Lunch?"), start}.toJson(),
                         QStringLiteral("org.matrix.msc3381.poll.start"), QStringLiteral("$poll"),
                         QStringLiteral("@owner:example.org"), at(0), &room);
    QList<zv::Event> chunk;
    // Counts down so that the chunk runs from newest to oldest. Votes 1 and 2501 both come from
    // @voter1: the first picks answer 2, the later one answer 3, so the two differ and the order
    // matters.
    for (int i = voteCount; i >= 1; --i) {
        // 2,500 voters who each vote twice; the later vote counts.
        const QStringList answers{QString::number(i % 3 + 1), QStringLiteral("9")};
        chunk.append(zv::Event(
            QJsonObject{
                {"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$poll"}}},
                {"org.matrix.msc3381.poll.response",
                 QJsonObject{{"answers", QJsonArray::fromStringList(answers)}}}},
            QStringLiteral("org.matrix.msc3381.poll.response"), QStringLiteral("$v%1").arg(i),
            QStringLiteral("@voter%1:example.org").arg(i % (voteCount / 2)), at(i), &room));
    }
    // The poll is the oldest event, at offset 0, and so goes last.
    chunk.append(poll);
    zv::Timeline timeline(&room, zv::TimelineChunk{{}, {}, chunk});
    qsizetype voters = 0;
    const double pollMs = bestOf([&] { voters = poll.pollResponses(timeline).size(); });
    std::printf("pollResponses, %d votes: %.2f ms (aim 5 ms), %lld voters\n", voteCount, pollMs,
                static_cast<long long>(voters));
    // Done while the timeline and its room both still exist, before main's locals are destroyed.
    timeline.cancelSubscriptions();
    return 0;
}
