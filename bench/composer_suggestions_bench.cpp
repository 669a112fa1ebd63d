// The composer's "@" suggestions among 5,000 members, per keystroke of "@a" and "@an"; prints
// the best of five runs against its aim (2 ms).

#include "pages/chat/composer_suggestions.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int memberCount = 5'000;
constexpr int runs = 5;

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
    QList<zv::RoomMember> members;
    members.reserve(memberCount);
    for (int i = 0; i < memberCount; ++i) {
        // Few names hold "an", so the search runs through most of the list.
        const QString name =
            i % 97 == 0 ? QStringLiteral("Anna %1").arg(i) : QStringLiteral("Colleague %1").arg(i);
        members.append(zv::RoomMember::fromProfile(QStringLiteral("@user%1:example.org").arg(i),
                                                   nullptr, QStringLiteral("join"), std::nullopt,
                                                   name));
    }
    zv::SuggestionSources sources;
    sources.members = [&] { return members; };
    for (const QString &typed : {QStringLiteral("hi @a"), QStringLiteral("hi @an")}) {
        qsizetype found = 0;
        const double ms = bestOf([&] {
            found = zv::composerSuggestions(typed, int(typed.size()), int(typed.size()), sources)
                        .size();
        });
        std::printf("suggestions for \"%s\" among %d members: %.3f ms (aim 2 ms), %lld shown\n",
                    qPrintable(typed), memberCount, ms, static_cast<long long>(found));
    }
    return 0;
}
