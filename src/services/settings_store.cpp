/*
 * Keeps the settings in a map in memory and mirrors each change to one JSON file through QSettings
 * on a separate thread. open() has that thread read the file, copies the result into values_, then
 * lets migrate() rename and repair entries before the store is handed out. From then on the
 * getters answer from values_ alone, while the setters go through write(), which changes values_
 * and queues the same change with onWriter(). Queued operations run in order, and flush() and the
 * destructor rely on that. The free functions at the end share one store for the process.
 */
#include "services/settings_store.h"

#include "api/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <qcorofuture.h>

#include <limits>

namespace zv {

namespace {

// The platform formats keep every value as text, so the five value types are kept in a
// JSON file of our own with the type named per entry: {"key": {"bool": true}, ...}. An entry
// of any other form is read as the plain JSON value it is.
const QString boolTag = QStringLiteral("bool");
const QString intTag = QStringLiteral("int");
const QString doubleTag = QStringLiteral("double");
const QString textTag = QStringLiteral("text");
const QString listTag = QStringLiteral("list");

// Integers are 64-bit; one that fits in 32 bits is held as an int, the type the integer
// settings' defaults have, so both read back as the same type after a restart.
QVariant integerValue(qint64 value) {
    // 2147483647 becomes an int, while 2147483648 stays a qint64.
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
        return int(value);
    }
    return value;
}

// Undoes writeEntry(). A tag counts only if the value under it has the matching JSON type;
// {"bool": "yes"} comes back as a map, not as a truth value.
QVariant readEntry(const QJsonValue &entry) {
    const QJsonObject object = entry.toObject();
    if (!entry.isObject() || object.size() != 1) {
        return entry.toVariant();
    }
    const QString tag = object.begin().key();
    const QJsonValue value = object.begin().value();
    if (tag == boolTag && value.isBool()) {
        return value.toBool();
    }
    if (tag == intTag && value.isDouble()) {
        const qint64 integer = value.toInteger();
        // Refuses numbers that are not whole or do not fit 64 bits: for 1.5 toInteger() gives its
        // default 0, which differs from 1.5, so the entry is read as plain JSON.
        if (double(integer) == value.toDouble()) {
            return integerValue(integer);
        }
    }
    if (tag == doubleTag && value.isDouble()) {
        return value.toDouble();
    }
    if (tag == textTag && value.isString()) {
        return value.toString();
    }
    if (tag == listTag && value.isArray()) {
        const QJsonArray array = value.toArray();
        QStringList list;
        for (const QJsonValue &element : array) {
            if (!element.isString()) {
                // One element that is not text makes the whole entry plain JSON, so no shortened
                // list is returned.
                return entry.toVariant();
            }
            list.append(element.toString());
        }
        return list;
    }
    return entry.toVariant();
}

QJsonValue writeEntry(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonObject{{boolTag, value.toBool()}};
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QJsonObject{{intTag, value.toLongLong()}};
    case QMetaType::Double:
        return QJsonObject{{doubleTag, value.toDouble()}};
    case QMetaType::QString:
        return QJsonObject{{textTag, value.toString()}};
    case QMetaType::QStringList:
        return QJsonObject{{listTag, QJsonArray::fromStringList(value.toStringList())}};
    default:
        // Other types, such as a map that readEntry() passed through, go back untagged, so
        // rewriting the file keeps them.
        return QJsonValue::fromVariant(value);
    }
}

bool readJsonFile(QIODevice &device, QSettings::SettingsMap &map) {
    const QByteArray bytes = device.readAll();
    // An empty file is a store without entries, not a parse error.
    if (bytes.trimmed().isEmpty()) {
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // QSettings reports false as an error in status(), which open() checks.
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        map.insert(it.key(), readEntry(it.value()));
    }
    return true;
}

bool writeJsonFile(QIODevice &device, const QSettings::SettingsMap &map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        object.insert(it.key(), writeEntry(it.value()));
    }
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

// Each registration takes one of the few custom format slots QSettings has, so the static keeps
// the first result for the whole process.
QSettings::Format jsonFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJsonFile, writeJsonFile);
    return format;
}

// Only the prefix changes: the old prefix followed by "theme" gives the new prefix followed by
// "theme". An empty result tells migrate() that the key stays as it is.
QString newKeyOf(const QString &key) {
    static const QString oldPrefix = QStringLiteral("chat.dolbex.");
    if (key.startsWith(oldPrefix)) {
        return QStringLiteral("chat.zavivari.") + key.mid(oldPrefix.size());
    }
    if (key == QLatin1String("im.dolbexchat.store.clients")) {
        return QStringLiteral("im.zavivari.store.clients");
    }
    return {};
}

// The same types that writeEntry() tags; a new value type has to be added to both and to
// readEntry().
bool isStoredType(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList:
        return true;
    default:
        return false;
    }
}

// Returns a reference so that callers can also replace the pointer, which owns the store.
SettingsStore *&processStore() {
    static SettingsStore *store = nullptr;
    return store;
}

} // namespace

// A QObject because a queued call runs on the thread its target lives on. The QSettings object is
// created, used and destroyed on that thread.
class SettingsStore::Writer : public QObject {
public:
    std::unique_ptr<QSettings> settings;
};

SettingsStore::SettingsStore(QString filePath)
    : filePath_(std::move(filePath))
    , thread_(std::make_unique<QThread>())
    , writer_(new Writer) {
    thread_->setObjectName(QStringLiteral("SettingsStore writer"));
    // From here on, calls queued to writer_ run on thread_.
    writer_->moveToThread(thread_.get());
    thread_->start();
}

SettingsStore::~SettingsStore() {
    // Queued behind every pending write, so all of them reach the disk first.
    QMetaObject::invokeMethod(
        writer_,
        [writer = writer_] {
            writer->settings.reset();
            delete writer;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Blocks until the writer is gone and the event loop has ended; a QThread must not be
    // destroyed while it runs.
    thread_->wait();
}

// The folder need not exist yet, since onWriter() creates it. Qt derives it from the application's
// names, so these must be set before the call.
QString SettingsStore::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("settings.json"));
}

// Runs the operation on the writer thread and reports its end, or its exception, through the
// future. The queued call captures copies and no pointer to the store itself.
QFuture<void> SettingsStore::onWriter(std::function<void(QSettings &)> operation) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        writer_,
        [writer = writer_, path = filePath_, operation = std::move(operation), promise] {
            try {
                // The first operation, the read queued by open(), creates the folder and the
                // QSettings object.
                if (!writer->settings) {
                    QDir().mkpath(QFileInfo(path).absolutePath());
                    writer->settings = std::make_unique<QSettings>(path, jsonFormat());
                }
                operation(*writer->settings);
                // setValue() and remove() change only what QSettings holds in memory; sync()
                // writes it out and brings status() up to date.
                writer->settings->sync();
                if (writer->settings->status() != QSettings::NoError) {
                    throw SettingsWriteException(
                        QStringLiteral("Unable to write the settings store ") + path);
                }
            } catch (...) {
                // An exception must not escape into the writer's event loop, so it travels in the
                // future to whoever awaits it.
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

QFuture<void> SettingsStore::write(const QString &key, const QVariant &value) {
    // Counts calls, not differences: writing an equal value also raises it.
    ++generation_;
    if (value.isValid()) {
        values_.insert(key, value);
    } else {
        values_.remove(key);
    }
    // Runs later on the other thread, hence the copies of key and value.
    return onWriter([key, value](QSettings &settings) {
        if (value.isValid()) {
            settings.setValue(key, value);
        } else {
            settings.remove(key);
        }
    });
}

QCoro::Task<std::unique_ptr<SettingsStore>> SettingsStore::open(QString filePath) {
    std::unique_ptr<SettingsStore> store(new SettingsStore(std::move(filePath)));
    auto values = std::make_shared<QVariantMap>();
    // GCC 12 destroys lambda captures of a co_await operand twice; hence the named locals.
    std::function<void(QSettings &)> readAll = [values](QSettings &settings) {
        // QSettings loads the file when it is constructed, so a damaged file stops the opening
        // here, before any write could replace it.
        if (settings.status() != QSettings::NoError) {
            throw SettingsWriteException(QStringLiteral("Unable to read the settings store ") +
                                         settings.fileName());
        }
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys) {
            values->insert(key, settings.value(key));
        }
    };
    const QFuture<void> read = store->onWriter(std::move(readAll));
    co_await read;
    // The writer has finished with the shared map by now, so no lock is needed.
    store->values_ = *values;
    co_await store->migrate();
    co_return store;
}

QCoro::Task<void> SettingsStore::migrate() {
    // A separate list of keys, because write() changes values_ inside the loop.
    const QStringList presentKeys = values_.keys();
    for (const QString &oldKey : presentKeys) {
        const QString newKey = newKeyOf(oldKey);
        if (newKey.isEmpty()) {
            continue;
        }
        // A value already under the new key wins, and the old one is just dropped.
        if (!values_.contains(newKey)) {
            const QVariant value = values_.value(oldKey);
            if (!isStoredType(value)) {
                throw StoredSettingException(QStringLiteral("Unsupported stored setting ") +
                                             oldKey);
            }
            write(newKey, value);
        }
        // Queued after the new key's write, so a stop between the two leaves both keys and the
        // next opening removes the old one.
        write(oldKey, QVariant());
    }

    const QString fontSizeFactor = QStringLiteral("chat.zavivari.font_size_factor");
    // Turns a factor kept as text into a number: "1.5" becomes 1.5, while "abc" is only removed.
    // It follows the renaming, so a value just moved is converted too.
    if (values_.value(fontSizeFactor).typeId() == QMetaType::QString) {
        const QString text = values_.value(fontSizeFactor).toString();
        write(fontSizeFactor, QVariant());
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok) {
            write(fontSizeFactor, number);
        }
    }

    const QString sendOnEnter = QStringLiteral("chat.zavivari.send_on_enter");
    // Fills in only a missing choice; a stored false stays.
    if (!values_.contains(sendOnEnter)) {
        write(sendOnEnter, true);
    }
    // The writes above are merely queued; open() returns the store after they have run.
    co_await flush();
}

// The typed getters do not convert: an int 1 is no answer for getDouble().
std::optional<bool> SettingsStore::getBool(const QString &key) const {
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::Bool ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<qint64> SettingsStore::getInt(const QString &key) const {
    const QVariant v = values_.value(key);
    const int type = v.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong ? std::optional(v.toLongLong())
                                                                 : std::nullopt;
}

std::optional<double> SettingsStore::getDouble(const QString &key) const {
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::Double ? std::optional(v.toDouble()) : std::nullopt;
}

std::optional<QString> SettingsStore::getString(const QString &key) const {
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QString ? std::optional(v.toString()) : std::nullopt;
}

std::optional<QStringList> SettingsStore::getStringList(const QString &key) const {
    const QVariant v = values_.value(key);
    // Absent differs from empty: a stored empty list is returned as an empty list.
    if (!v.isValid()) {
        return std::nullopt;
    }
    if (v.typeId() != QMetaType::QStringList) {
        throw StoredSettingException(QStringLiteral("The value under ") + key +
                                     QStringLiteral(" is not a list of texts"));
    }
    return v.toStringList();
}

QCoro::Task<void> SettingsStore::setBool(QString key, bool value) {
    const QFuture<void> written = write(key, value);
    co_await written;
}

QCoro::Task<void> SettingsStore::setInt(QString key, qint64 value) {
    // Narrowed as in readEntry(), so the type in memory matches the one after a restart.
    const QFuture<void> written = write(key, integerValue(value));
    co_await written;
}

QCoro::Task<void> SettingsStore::setDouble(QString key, double value) {
    const QFuture<void> written = write(key, value);
    co_await written;
}

QCoro::Task<void> SettingsStore::setString(QString key, QString value) {
    const QFuture<void> written = write(key, value);
    co_await written;
}

QCoro::Task<void> SettingsStore::setStringList(QString key, QStringList value) {
    const QFuture<void> written = write(key, value);
    co_await written;
}

QCoro::Task<void> SettingsStore::remove(QString key) {
    const QFuture<void> written = write(key, QVariant());
    co_await written;
}

QCoro::Task<void> SettingsStore::flush() {
    // An operation that does nothing finishes only after those queued before it.
    const QFuture<void> done = onWriter([](QSettings &) {});
    co_await done;
}

QCoro::Task<SettingsStore *> loadSettingsStore() {
    if (SettingsStore *store = processStore()) {
        co_return store;
    }
    Logger::instance().initAppLogging();
    std::unique_ptr<SettingsStore> store =
        co_await SettingsStore::open(SettingsStore::defaultFilePath());
    // Another caller may have finished opening while this one waited.
    if (!processStore()) {
        processStore() = store.release();
    }
    // If another caller was first, its store is returned and the one opened here is closed on
    // return.
    co_return processStore();
}

SettingsStore *currentSettingsStore() {
    return processStore();
}

void closeSettingsStore() {
    // Blocks until pending writes are done. Pointers handed out earlier are invalid afterwards; a
    // null pointer is harmless here.
    delete processStore();
    processStore() = nullptr;
}

} // namespace zv
