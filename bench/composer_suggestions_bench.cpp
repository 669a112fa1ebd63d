// The composer's "@" suggestions among 5,000 members, per keystroke of "@a" and "@an", and its
// ":" emoji among every emoji named in English and in Thai; prints the best of five runs
// against its aim (2 ms), and what reading a language's names took the first time.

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
    struct Typed {
        zv::Language language;
        QString text;
    };
    const Typed emojiTyped[] = {
        {zv::Language::english, QStringLiteral("hi :s")},
        {zv::Language::english, QStringLiteral("hi :sm")},
        {zv::Language::english, QStringLiteral("hi :fac")},
        {zv::Language::thai, QStringLiteral("hi :ห")},
        {zv::Language::thai, QStringLiteral("hi :หน้า")},
    };
    for (const zv::Language language : {zv::Language::english, zv::Language::thai}) {
        QElapsedTimer timer;
        timer.start();
        const qsizetype count = zv::emojiNames(language).size();
        std::printf("reading the %s emoji names (%lld): %.1f ms, once\n",
                    qPrintable(zv::languageCode(language)), static_cast<long long>(count),
                    double(timer.nsecsElapsed()) / 1e6);
    }
    for (const Typed &typed : emojiTyped) {
        zv::SuggestionSources emoji;
        emoji.emoji = &zv::emojiNames(typed.language);
        const QString &text = typed.text;
        qsizetype found = 0;
        const double ms = bestOf([&] {
            found = zv::composerSuggestions(text, int(text.size()), int(text.size()), emoji).size();
        });
        std::printf("suggestions for \"%s\" among %lld emoji (%s): %.3f ms (aim 2 ms), %lld "
                    "shown\n",
                    qPrintable(text), static_cast<long long>(emoji.emoji->size()),
                    qPrintable(zv::languageCode(typed.language)), ms,
                    static_cast<long long>(found));
    }
    return 0;
}
