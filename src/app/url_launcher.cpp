/*
 * Checks a tapped link, asks the user where needed and hands the address to the host for opening.
 * Web links have their host rewritten label by label through hostLabelToAscii(), which uses
 * punycodeEncode() for labels with other characters. Links of other schemes are passed on exactly
 * as written.
 */
#include "app/url_launcher.h"

#include <QUrl>

namespace zv {

namespace {

// These values are part of the Punycode format: changing one would produce names that other
// software decodes differently.
constexpr char32_t base = 36;
constexpr char32_t tMin = 1;
constexpr char32_t tMax = 26;
constexpr char32_t skew = 38;
constexpr char32_t damp = 700;
constexpr char32_t initialBias = 72;
constexpr char32_t initialN = 128;

// Computes the next bias from the delta just written, so that later deltas of similar size need
// few digits. For adapt(745, 6, true), 745 / 700 gives 1, the loop is skipped as 1 is below 455,
// and 36 * 1 / 39 rounds down to a bias of 0.
char32_t adapt(char32_t delta, char32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    char32_t k = 0;
    while (delta > ((base - tMin) * tMax) / 2) {
        delta /= base - tMin;
        k += base;
    }
    return k + (base - tMin + 1) * delta / (delta + skew);
}

// Expects a value below 36: 0 to 25 become a to z, 26 to 35 become 0 to 9.
QChar digit(char32_t d) {
    return QChar(d < 26 ? u'a' + d : u'0' + (d - 26));
}

bool isAscii(const QString &text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

QString punycodeEncode(const QString &input) {
    const QList<uint> points = input.toUcs4();
    QString output;
    for (uint c : points) {
        if (c < 0x80) {
            output += QChar(char16_t(c));
        }
    }
    const qsizetype basicCount = output.size();
    qsizetype handled = basicCount;
    // The separator appears only after copied ASCII characters: "ü" alone encodes to "tda",
    // without a hyphen.
    if (basicCount > 0) {
        output += QLatin1Char('-');
    }
    char32_t n = initialN;
    char32_t delta = 0;
    char32_t bias = initialBias;
    while (handled < points.size()) {
        // Finds the smallest code point not yet handled, since characters are encoded in ascending
        // order, not in text order.
        char32_t m = 0x10FFFF;
        for (uint c : points) {
            if (c >= n && c < m) {
                m = c;
            }
        }
        delta += (m - n) * char32_t(handled + 1);
        n = m;
        for (uint c : points) {
            // Smaller code points already have their place in the decoded text, so each one passed
            // moves the insertion position by one.
            if (c < n) {
                ++delta;
            }
            if (c == n) {
                // Writes delta as digits of varying weight, lowest first; a digit below its
                // threshold t ends the number. For "bücher" delta is 124 * 6 + 1 = 745, which
                // gives "k", "v", "a" and the result "bcher-kva".
                char32_t q = delta;
                for (char32_t k = base;; k += base) {
                    const char32_t t = k <= bias ? tMin : k >= bias + tMax ? tMax : k - bias;
                    if (q < t) {
                        break;
                    }
                    output += digit(t + (q - t) % (base - t));
                    q = (q - t) / (base - t);
                }
                output += digit(q);
                bias = adapt(delta, char32_t(handled + 1), handled == basicCount);
                delta = 0;
                ++handled;
            }
        }
        ++delta;
        ++n;
    }
    return output;
}

QString hostLabelToAscii(const QString &label) {
    // Percent escapes are resolved first, so "b%C3%BCcher" becomes "xn--bcher-kva" and not a label
    // with escapes in it.
    const QString decoded = QUrl::fromPercentEncoding(label.toUtf8());
    if (isAscii(decoded)) {
        return decoded;
    }
    return QStringLiteral("xn--") + punycodeEncode(decoded);
}

UrlLauncher::UrlLauncher(UrlLauncherHost &host)
    : host_(host) {}

QCoro::Task<bool> UrlLauncher::confirm(const QString &link) {
    const std::optional<OkCancelResult> answer = co_await host_.askOkCancel(
        qtTrId("openLinkInBrowser"), link, qtTrId("open"), qtTrId("cancel"));
    // A dialog closed without an answer counts as a refusal.
    co_return answer == OkCancelResult::ok;
}

QCoro::Task<void> UrlLauncher::launch(QString link, std::optional<QString> shownName) {
    const QString cantOpen = qtTrId("cantOpenUri").arg(link);
    QUrl url(link, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // An address without a scheme, such as "example.org", also ends here with the message.
    if (!url.isValid() || scheme.isEmpty() || scheme == QLatin1String("file")) {
        host_.showMessage(cantOpen);
        co_return;
    }
    bool confirmed = false;
    if (shownName && *shownName != link) {
        const bool accepted = co_await confirm(link);
        if (!accepted) {
            co_return;
        }
        confirmed = true;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        static const QStringList trusted{QStringLiteral("mailto"), QStringLiteral("tel"),
                                         QStringLiteral("geo")};
        // A user who has already confirmed the link above is not asked a second time.
        if (!confirmed && !trusted.contains(scheme)) {
            if (!host_.isMounted()) {
                co_return;
            }
            const bool accepted = co_await confirm(link);
            if (!accepted) {
                co_return;
            }
        }
        host_.openExternally(link);
        co_return;
    }
    const QString hostName = url.host(QUrl::FullyDecoded);
    if (hostName.isEmpty()) {
        host_.showMessage(cantOpen);
        co_return;
    }
    QStringList labels = hostName.split(QLatin1Char('.'));
    for (QString &label : labels) {
        label = hostLabelToAscii(label);
    }
    // Only the host is replaced; path, query and port stay those of the link.
    url.setHost(labels.join(QLatin1Char('.')));
    host_.openExternally(url.toString(QUrl::FullyEncoded));
}

} // namespace zv
