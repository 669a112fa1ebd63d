#pragma once

#include "client/credential_store.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

namespace zv {

// The key older versions pickled the account and sessions with: the text's UTF-16 code
// units cut to their low byte, the first 32, padded with zero bytes. Only used to read
// what they stored.
QByteArray pickleKeyFromUserId(const QString &text);

// The credential-store entry that holds an account's pickle key.
QString pickleKeyEntryName(const QString &clientName);

// The account's random 32-byte pickle key from the credential store; a new one is made and
// stored when there is none yet. Fails when the store cannot be read or written, or holds
// an entry that is no such key.
QCoro::Task<QByteArray> loadOrCreatePickleKey(CredentialStore &store, QString clientName);

} // namespace zv
