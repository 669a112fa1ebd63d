/*
 * Encodes a JSON value by walking it depth first and appending to one byte buffer. canonicalJson
 * creates the buffer, append chooses the form by value type and calls itself for array elements
 * and object members, and strings and numbers go to their own helpers. Object members are put in
 * order just before they are written, at each level of nesting.
 */
#include "api/canonical_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

// Works on UTF-8 bytes, not characters. The bytes of a multi-byte character are all 0x80 or above,
// so they match no case and are copied as they are. The cast to unsigned matters here: where char
// is signed, those bytes would be negative and fall into the control character branch.
void appendString(QByteArray &out, const QString &text) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xf]);
            } else {
                out.append(byte);
            }
        }
    }
    out.append('"');
}

void appendNumber(QByteArray &out, const QJsonValue &value) {
    const double d = value.toDouble();
    // Whole values within the limit are printed as integers, so 1.0 becomes 1; the rest get 17
    // significant digits, enough to read the same double back.
    if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 9007199254740992.0) {
        out.append(QByteArray::number(value.toInteger()));
    } else {
        out.append(QByteArray::number(d, 'g', 17));
    }
}

void append(QByteArray &out, const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined has no JSON form, so it is written as null and the output still parses.
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        appendNumber(out, value);
        break;
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out.append('[');
        bool first = true;
        for (const QJsonValue &element : value.toArray()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            append(out, element);
        }
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // UTF-8 byte order is code point order; QJsonObject's own order is UTF-16's.
        QList<QByteArray> keys;
        for (const QString &key : object.keys()) {
            keys.append(key.toUtf8());
        }
        // The two orders differ above U+FFFF: U+1F600 starts with the UTF-16 unit D83D and sorts
        // before U+FF61, but its first UTF-8 byte F0 sorts after EF.
        std::sort(keys.begin(), keys.end());
        out.append('{');
        bool first = true;
        for (const QByteArray &key : keys) {
            if (!first) {
                out.append(',');
            }
            first = false;
            const QString name = QString::fromUtf8(key);
            appendString(out, name);
            out.append(':');
            append(out, object.value(name));
        }
        out.append('}');
        break;
    }
    }
}

} // namespace

QByteArray canonicalJson(const QJsonValue &value) {
    QByteArray out;
    append(out, value);
    return out;
}

} // namespace zv
