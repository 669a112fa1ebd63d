/*
 * Escapes plain text for HTML and turns character references back into characters. Both escapers
 * share one pass over the text that differs only in how it treats the single quote and the slash;
 * decoding goes through a UTF-8 buffer of cmark.
 */
#include "room/html_escape.h"

#include <cmark-gfm/houdini.h>

namespace zv {

namespace {

// Element text also escapes quotes and the slash; attribute values only what
// could end the value or start markup.
QString escapeHtml(const QString &text, bool forAttribute) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Each input character is looked at once, so the ampersand of a reference written here is
        // not escaped again.
        switch (c.unicode()) {
        case '&':
            result += QLatin1String("&amp;");
            break;
        case '<':
            result += QLatin1String("&lt;");
            break;
        case '>':
            result += QLatin1String("&gt;");
            break;
        case '"':
            result += QLatin1String("&quot;");
            break;
        case '\'':
            result += forAttribute ? QStringLiteral("'") : QStringLiteral("&#39;");
            break;
        case '/':
            result += forAttribute ? QStringLiteral("/") : QStringLiteral("&#47;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

QString htmlTextEscape(const QString &text) {
    return escapeHtml(text, false);
}

QString htmlAttributeEscape(const QString &value) {
    return escapeHtml(value, true);
}

QString decodeHtmlEntities(const QString &html) {
    // A reference starts with "&", so text without one needs no conversion.
    if (!html.contains(QLatin1Char('&'))) {
        return html;
    }
    const QByteArray utf8 = html.toUtf8();
    cmark_strbuf buffer;
    cmark_strbuf_init(cmark_get_default_mem_allocator(), &buffer, 0);
    houdini_unescape_html_f(&buffer, reinterpret_cast<const uint8_t *>(utf8.constData()),
                            bufsize_t(utf8.size()));
    // Copies the decoded bytes, which has to happen before the buffer is freed below.
    QString result = QString::fromUtf8(reinterpret_cast<const char *>(buffer.ptr), buffer.size);
    cmark_strbuf_free(&buffer);
    return result;
}

} // namespace zv
