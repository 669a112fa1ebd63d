#include "room/html_escape.h"

#include <cmark-gfm/houdini.h>

namespace zv {

QString htmlTextEscape(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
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
            result += QLatin1String("&#39;");
            break;
        case '/':
            result += QLatin1String("&#47;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

QString htmlAttributeEscape(const QString &value) {
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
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
        default:
            result += c;
        }
    }
    return result;
}

QString decodeHtmlEntities(const QString &html) {
    if (!html.contains(QLatin1Char('&'))) {
        return html;
    }
    const QByteArray utf8 = html.toUtf8();
    cmark_strbuf buffer;
    cmark_strbuf_init(cmark_get_default_mem_allocator(), &buffer, 0);
    houdini_unescape_html_f(&buffer, reinterpret_cast<const uint8_t *>(utf8.constData()),
                            bufsize_t(utf8.size()));
    QString result = QString::fromUtf8(reinterpret_cast<const char *>(buffer.ptr), buffer.size);
    cmark_strbuf_free(&buffer);
    return result;
}

} // namespace zv
