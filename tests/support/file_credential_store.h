#pragma once

#include "client/credential_store.h"

#include <QJsonObject>
#include <QString>

namespace zv::testing {

// A credential store kept in one JSON file, so that several processes of a test share it:
// a client killed in the middle of its work, and the test that opens its store afterwards.
// Each write replaces the file whole, in one rename.
class FileCredentialStore : public CredentialStore {
public:
    explicit FileCredentialStore(QString path);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QJsonObject load() const;
    void save(const QJsonObject &entries) const;

    QString path_;
};

} // namespace zv::testing
