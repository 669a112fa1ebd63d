#include "spec_yaml.h"

#include "matrix_spec_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <stdexcept>

namespace zv::testing {

namespace {

[[noreturn]] void fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

struct Line {
    int number = 0; // 1-based, for messages
    int indent = 0;
    QString text; // without the indentation
};

qsizetype indentOf(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) {
        ++i;
    }
    return i;
}

bool isIgnorable(const QString &raw) {
    const QString trimmed = raw.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) ||
           trimmed == QLatin1String("---");
}

// Drops a trailing " # comment" outside quotes.
QString withoutComment(const QString &text) {
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else if (c == QLatin1Char('\\') && quote == QLatin1Char('"')) {
                ++i;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            if (i == 0 || text[i - 1].isSpace() || QStringLiteral("[{,:").contains(text[i - 1])) {
                quote = c;
            }
        } else if (c == QLatin1Char('#') && i > 0 && text[i - 1].isSpace()) {
            return text.left(i).trimmed();
        }
    }
    return text.trimmed();
}

QJsonValue plainScalar(const QString &text) {
    if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("~")) {
        return QJsonValue::Null;
    }
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    static const QRegularExpression integer(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression real(
        QStringLiteral("^[-+]?([0-9]+\\.[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
    if (integer.match(text).hasMatch()) {
        return QJsonValue(text.toLongLong());
    }
    if (real.match(text).hasMatch()) {
        return text.toDouble();
    }
    return text;
}

// A parser of one flow collection or quoted scalar, JSON with YAML's plain words.
class FlowParser {
public:
    FlowParser(QString text, QString origin)
        : text_(std::move(text))
        , origin_(std::move(origin)) {}

    QJsonValue parseAll() {
        QJsonValue value = parseValue();
        skipSpace();
        if (pos_ != text_.size()) {
            error(QStringLiteral("trailing text"));
        }
        return value;
    }

    QJsonValue parseValue() {
        skipSpace();
        if (pos_ >= text_.size()) {
            error(QStringLiteral("value expected"));
        }
        const QChar c = text_[pos_];
        if (c == QLatin1Char('{')) {
            return parseObject();
        }
        if (c == QLatin1Char('[')) {
            return parseArray();
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            return parseQuoted();
        }
        const qsizetype start = pos_;
        while (pos_ < text_.size() && !QStringLiteral(",]}").contains(text_[pos_]) &&
               !(text_[pos_] == QLatin1Char(':') &&
                 (pos_ + 1 == text_.size() || text_[pos_ + 1].isSpace()))) {
            ++pos_;
        }
        return plainScalar(text_.mid(start, pos_ - start).trimmed());
    }

    QString parseQuoted() {
        const QChar quote = text_[pos_++];
        QString out;
        while (true) {
            if (pos_ >= text_.size()) {
                error(QStringLiteral("unterminated string"));
            }
            const QChar c = text_[pos_++];
            if (c == QLatin1Char('\n')) {
                foldLineBreak(out);
                continue;
            }
            if (quote == QLatin1Char('\'')) {
                if (c == QLatin1Char('\'')) {
                    if (pos_ < text_.size() && text_[pos_] == QLatin1Char('\'')) {
                        out.append(c);
                        ++pos_;
                        continue;
                    }
                    return out;
                }
                out.append(c);
                continue;
            }
            if (c == QLatin1Char('"')) {
                return out;
            }
            if (c != QLatin1Char('\\')) {
                out.append(c);
                continue;
            }
            if (pos_ >= text_.size()) {
                error(QStringLiteral("unterminated escape"));
            }
            const QChar e = text_[pos_++];
            switch (e.unicode()) {
            case 'n':
                out.append(QLatin1Char('\n'));
                break;
            case 't':
                out.append(QLatin1Char('\t'));
                break;
            case 'r':
                out.append(QLatin1Char('\r'));
                break;
            case 'b':
                out.append(QLatin1Char('\b'));
                break;
            case 'f':
                out.append(QLatin1Char('\f'));
                break;
            case '0':
                out.append(QChar(0));
                break;
            case 'u': {
                bool ok = false;
                const ushort code = text_.mid(pos_, 4).toUShort(&ok, 16);
                if (!ok) {
                    error(QStringLiteral("bad \\u escape"));
                }
                out.append(QChar(code));
                pos_ += 4;
                break;
            }
            default:
                out.append(e); // \" \\ \/ and YAML's other literal escapes
            }
        }
    }

    qsizetype position() const { return pos_; }

private:
    // A line break inside quotes folds into a space, and each blank line after it
    // into a line break; the indentation around it is dropped.
    void foldLineBreak(QString &out) {
        while (out.endsWith(QLatin1Char(' '))) {
            out.chop(1);
        }
        int breaks = 0;
        while (pos_ < text_.size() &&
               (text_[pos_] == QLatin1Char(' ') || text_[pos_] == QLatin1Char('\n'))) {
            if (text_[pos_] == QLatin1Char('\n')) {
                ++breaks;
            }
            ++pos_;
        }
        out += breaks == 0 ? QString(QLatin1Char(' ')) : QString(breaks, QLatin1Char('\n'));
    }

    QJsonValue parseObject() {
        ++pos_;
        QJsonObject object;
        while (true) {
            skipSpace();
            if (peek(QLatin1Char('}'))) {
                ++pos_;
                return object;
            }
            const QJsonValue key = parseValue();
            if (!key.isString()) {
                error(QStringLiteral("text key expected"));
            }
            skipSpace();
            QJsonValue value = QJsonValue::Null;
            if (peek(QLatin1Char(':'))) {
                ++pos_;
                value = parseValue();
            }
            object.insert(key.toString(), value);
            skipSpace();
            if (peek(QLatin1Char(','))) {
                ++pos_;
            } else if (!peek(QLatin1Char('}'))) {
                error(QStringLiteral("',' or '}' expected"));
            }
        }
    }

    QJsonValue parseArray() {
        ++pos_;
        QJsonArray array;
        while (true) {
            skipSpace();
            if (peek(QLatin1Char(']'))) {
                ++pos_;
                return array;
            }
            array.append(parseValue());
            skipSpace();
            if (peek(QLatin1Char(','))) {
                ++pos_;
            } else if (!peek(QLatin1Char(']'))) {
                error(QStringLiteral("',' or ']' expected"));
            }
        }
    }

    bool peek(QChar c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void skipSpace() {
        while (pos_ < text_.size()) {
            if (text_[pos_].isSpace()) {
                ++pos_;
            } else if (text_[pos_] == QLatin1Char('#') &&
                       (pos_ == 0 || text_[pos_ - 1].isSpace())) {
                while (pos_ < text_.size() && text_[pos_] != QLatin1Char('\n')) {
                    ++pos_;
                }
            } else {
                return;
            }
        }
    }

    [[noreturn]] void error(const QString &what) const {
        fail(QStringLiteral("%1: %2 at offset %3").arg(origin_, what).arg(pos_));
    }

    QString text_;
    QString origin_;
    qsizetype pos_ = 0;
};

// A parser of the block structure, one logical line at a time.
class BlockParser {
public:
    BlockParser(const QString &content, QString path)
        : path_(std::move(path)) {
        const QStringList raw = content.split(QLatin1Char('\n'));
        for (int i = 0; i < raw.size(); ++i) {
            QString text = raw[i];
            if (text.endsWith(QLatin1Char('\r'))) {
                text.chop(1);
            }
            lines_.append({i + 1, int(indentOf(text)), text});
        }
    }

    QJsonValue parseDocument() {
        skipIgnorable();
        if (at_ >= lines_.size()) {
            return QJsonValue::Null;
        }
        QJsonValue value = parseNode(lines_[at_].indent);
        skipIgnorable();
        if (at_ < lines_.size()) {
            error(lines_[at_], QStringLiteral("unexpected indentation"));
        }
        return value;
    }

private:
    QString content(const Line &line) const { return line.text.mid(line.indent); }

    void skipIgnorable() {
        while (at_ < lines_.size() && isIgnorable(lines_[at_].text)) {
            ++at_;
        }
    }

    static bool isSequenceItem(const QString &text) {
        return text == QLatin1String("-") || text.startsWith(QLatin1String("- "));
    }

    // The node whose first line is the current one, at exactly `indent`.
    QJsonValue parseNode(int indent) {
        const QString text = content(lines_[at_]);
        if (isSequenceItem(text)) {
            return parseSequence(indent);
        }
        if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')) ||
            (mappingKeyEnd(text) < 0)) {
            return parseInlineValue(indent - 1, text);
        }
        return parseMapping(indent);
    }

    QJsonValue parseSequence(int indent) {
        QJsonArray array;
        while (true) {
            skipIgnorable();
            if (at_ >= lines_.size() || lines_[at_].indent != indent ||
                !isSequenceItem(content(lines_[at_]))) {
                return array;
            }
            Line &line = lines_[at_];
            const QString rest = content(line).mid(1);
            const int restIndent = int(indentOf(rest));
            if (rest.trimmed().isEmpty()) {
                ++at_;
                array.append(parseChild(indent));
                continue;
            }
            // The item's content starts at the column after "- "; treat it as a
            // line of its own at that indentation.
            line.indent = indent + 1 + restIndent;
            line.text = QString(line.indent, QLatin1Char(' ')) + rest.mid(restIndent);
            array.append(parseNode(line.indent));
        }
    }

    // The position of the ':' that ends a mapping key, or -1.
    static qsizetype mappingKeyEnd(const QString &text) {
        if (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\''))) {
            FlowParser parser(text, QString());
            try {
                parser.parseQuoted();
            } catch (const std::runtime_error &) {
                return -1;
            }
            qsizetype pos = parser.position();
            while (pos < text.size() && text[pos] == QLatin1Char(' ')) {
                ++pos;
            }
            return pos < text.size() && text[pos] == QLatin1Char(':') ? pos : -1;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char(':') &&
                (i + 1 == text.size() || text[i + 1] == QLatin1Char(' '))) {
                return i;
            }
            if (text[i] == QLatin1Char('#') && i > 0 && text[i - 1] == QLatin1Char(' ')) {
                return -1;
            }
        }
        return -1;
    }

    QJsonValue parseMapping(int indent) {
        QJsonObject object;
        while (true) {
            skipIgnorable();
            if (at_ >= lines_.size() || lines_[at_].indent != indent) {
                return object;
            }
            const Line line = lines_[at_];
            const QString text = content(line);
            if (isSequenceItem(text)) {
                return object;
            }
            const qsizetype end = mappingKeyEnd(text);
            if (end < 0) {
                error(line, QStringLiteral("mapping key expected"));
            }
            QString key = text.left(end).trimmed();
            if (key.startsWith(QLatin1Char('"')) || key.startsWith(QLatin1Char('\''))) {
                key = FlowParser(key, origin(line)).parseQuoted();
            }
            const QString rest = withoutComment(text.mid(end + 1));
            if (rest.isEmpty()) {
                ++at_;
                object.insert(key, parseChild(indent));
            } else {
                object.insert(key, parseInlineValue(indent, rest));
            }
        }
    }

    // The block below a key or "-" with nothing after it on its line.
    QJsonValue parseChild(int parentIndent) {
        skipIgnorable();
        if (at_ >= lines_.size()) {
            return QJsonValue::Null;
        }
        const Line &next = lines_[at_];
        // A sequence may sit at its key's own indentation.
        if (next.indent > parentIndent ||
            (next.indent == parentIndent && isSequenceItem(content(next)))) {
            return parseNode(next.indent);
        }
        return QJsonValue::Null;
    }

    // A value that starts on the current line after a key (owned by `indent`).
    QJsonValue parseInlineValue(int indent, const QString &rest) {
        const Line first = lines_[at_];
        ++at_;
        if (rest.startsWith(QLatin1Char('|')) || rest.startsWith(QLatin1Char('>'))) {
            return blockScalar(indent, rest);
        }
        if (rest.startsWith(QLatin1Char('{')) || rest.startsWith(QLatin1Char('[')) ||
            rest.startsWith(QLatin1Char('"')) || rest.startsWith(QLatin1Char('\''))) {
            // A flow value may go on over the following lines until it is complete.
            QString text = rest;
            while (true) {
                FlowParser parser(text, origin(first));
                try {
                    return parser.parseAll();
                } catch (const std::runtime_error &) {
                    if (at_ >= lines_.size()) {
                        throw;
                    }
                    text += QLatin1Char('\n') + lines_[at_++].text;
                }
            }
        }
        // A plain scalar, folded over more deeply indented lines.
        QString text = rest;
        while (true) {
            qsizetype next = at_;
            while (next < lines_.size() && lines_[next].text.trimmed().isEmpty()) {
                ++next;
            }
            if (next >= lines_.size() || lines_[next].indent <= indent ||
                isIgnorable(lines_[next].text)) {
                return plainScalar(text);
            }
            // Folding: a line break is a space, each blank line a line break.
            text +=
                next == at_ ? QString(QLatin1Char(' ')) : QString(next - at_, QLatin1Char('\n'));
            text += withoutComment(content(lines_[next]));
            at_ = next + 1;
        }
    }

    QJsonValue blockScalar(int indent, const QString &header) {
        const bool folded = header.startsWith(QLatin1Char('>'));
        const bool strip = header.contains(QLatin1Char('-'));
        const bool keep = header.contains(QLatin1Char('+'));
        QStringList parts;
        int blockIndent = -1;
        while (at_ < lines_.size()) {
            const Line &line = lines_[at_];
            if (line.text.trimmed().isEmpty()) {
                parts.append(QString());
                ++at_;
                continue;
            }
            if (line.indent <= indent) {
                break;
            }
            if (blockIndent < 0) {
                blockIndent = line.indent;
            }
            parts.append(line.text.mid(std::min(blockIndent, line.indent)));
            ++at_;
        }
        qsizetype trailing = 0;
        while (!parts.isEmpty() && parts.last().isEmpty()) {
            parts.removeLast();
            ++trailing;
        }
        QString text = parts.join(folded ? QLatin1Char(' ') : QLatin1Char('\n'));
        if (keep) {
            text += QString(trailing + 1, QLatin1Char('\n'));
        } else if (!strip && !parts.isEmpty()) {
            text += QLatin1Char('\n');
        }
        return text;
    }

    QString origin(const Line &line) const {
        return path_ + QLatin1Char(':') + QString::number(line.number);
    }

    [[noreturn]] void error(const Line &line, const QString &what) const {
        fail(origin(line) + QStringLiteral(": ") + what);
    }

    QString path_;
    QList<Line> lines_;
    qsizetype at_ = 0;
};

QJsonValue schemaExample(const QJsonValue &node, const QString &file, int depth) {
    if (depth > 20) {
        fail(QStringLiteral("Schema references nest too deeply in ") + file);
    }
    QString nodeFile = file;
    QJsonObject schema = node.toObject();
    if (const QJsonValue ref = schema.value(QStringLiteral("$ref")); ref.isString()) {
        const QString target = ref.toString();
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        const QString filePart = hash < 0 ? target : target.left(hash);
        const QString pointer = hash < 0 ? QString() : target.mid(hash + 1);
        if (!filePart.isEmpty()) {
            nodeFile = QFileInfo(file).dir().filePath(filePart);
        }
        QJsonValue resolved = loadSpecYaml(nodeFile);
        if (!pointer.isEmpty()) {
            resolved = specValueAt(resolved, pointer.split(QLatin1Char('/'), Qt::SkipEmptyParts));
        }
        return schemaExample(resolved, nodeFile, depth + 1);
    }
    if (schema.contains(QStringLiteral("example"))) {
        return schema.value(QStringLiteral("example"));
    }
    QJsonObject example;
    bool found = false;
    for (const QJsonValue &part : schema.value(QStringLiteral("allOf")).toArray()) {
        const QJsonValue partExample = schemaExample(part, nodeFile, depth + 1);
        if (partExample.isObject()) {
            const QJsonObject object = partExample.toObject();
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                example.insert(it.key(), it.value());
            }
            found = true;
        }
    }
    const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QJsonValue propertyExample = schemaExample(it.value(), nodeFile, depth + 1);
        if (!propertyExample.isUndefined()) {
            example.insert(it.key(), propertyExample);
            found = true;
        }
    }
    return found ? QJsonValue(example) : QJsonValue(QJsonValue::Undefined);
}

} // namespace

QJsonValue loadSpecYaml(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot open ") + path);
    }
    return BlockParser(QString::fromUtf8(file.readAll()), path).parseDocument();
}

QJsonValue specValueAt(const QJsonValue &root, const QStringList &path) {
    QJsonValue value = root;
    for (const QString &step : path) {
        if (value.isArray()) {
            bool ok = false;
            const int index = step.toInt(&ok);
            if (!ok || index < 0 || index >= value.toArray().size()) {
                fail(QStringLiteral("No element ") + step + QStringLiteral(" in ") +
                     path.join(QLatin1Char('/')));
            }
            value = value.toArray().at(index);
        } else if (value.isObject() && value.toObject().contains(step)) {
            value = value.toObject().value(step);
        } else {
            fail(QStringLiteral("No key ") + step + QStringLiteral(" in ") +
                 path.join(QLatin1Char('/')));
        }
    }
    return value;
}

QJsonValue specSchemaExample(const QString &path, const QStringList &schemaPath) {
    const QJsonValue example = schemaExample(specValueAt(loadSpecYaml(path), schemaPath), path, 0);
    if (example.isUndefined()) {
        fail(QStringLiteral("No example in ") + path + QStringLiteral(" at ") +
             schemaPath.join(QLatin1Char('/')));
    }
    return example;
}

QJsonObject specExampleWithKeys(const QString &path, const QStringList &keys) {
    for (const QJsonValue &example : specYamlExamples(path)) {
        const QJsonObject object = example.toObject();
        if (example.isObject() && std::all_of(keys.begin(), keys.end(), [&](const QString &key) {
                return object.contains(key);
            })) {
            return object;
        }
    }
    fail(QStringLiteral("No example with ") + keys.join(QStringLiteral(", ")) +
         QStringLiteral(" in ") + path);
}

} // namespace zv::testing
