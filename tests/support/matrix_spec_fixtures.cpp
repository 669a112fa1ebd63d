#include "support/matrix_spec_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <stdexcept>

namespace zv::testing {

namespace {

QString fixturesDir() {
    return QDir::cleanPath(QStringLiteral(ZV_FIXTURES_DIR));
}

[[noreturn]] void fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot open ") + path);
    }
    return file.readAll();
}

QJsonValue parseJson(const QByteArray &text, const QString &origin) {
    QJsonParseError error;
    // Wrapping lets a top-level value of any kind through QJsonDocument.
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        fail(QStringLiteral("Invalid JSON in %1: %2").arg(origin, error.errorString()));
    }
    return document.array().at(0);
}

QJsonValue resolveRefs(const QJsonValue &value, const QDir &base) {
    if (value.isArray()) {
        QJsonArray resolved;
        for (const QJsonValue &element : value.toArray()) {
            resolved.append(resolveRefs(element, base));
        }
        return resolved;
    }
    if (!value.isObject()) {
        return value;
    }
    QJsonObject object = value.toObject();
    QJsonObject resolved;
    if (const QJsonValue ref = object.take(QStringLiteral("$ref")); ref.isString()) {
        const QJsonValue target = loadSpecJson(base.filePath(ref.toString()));
        if (!target.isObject()) {
            if (!object.isEmpty()) {
                fail(QStringLiteral("Cannot merge keys into the non-object ") + ref.toString());
            }
            return target;
        }
        resolved = target.toObject();
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        resolved.insert(it.key(), resolveRefs(it.value(), base));
    }
    return resolved;
}

// The end of the JSON value that starts at `start` (an opening bracket): the
// position after its matching closing bracket.
qsizetype endOfJsonValue(const QByteArray &text, qsizetype start) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) {
                return i + 1;
            }
        }
    }
    return -1;
}

} // namespace

QString specDataDir() {
    return fixturesDir() + QStringLiteral("/matrix-spec/data/");
}

QString missingSpecFixtures() {
    if (QFileInfo(fixturesDir()).isDir()) {
        return {};
    }
    return QStringLiteral("The Matrix specification's examples are not here: fixtures folder ") +
           fixturesDir() + QStringLiteral(" not found");
}

QJsonValue loadSpecJson(const QString &path) {
    return resolveRefs(parseJson(readFile(path), path), QFileInfo(path).dir());
}

QList<QJsonValue> specYamlExamples(const QString &path) {
    const QByteArray text = readFile(path);
    const QDir base = QFileInfo(path).dir();
    static const QRegularExpression blockStart(
        QStringLiteral("^\\s*(value|example):\\s*([{\\[])\\s*$"),
        QRegularExpression::MultilineOption);
    QList<QJsonValue> examples;
    const QString content = QString::fromUtf8(text);
    for (auto it = blockStart.globalMatch(content); it.hasNext();) {
        const auto match = it.next();
        // The match is in characters, the JSON scan in bytes.
        const QString before = content.left(match.capturedStart(2));
        const qsizetype start = before.toUtf8().size();
        const qsizetype end = endOfJsonValue(text, start);
        const QString origin =
            path + QLatin1Char(':') + QString::number(before.count(QLatin1Char('\n')) + 1);
        if (end < 0) {
            fail(QStringLiteral("Unterminated example at ") + origin);
        }
        examples.append(resolveRefs(parseJson(text.mid(start, end - start), origin), base));
    }
    return examples;
}

} // namespace zv::testing
