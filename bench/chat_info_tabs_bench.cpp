// The chat info tabs sorting a chat of 10,000 messages, every fifth a picture, every seventh a
// file and most with a link in their text and their formatted body; prints the best of five
// runs against its aim (50 ms).

#include "pages/chat_details/chat_info_items.h"
#include "room/event.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

// Builds a fixed list of events once, outside the timed part, then has collectChatInfoItems sort
// that same list five times and keeps the shortest time. The item counts printed beside it come
// from the last run. The aim is printed for comparison and not checked: the program returns 0 even
// when the time is above it.
constexpr int eventCount = 10000;
constexpr int runs = 5;

QList<zv::Event> chatEvents() {
    QList<zv::Event> events;
    events.reserve(eventCount);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    // Counts down, so the list runs from the newest event, $e9999, to the oldest, $e0.
    for (int i = eventCount - 1; i >= 0; --i) {
        QJsonObject content;
        // A picture wins where both tests hold, as for 35; that makes 2,000 pictures, 1,143 files
        // and 6,857 text messages.
        if (i % 5 == 0) {
            content = {{"msgtype", "m.image"},
                       {"body", QStringLiteral("photo%1.jpg").arg(i)},
                       {"url", QStringLiteral("mxc://localhost/p%1").arg(i)}};
        } else if (i % 7 == 0) {
            content = {{"msgtype", "m.file"},
                       {"body", QStringLiteral("report%1.pdf").arg(i)},
                       {"url", QStringLiteral("mxc://localhost/f%1").arg(i)}};
        } else {
            // The remainder makes links repeat: messages 1 and 601 carry the same one. The body
            // holds it without a scheme, the HTML with one.
            const QString link = QStringLiteral("www.example%1.co.th/page").arg(i % 300);
            const QString body = QStringLiteral("See ") + link + QStringLiteral(" and tell me");
            const QString html = QStringLiteral("See <a href=\"https://") + link +
                                 QStringLiteral("\">") + link + QStringLiteral("</a> and tell me");
            content = {{"msgtype", "m.text"},
                       {"body", body},
                       {"format", "org.matrix.custom.html"},
                       {"formatted_body", html}};
        }
        events.append(zv::Event(content, QStringLiteral("m.room.message"),
                                QStringLiteral("$e%1").arg(i), QStringLiteral("@bob:localhost"),
                                start.addSecs(i), nullptr, zv::EventStatus::synced));
    }
    return events;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QList<zv::Event> events = chatEvents();
    double best = 1e300;
    zv::ChatInfoItems items;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The callback hands each event back unchanged. Replacing the previous run's result is
        // part of the timed span.
        items = zv::collectChatInfoItems(events, [](const zv::Event &event) { return event; });
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("tabs over %d events: %.2f ms (aim 50 ms); %lld media, %lld files, %lld links\n",
                eventCount, best, static_cast<long long>(items.media.size()),
                static_cast<long long>(items.files.size()),
                static_cast<long long>(items.links.size()));
    return 0;
}
