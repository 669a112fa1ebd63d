/*
 * Takes links apart into Matrix identifiers and checks identifiers against their basic form.
 * parseMatrixLink() calls parseIdentifierUri(), which picks one of three parsers by how the link
 * starts, and then validates the first two segments found. The parsers only split and decode, so a
 * segment from them may be any text until isValidMatrixId() has accepted it. Nothing here keeps
 * state between calls.
 */
#include "api/matrix_id.h"

#include <QUrl>

namespace zv {
namespace {

// Must keep the same form as matrixPermalinkPrefix(), or links built with that prefix fall through
// to the bare identifier parser.
QString permalinkPrefix(const QString &host) {
    return QStringLiteral("https://") + host + QStringLiteral("/#/");
}

// "$" is not among them, so a "/" or "?" inside an event id ends its segment.
bool isLinkSigil(QChar c) {
    return c == u'#' || c == u'!' || c == u'@' || c == u'+';
}

QString decoded(const QString &encoded) {
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

// Segments of an encoded path, each decoded; a leading "/" starts no segment.
QStringList decodedPathSegments(const QString &encodedPath) {
    // Splitting an empty string would give one empty segment instead of none.
    if (encodedPath.isEmpty() || encodedPath == u"/") {
        return {};
    }
    const QString path = encodedPath.startsWith(u'/') ? encodedPath.mid(1) : encodedPath;
    QStringList segments;
    // Split first, decode after: in "a%2Fb/c" the escaped slash stays inside the first segment,
    // giving "a/b" and "c".
    for (const QString &segment : path.split(u'/')) {
        segments.append(decoded(segment));
    }
    return segments;
}

// Path segments are read in pairs of type and id without sigil: "matrix:roomid/abc:ex.org/e/xyz"
// gives "!abc:ex.org" and "$xyz". A last type with no id after it is dropped.
std::optional<IdentifierUri> parseMatrixUri(const QString &link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QStringList segments = decodedPathSegments(url.path(QUrl::FullyEncoded));
    IdentifierUri result;
    for (qsizetype i = 0; i + 1 < segments.size(); i += 2) {
        const QString type = segments[i].toLower();
        QChar sigil;
        if (type == u"u") {
            sigil = u'@';
        } else if (type == u"roomid") {
            sigil = u'!';
        } else if (type == u"r") {
            sigil = u'#';
        } else if (type == u"e") {
            sigil = u'$';
        } else {
            // An unknown type ends the reading but keeps the pairs before it.
            break;
        }
        result.pathSegments.append(sigil + segments[i + 1]);
    }
    result.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    return result;
}

// A localpart may hold "/" or "?"; they are escaped so that they neither split
// the path nor start the query.
IdentifierUri parsePermalinkFragment(const QString &fragment) {
    QString escaped;
    qsizetype i = 0;
    while (i < fragment.size()) {
        const QChar c = fragment[i];
        if (c == u'?') {
            // A "?" met here is outside a localpart, so the rest is the query and is copied as it
            // stands.
            escaped += QStringView(fragment).mid(i);
            break;
        }
        escaped += c;
        ++i;
        if (c == u'/' && i < fragment.size() && isLinkSigil(fragment[i])) {
            const qsizetype colon = fragment.indexOf(u':', i + 1);
            if (colon >= 0) {
                // Copies from the sigil through the colon: "/@a/b:ex.org" becomes
                // "/@a%2Fb:ex.org", which later decodes to the single segment "@a/b:ex.org". The
                // server name after the colon is left to the outer loop.
                for (; i <= colon; ++i) {
                    if (fragment[i] == u'/') {
                        escaped += QStringLiteral("%2F");
                    } else if (fragment[i] == u'?') {
                        escaped += QStringLiteral("%3F");
                    } else {
                        escaped += fragment[i];
                    }
                }
            }
        }
    }
    escaped.replace(u'#', QStringLiteral("%23"));

    // Searched only now, since the escapes above have moved the positions.
    const qsizetype queryStart = escaped.indexOf(u'?');
    IdentifierUri result;
    // With no query, queryStart is -1 and left() returns the whole string.
    result.pathSegments = decodedPathSegments(escaped.left(queryStart));
    if (queryStart >= 0) {
        result.query = QUrlQuery(escaped.mid(queryStart + 1));
    }
    return result;
}

// Nothing is percent-decoded here. "#a/b:ex.org/$ev?via=ex.org" gives "#a/b:ex.org", "$ev" and the
// query; an empty link gives one empty segment.
IdentifierUri parseBareIdentifierPath(const QString &link) {
    // The added "/" lets the loop treat the first segment like the later ones.
    const QString text = QLatin1Char('/') + link;
    IdentifierUri result;
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'/') {
        const qsizetype start = ++i;
        if (i < text.size() && isLinkSigil(text[i])) {
            const qsizetype colon = text.indexOf(u':', i + 1);
            if (colon >= 0) {
                // Jumps over the localpart, so that a "/" or "?" in it does not end the segment.
                i = colon + 1;
            }
        }
        while (i < text.size() && text[i] != u'/' && text[i] != u'?') {
            ++i;
        }
        result.pathSegments.append(text.mid(start, i - start));
    }
    if (i < text.size() && text[i] == u'?') {
        result.query = QUrlQuery(text.mid(i + 1));
    }
    return result;
}

} // namespace

bool isValidMatrixId(const QString &id) {
    if (id.isEmpty() || id.size() > 255) {
        return false;
    }
    // No grammar of an identifier, opaque ones included, admits a blank or a control
    // character: "@u:s more" is an id followed by words, not an id.
    for (const QChar c : id) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    const QChar sigil = id[0];
    if (sigil == u'!' || sigil == u'$') {
        return true;
    }
    if (sigil != u'@' && sigil != u'#' && sigil != u'+') {
        return false;
    }
    const qsizetype colon = id.indexOf(u':', 1);
    // The server name must not be empty: "@alice:" fails, as its colon is the last character.
    return colon >= 0 && colon + 1 < id.size();
}

// Only the first colon splits, so a port stays with the server: "@alice:ex.org:8448" gives "alice"
// and "ex.org:8448". The list has at least one element, which first() and last() in the callers
// rely on.
QStringList splitMatrixId(const QString &id) {
    const QString rest = id.mid(1);
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0) {
        return {rest};
    }
    return {rest.left(colon), rest.mid(colon + 1)};
}

std::optional<QString> matrixIdLocalpart(const QString &id) {
    if (!isValidMatrixId(id)) {
        return std::nullopt;
    }
    return splitMatrixId(id).first();
}

std::optional<QString> matrixIdServer(const QString &id) {
    if (!isValidMatrixId(id)) {
        return std::nullopt;
    }
    return splitMatrixId(id).last();
}

std::optional<IdentifierUri> parseIdentifierUri(const QString &link, const QString &permalinkHost) {
    // The scheme matches in any letter case, the permalink prefix only as spelled.
    if (link.toLower().startsWith(u"matrix:")) {
        return parseMatrixUri(link);
    }
    const QString prefix = permalinkPrefix(permalinkHost);
    if (link.startsWith(prefix)) {
        // The fragment keeps the "/" that ends the prefix.
        return parsePermalinkFragment(link.mid(prefix.size() - 1));
    }
    return parseBareIdentifierPath(link);
}

std::optional<MatrixLinkTarget> parseMatrixLink(const QString &link, const QString &permalinkHost) {
    const auto uri = parseIdentifierUri(link, permalinkHost);
    if (!uri || uri->pathSegments.isEmpty()) {
        return std::nullopt;
    }
    const QString &primary = uri->pathSegments.first();
    if (!isValidMatrixId(primary)) {
        return std::nullopt;
    }
    // The second segment, such as an event id, is not returned, but a malformed one rejects the
    // whole link.
    if (uri->pathSegments.size() > 1 && !isValidMatrixId(uri->pathSegments[1])) {
        return std::nullopt;
    }
    return MatrixLinkTarget{primary};
}

} // namespace zv
