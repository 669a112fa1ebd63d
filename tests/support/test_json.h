#pragma once

#include "api/logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace zv::testing {

// The object a test writes as a JSON literal; a literal that does not parse
// fails the test instead of silently reading as an empty object.
inline QJsonObject jsonObject(const char *text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

inline QString compactJson(const QJsonObject &json) {
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// The logged entries of one level, as their messages or as their full texts.
inline QStringList loggedMessages(LogLevel level) {
    QStringList lines;
    for (const LogEvent &entry : Logger::instance().entries) {
        if (entry.level == level) {
            lines.append(entry.message);
        }
    }
    return lines;
}

inline QStringList loggedTexts(LogLevel level) {
    QStringList lines;
    for (const LogEvent &entry : Logger::instance().entries) {
        if (entry.level == level) {
            lines.append(entry.text());
        }
    }
    return lines;
}

} // namespace zv::testing
