#include "app/keychain_credential_store.h"

#include <QMetaObject>
#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace zv {

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobType>
using JobPointer = std::unique_ptr<JobType, JobDeleter>;

template <typename JobType>
JobPointer<JobType> makeJob(const QString &service, const QString &key) {
    JobPointer<JobType> job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> runJob(QKeychain::Job &job) {
    // Some backends report a failure from inside start(); starting from the
    // event loop lets the wait below be in place first.
    QMetaObject::invokeMethod(
        &job, [&job] { job.start(); }, Qt::QueuedConnection);
    co_await qCoro(&job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job &job) {
    const QString text = job.errorString();
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        throw CredentialStoreNotAvailableException(text);
    default:
        throw CredentialStoreException(text);
    }
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    co_await runJob(*job);
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        fail(*job);
    }
    co_return job->textData();
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError) {
        fail(*job);
    }
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail(*job);
    }
}

} // namespace zv
