// The emoji picker's search per keystroke of "s", "sm", "smi", "smil", "smile" and of the Thai
// "ยิ้ม"; prints the best of five runs of each against its aim (5 ms).

#include "services/emoji_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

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
    QElapsedTimer load;
    load.start();
    const QList<zv::EmojiSection> &data = zv::emojiCategories();
    std::printf("emoji data read in %.3f ms\n", double(load.nsecsElapsed()) / 1e6);
    for (const QString &typed :
         {QStringLiteral("s"), QStringLiteral("sm"), QStringLiteral("smi"), QStringLiteral("smil"),
          QStringLiteral("smile"), QStringLiteral("ยิ้ม")}) {
        qsizetype found = 0;
        const double ms = bestOf([&] {
            found = 0;
            for (const zv::EmojiSection &section :
                 zv::emojiSections(data, zv::EmojiCategory::smileysAndPeople, {}, typed)) {
                found += section.emoji.size();
            }
        });
        std::printf("search \"%s\": %.3f ms (aim 5 ms), %lld found\n", qPrintable(typed), ms,
                    static_cast<long long>(found));
    }
    return 0;
}
