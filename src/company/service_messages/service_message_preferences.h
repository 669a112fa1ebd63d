/*
 * An abstract store of string lists, integers and booleans by key: reads answer directly with an
 * optional, while each write returns a task, so a caller that depends on a write being finished
 * has to await it.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <optional>

namespace zv {

// The installation's key-value preferences as the service messages keep their marks.
class ServiceMessagePreferences {
public:
    virtual ~ServiceMessagePreferences() = default;
    virtual std::optional<QStringList> getStringList(const QString &key) const = 0;
    virtual std::optional<qint64> getInteger(const QString &key) const = 0;
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual QCoro::Task<void> setStringList(QString key, QStringList value) = 0;
    virtual QCoro::Task<void> setInteger(QString key, qint64 value) = 0;
    virtual QCoro::Task<void> setBool(QString key, bool value) = 0;
};

} // namespace zv
