#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zv {

// What the core needs of the app's preferences store. Typed reads give none when the key is absent
// or holds a value of another kind.
class KeyValueSettings {
public:
    virtual ~KeyValueSettings() = default;

    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
};

class InMemoryKeyValueSettings : public KeyValueSettings {
public:
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    QMap<QString, QVariant> values_;
};

} // namespace zv
