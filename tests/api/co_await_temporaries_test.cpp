// GCC 12 destroys a braced temporary built inside a co_await expression twice: the members of
// an aggregate such as `Record{.name = ...}`, the captures of a lambda. A QString member
// destroyed twice hands its buffer back while another string still uses it, and the heap is
// corrupt from then on (seen as a crash in optimised builds only; the sanitizer's allocator
// hides it). Such values are named as locals before the co_await. This walks every source of
// the project for co_await expressions that still build one.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The source with comments, string and character literals blanked out (newlines kept, so
// offsets still give line numbers).
QString codeOnly(const QString &source) {
    QString out = source;
    const qsizetype n = source.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k) {
            if (out[k] != QLatin1Char('\n')) {
                out[k] = QLatin1Char(' ');
            }
        }
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = source[i];
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            blank(i, end < 0 ? n : end + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') &&
                   (i == 0 || !(source[i - 1].isLetterOrNumber() || source[i - 1] == u'_'))) {
            const qsizetype open = source.indexOf(QLatin1Char('('), i);
            const QString delimiter = source.mid(i + 2, open - i - 2);
            const qsizetype end = source.indexOf(u')' + delimiter + u'"', open);
            const qsizetype stop = end < 0 ? n : end + delimiter.size() + 2;
            blank(i + 1, stop);
            i = stop;
        } else if (c == QLatin1Char('\'') && i > 0 && source[i - 1].isDigit()) {
            ++i; // a digit separator, as in 60'000
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype k = i + 1;
            while (k < n && source[k] != c && source[k] != QLatin1Char('\n')) {
                k += source[k] == QLatin1Char('\\') ? 2 : 1;
            }
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

qsizetype previousCodeChar(const QString &code, qsizetype at) {
    while (at > 0 && code[at - 1].isSpace()) {
        --at;
    }
    return at - 1;
}

// The offset just past the bracket that closes the one at `open`.
qsizetype matching(const QString &code, qsizetype open) {
    int depth = 0;
    for (qsizetype k = open; k < code.size(); ++k) {
        const QChar c = code[k];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) {
                return k + 1;
            }
        }
    }
    return code.size();
}

// The end of the full expression that starts at `at`: its semicolon, or the bracket that
// encloses it.
qsizetype fullExpressionEnd(const QString &code, qsizetype at) {
    int depth = 0;
    for (qsizetype end = at; end < code.size(); ++end) {
        const QChar c = code[end];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth < 0) {
                return end;
            }
        } else if (c == u';' && depth == 0) {
            return end;
        }
    }
    return code.size();
}

// What in the full expression [from, to) is a braced temporary, or a lambda that captures
// anything but `this` and references.
QStringList bracedTemporaries(const QString &code, qsizetype from, qsizetype to) {
    QStringList found;
    for (qsizetype k = from; k < to; ++k) {
        const QChar c = code[k];
        if (c == u'[') {
            const qsizetype before = previousCodeChar(code, k);
            const bool lambda = before < 0 || QStringLiteral("(,={").contains(code[before]);
            if (!lambda) {
                continue;
            }
            const qsizetype closeCaptures = matching(code, k);
            const QStringList captures =
                code.mid(k + 1, closeCaptures - k - 2).split(u',', Qt::SkipEmptyParts);
            for (const QString &capture : captures) {
                const QString name = capture.trimmed();
                if (name != QStringLiteral("this") && !name.startsWith(u'&')) {
                    found << QStringLiteral("a lambda capturing ") + name;
                }
            }
            // Skip the parameters, specifiers and body.
            qsizetype body = code.indexOf(u'{', closeCaptures);
            if (body < 0 || body >= to) {
                continue;
            }
            const qsizetype parameters = code.indexOf(u'(', closeCaptures);
            if (parameters >= 0 && parameters < body) {
                body = code.indexOf(u'{', matching(code, parameters));
            }
            k = matching(code, body) - 1;
        } else if (c == u'{') {
            const qsizetype before = previousCodeChar(code, k);
            if (before >= 0 && (isWordChar(code[before]) || code[before] == u'>' ||
                                code[before] == u'(' || code[before] == u',')) {
                qsizetype start = before;
                while (start > from && (isWordChar(code[start - 1]) || code[start - 1] == u':')) {
                    --start;
                }
                found << code.mid(start, matching(code, k) - start).simplified().left(60);
            }
        }
    }
    return found;
}

TEST(CoAwaitTemporaries, NoCoAwaitExpressionBuildsABracedTemporary) {
    QStringList offenders;
    int expressions = 0;
    for (const QString &folder :
         {QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("tools"),
          QStringLiteral("bench"), QStringLiteral("fuzz")}) {
        QDirIterator files(QStringLiteral(ZV_SOURCE_DIR "/") + folder,
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QStringLiteral("/node_modules/"))) {
                continue;
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString code = codeOnly(QString::fromUtf8(file.readAll()));
            for (qsizetype at = code.indexOf(QStringLiteral("co_await")); at >= 0;
                 at = code.indexOf(QStringLiteral("co_await"), at + 8)) {
                if ((at > 0 && isWordChar(code[at - 1])) ||
                    (at + 8 < code.size() && isWordChar(code[at + 8]))) {
                    continue;
                }
                ++expressions;
                const qsizetype end = fullExpressionEnd(code, at);
                for (const QString &what : bracedTemporaries(code, at, end)) {
                    offenders << QStringLiteral("%1:%2: %3")
                                     .arg(
                                         QDir(QStringLiteral(ZV_SOURCE_DIR)).relativeFilePath(path))
                                     .arg(code.left(at).count(u'\n') + 1)
                                     .arg(what);
                }
            }
        }
    }
    EXPECT_GT(expressions, 100) << "the walk found too few co_await expressions to mean anything";
    EXPECT_TRUE(offenders.isEmpty()) << "name these as locals before the co_await:\n"
                                     << offenders.join(u'\n').toStdString();
}

// The walk itself: what it must find and what it must let pass.
TEST(CoAwaitTemporaries, TheWalkTellsBracedTemporariesFromNamedValues) {
    struct Case {
        const char *code;
        int found;
    };
    const Case cases[] = {
        {"co_await f(Record{.name = n});", 1},
        {"co_await f({.name = n});", 1},
        {"co_await f(a, Record{n, m});", 1},
        {"co_await f([weak] { return 1; });", 1},
        {"co_await f([value = std::move(v)]() mutable { return 1; });", 1},
        {"co_await f([this, &x](T &t) -> QCoro::Task<void> { co_await g(Record{}); });", 0},
        {"co_await f(record); Record r{.name = n};", 0},
        {"co_await f(\"{}\" /* { */); // Record{}", 0},
        {"co_await f(QString(n), items[0], std::move(r));", 0},
        {"co_await f(std::chrono::milliseconds(60'000)); g(Record{});", 0},
    };
    for (const Case &c : cases) {
        const QString code = codeOnly(QString::fromUtf8(c.code));
        EXPECT_EQ(bracedTemporaries(code, 0, fullExpressionEnd(code, 0)).size(), c.found) << c.code;
    }
}

} // namespace
