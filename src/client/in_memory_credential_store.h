#pragma once

#include "client/credential_store.h"

#include <QMap>
#include <QString>

#include <optional>

namespace zv {

// A credential store that keeps its entries in memory, with failures a test
// can switch on per operation.
class InMemoryCredentialStore : public CredentialStore {
public:
    enum class Failure { none, notAvailable, error };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    void setReadFailure(Failure failure) { readFailure_ = failure; }
    void setWriteFailure(Failure failure) { writeFailure_ = failure; }
    void setRemoveFailure(Failure failure) { removeFailure_ = failure; }
    // Writes report success but keep nothing, as some broken keychains do.
    void setDropWrites(bool drop) { dropWrites_ = drop; }

    const QMap<QString, QString> &entries() const { return entries_; }
    void setEntry(const QString &key, const QString &value) { entries_.insert(key, value); }

private:
    static void failIfSet(Failure failure, const QString &operation);

    QMap<QString, QString> entries_;
    Failure readFailure_ = Failure::none;
    Failure writeFailure_ = Failure::none;
    Failure removeFailure_ = Failure::none;
    bool dropWrites_ = false;
};

} // namespace zv
