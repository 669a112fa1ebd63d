#pragma once

#include "api/exception.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QThread;

namespace zv {

// A value under an old-prefix key that the store cannot carry over to its new key.
class StoredSettingException : public Exception {
public:
    using Exception::Exception;
};

// Writing the store to disk failed.
class SettingsWriteException : public Exception {
public:
    using Exception::Exception;
};

// The installation's key-value store of user choices and small persistent state.
//
// Values are booleans, 64-bit integers, doubles, texts or lists of texts. The whole store is read
// into memory when opened; a write changes memory at once and reaches the disk later on a
// writer thread of its own, so the UI thread never waits for the disk.
class SettingsStore {
public:
    // Opens the store kept in the file, reading it on the writer thread, and moves the keys
    // of the older prefixes to the current ones.
    static QCoro::Task<std::unique_ptr<SettingsStore>> open(QString filePath);
    // Where the installation keeps its store.
    static QString defaultFilePath();

    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    const QString &filePath() const { return filePath_; }
    QStringList keys() const { return values_.keys(); }
    bool contains(const QString &key) const { return values_.contains(key); }
    // Grows with every change made through the store: what a reader keeps of its values
    // holds while this stays the same.
    quint64 generation() const { return generation_; }
    // Invalid when the key is absent.
    QVariant value(const QString &key) const { return values_.value(key); }

    // None when absent or of another type.
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    // None when absent; a value that is not a list of texts fails with StoredSettingException.
    std::optional<QStringList> getStringList(const QString &key) const;

    QCoro::Task<void> setBool(QString key, bool value);
    QCoro::Task<void> setInt(QString key, qint64 value);
    QCoro::Task<void> setDouble(QString key, double value);
    QCoro::Task<void> setString(QString key, QString value);
    QCoro::Task<void> setStringList(QString key, QStringList value);
    QCoro::Task<void> remove(QString key);
    // Completes once every write started before it is on disk.
    QCoro::Task<void> flush();

private:
    class Writer;

    explicit SettingsStore(QString filePath);
    QCoro::Task<void> migrate();
    // Changes memory now and queues the disk write; an invalid value removes the key.
    QFuture<void> write(const QString &key, const QVariant &value);
    QFuture<void> onWriter(std::function<void(QSettings &)> operation);

    QString filePath_;
    QVariantMap values_;
    quint64 generation_ = 0;
    std::unique_ptr<QThread> thread_;
    Writer *writer_ = nullptr;
};

// The process' store, opened and migrated on the first call and the same on every later one.
// A failed opening keeps nothing, so the next call tries again.
QCoro::Task<SettingsStore *> loadSettingsStore();
// The process' store, or null before loadSettingsStore has completed.
SettingsStore *currentSettingsStore();
// Writes out what is pending and closes the process' store; at the end of the process.
void closeSettingsStore();

} // namespace zv
