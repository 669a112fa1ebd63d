// Hostile message bodies of up to 64 KiB (and a few larger tables of many items) through
// each step a shown message goes through: the renderer's parse and render of the formatted
// body, its plain-text conversion, the search for the link that gets a preview, and for
// composer text the markdown conversion. Prints per input and step the wall time and the
// peak memory, against the aim of 50 ms and 20 MB for every 64 KiB event.
//
// Each step runs in a child process of its own, with its address space limited to
// 2 GiB and 10 s of time, so that an input that blows up is reported as "over limit"
// instead of taking the machine down. Peak memory is the child's peak resident set
// (VmHWM of /proc/self/status, reset through /proc/self/clear_refs just before the step)
// less its resident set before it.
//
//   bench_hostile_input [NAME-SUBSTRING]

#include "message_view/formatted_message_renderer.h"
#include "message_view/link_detection.h"
#include "room/html_to_plain_text.h"
#include "room/markdown_to_matrix_html.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace zv;

namespace {

constexpr qsizetype eventLimit = 64 * 1024;
constexpr double aimMs = 50;
constexpr double aimMb = 20;
constexpr rlim_t childAddressSpace = rlim_t(2) << 30;
constexpr unsigned childSeconds = 10;

QString repeated(const QString &piece, qsizetype times) {
    QString out;
    out.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// As many copies of the piece as fit in one 64 KiB event (counted in UTF-8).
QString filling(const QString &piece, const QString &before = {}, const QString &after = {}) {
    const qsizetype room = eventLimit - before.toUtf8().size() - after.toUtf8().size();
    return before + repeated(piece, room / piece.toUtf8().size()) + after;
}

QString wideTable() {
    // One row as wide as half the body, and as many one-cell rows as the rest holds: a
    // renderer that pads every row to the widest multiplies the two.
    const QString wide = QStringLiteral("<tr>") + repeated(QStringLiteral("<td>x</td>"), 2900) +
                         QStringLiteral("</tr>");
    const QString narrow = QStringLiteral("<tr><td>y</td></tr>");
    const qsizetype rows = (58 * 1000 - wide.size()) / narrow.size();
    return QStringLiteral("<table>") + wide + repeated(narrow, rows) + QStringLiteral("</table>");
}

QString everyTag() {
    const QString all = QStringLiteral(
        "<h1>T</h1><h6>t</h6><p><b>b</b><i>i</i><u>u</u><s>s</s><del>d</del><strike>k</strike>"
        "<strong>s</strong><em>e</em><sup>1</sup><sub>2</sub><font color=\"#f00\">f</font>"
        "<span data-mx-color=\"#0f0\" data-mx-bg-color=\"#000\">c</span>"
        "<span data-mx-spoiler>x</span></p><blockquote>q</blockquote><ul><li>a</li>"
        "<li class=\"task-list-item\"><input type=\"checkbox\" checked>t</li></ul>"
        "<ol start=\"3\"><li>c</li></ol><pre><code class=\"language-cpp\">int x;</code></pre>"
        "<code>c</code><hr><table><caption>c</caption><thead><tr><th>a</th></tr></thead>"
        "<tbody><tr><td>1</td></tr></tbody></table><details><summary>m</summary>h</details>"
        "<img src=\"mxc://example.org/i\" width=\"8\" height=\"8\"><ruby>r<rp>(</rp><rt>t</rt>"
        "<rp>)</rp></ruby><div><a href=\"https://example.org\">l</a> www.example.org "
        "<a href=\"https://matrix.to/#/@a:example.org\">A</a></div><br>");
    return filling(all);
}

// Innermost in the nested inputs, so that the link search walks all the way down.
const QString innermostLink = QStringLiteral("https://a.io");

enum class Kind { html, markdown, plain };

struct Input {
    const char *name;
    Kind kind;
    std::function<QString()> make;
};

const std::vector<Input> &inputs() {
    static const std::vector<Input> all{
        {"nested <x> 21,700 deep", Kind::html,
         []() -> QString { return repeated(QStringLiteral("<x>"), 21700) + innermostLink; }},
        {"nested <div> 12,900 deep", Kind::html,
         []() -> QString { return repeated(QStringLiteral("<div>"), 12900) + innermostLink; }},
        {"nested <blockquote>", Kind::html,
         [] { return filling(QStringLiteral("<blockquote>"), {}, innermostLink); }},
        {"nested lists", Kind::html,
         [] { return filling(QStringLiteral("<ul><li>"), {}, innermostLink); }},
        {"58 KB table, one wide row", Kind::html, wideTable},
        {"table of 64 KiB cells", Kind::html,
         [] {
             return filling(QStringLiteral("<td>x</td>"), QStringLiteral("<table><tr>"),
                            QStringLiteral("</tr></table>"));
         }},
        {"<ol start=2147483647>", Kind::html,
         [] { return QStringLiteral("<ol start=\"2147483647\"><li>a</li><li>b</li></ol>"); }},
        {"\"www..\" in text", Kind::html,
         [] { return QStringLiteral("<p>go to www.. or www..example now</p>"); }},
        {"10,000 links (html)", Kind::html,
         [] { return repeated(QStringLiteral("<a href=\"https://a.io\">a</a>"), 10000); }},
        {"10,000 bare links (html text)", Kind::html,
         [] { return repeated(QStringLiteral("www.a.io "), 10000); }},
        {"10,000 mention pills", Kind::html,
         [] {
             return repeated(QStringLiteral("<a href=\"https://matrix.to/#/@u:a.io\">u</a>"),
                             10000);
         }},
        {"64 KiB line of emoji", Kind::html, [] { return filling(QStringLiteral("😀")); }},
        {"64 KiB of one word", Kind::html, [] { return filling(QStringLiteral("a")); }},
        {"every allowed tag, repeated", Kind::html, everyTag},
        {"64 KiB of entities", Kind::html, [] { return filling(QStringLiteral("&amp;")); }},
        {"unclosed attributes", Kind::html, [] { return filling(QStringLiteral("<a href=\"")); }},
        {"10,000 links (plain body)", Kind::plain,
         [] { return repeated(QStringLiteral("www.a.io "), 10000); }},
        {"64 KiB line of emoji (plain body)", Kind::plain,
         [] { return filling(QStringLiteral("😀")); }},
        {"10,000 mentions (composer)", Kind::markdown,
         [] { return repeated(QStringLiteral("@alice "), 10000); }},
        {"64 KiB of [ (composer)", Kind::markdown, [] { return filling(QStringLiteral("[")); }},
        {"64 KiB of * (composer)", Kind::markdown, [] { return filling(QStringLiteral("*")); }},
        {"nested quotes (composer)", Kind::markdown, [] { return filling(QStringLiteral(">")); }},
        {"nested lists (composer)", Kind::markdown,
         [] {
             QString text;
             for (int i = 0; text.size() < eventLimit / 2; ++i) {
                 text += QString(i * 2 % 4000, QLatin1Char(' ')) + QStringLiteral("- a\n");
             }
             return text.left(eventLimit);
         }},
        {"table of 3,000 rows (composer)", Kind::markdown,
         [] {
             return filling(QStringLiteral("|a|\n"),
                            QStringLiteral("|a|b|c|d|e|f|\n|-|-|-|-|-|-|\n"));
         }},
        {"64 KiB line of emoji (composer)", Kind::markdown,
         [] { return filling(QStringLiteral("😀")); }},
    };
    return all;
}

struct Step {
    const char *name;
    std::function<void(const QString &)> run;
};

std::vector<Step> stepsOf(Kind kind) {
    const auto render = [](const QString &html) {
        FormattedMessageRenderer renderer;
        renderer.memberOf = [](const QString &userId) {
            return RenderedPill{userId, QStringLiteral("Member"), std::nullopt};
        };
        renderer.render(html);
    };
    switch (kind) {
    case Kind::html:
        return {{"render", render},
                {"plain text", [](const QString &html) { htmlToPlainText(html); }},
                {"link search", [](const QString &html) {
                     findFirstWebLink(QStringLiteral("body"), html, QStringLiteral("a.io"));
                 }}};
    case Kind::plain:
        return {
            {"plain markup", [](const QString &body) { plainBodyMarkup(body); }},
            {"link search", [](const QString &body) { findFirstWebLink(body, std::nullopt, {}); }}};
    case Kind::markdown:
        return {{"markdown",
                 [](const QString &text) {
                     const MentionResolver mentions = [](const QString &) {
                         return std::optional<QString>(QStringLiteral("@alice:example.org"));
                     };
                     markdownToMatrixHtml(text, true, {}, mentions);
                 }},
                {"markdown + render",
                 [render](const QString &text) { render(markdownToMatrixHtml(text, true)); }}};
    }
    return {};
}

long statusKb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

struct Result {
    double ms = 0;
    double mb = 0;
};

// In the child: runs the step and writes its figures to the pipe.
[[noreturn]] void runChild(int out, const Step &step, const QString &input) {
    const rlimit memory{childAddressSpace, childAddressSpace};
    setrlimit(RLIMIT_AS, &memory);
    alarm(childSeconds);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
        clear.close();
    }
    const long before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    step.run(input);
    Result result;
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    result.mb = double(statusKb("VmHWM:") - before) / 1024.0;
    if (write(out, &result, sizeof result) != sizeof result) {
        _exit(3);
    }
    _exit(0);
}

std::optional<Result> runIsolated(const Step &step, const QString &input, QString &failure) {
    int fds[2];
    if (pipe(fds) != 0) {
        failure = QStringLiteral("no pipe");
        return std::nullopt;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        runChild(fds[1], step, input);
    }
    close(fds[1]);
    Result result;
    const ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got == sizeof result && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return result;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        failure = QStringLiteral("over limit (%1 s)").arg(childSeconds);
    } else if (WIFSIGNALED(status)) {
        // Out of address space ends in std::bad_alloc's abort, or a crash of its own.
        failure = QStringLiteral("over limit (signal %1: %2, e.g. out of %3 GiB)")
                      .arg(WTERMSIG(status))
                      .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))))
                      .arg(childAddressSpace >> 30);
    } else {
        failure = QStringLiteral("failed (status %1)").arg(WEXITSTATUS(status));
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("%-36s %8s  %-18s %10s %9s  %s\n", "input", "bytes", "step", "ms", "MB",
                "aim (50 ms, 20 MB)");
    int missed = 0;
    for (const Input &input : inputs()) {
        if (!only.isEmpty() && !QString::fromUtf8(input.name).contains(only)) {
            continue;
        }
        const QString text = input.make();
        const qsizetype bytes = text.toUtf8().size();
        for (const Step &step : stepsOf(input.kind)) {
            QString failure;
            const std::optional<Result> result = runIsolated(step, text, failure);
            if (!result) {
                std::printf("%-36s %8lld  %-18s %s\n", input.name, static_cast<long long>(bytes),
                            step.name, qPrintable(failure));
                ++missed;
                continue;
            }
            const bool met = result->ms < aimMs && result->mb < aimMb;
            missed += met ? 0 : 1;
            std::printf("%-36s %8lld  %-18s %10.1f %9.1f  %s\n", input.name,
                        static_cast<long long>(bytes), step.name, result->ms, result->mb,
                        met ? "met" : "MISSED");
        }
    }
    std::printf("%d steps missed the aim\n", missed);
    return 0;
}
