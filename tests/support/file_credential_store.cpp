#include "support/file_credential_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace zv::testing {

FileCredentialStore::FileCredentialStore(QString path)
    : path_(std::move(path)) {}

QCoro::Task<std::optional<QString>> FileCredentialStore::read(QString key) {
    const QJsonValue value = load().value(key);
    co_return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QCoro::Task<void> FileCredentialStore::write(QString key, QString value) {
    QJsonObject entries = load();
    entries.insert(key, value);
    save(entries);
    co_return;
}

QCoro::Task<void> FileCredentialStore::remove(QString key) {
    QJsonObject entries = load();
    if (entries.contains(key)) {
        entries.remove(key);
        save(entries);
    }
    co_return;
}

QJsonObject FileCredentialStore::load() const {
    QFile file(path_);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw CredentialStoreException(QStringLiteral("Unable to read ") + path_);
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        throw CredentialStoreException(QStringLiteral("Not a credential file: ") + path_);
    }
    return document.object();
}

void FileCredentialStore::save(const QJsonObject &entries) const {
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        throw CredentialStoreException(QStringLiteral("Unable to write ") + path_);
    }
}

} // namespace zv::testing
