#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct OlmSAS;

namespace zv {

// An ephemeral Curve25519 key pair of a SAS verification and, once the other side's key is
// set, the shared secret it derives bytes and MACs from. The key pair serves one agreement:
// setting a second key fails with "SAS object is disposed". Fails with an OlmError otherwise.
class OlmSas {
public:
    OlmSas();
    ~OlmSas();
    OlmSas(const OlmSas &) = delete;
    OlmSas &operator=(const OlmSas &) = delete;

    // Base64, as the library gives it.
    QString publicKey() const;
    void setTheirKey(const QString &theirKey);
    bool established() const { return established_; }
    QByteArray generateBytes(const QString &info, int count) const;
    // "hkdf-hmac-sha256.v2": HKDF-HMAC-SHA-256 in unpadded base64.
    QString calculateMac(const QString &input, const QString &info) const;
    // "hkdf-hmac-sha256": the first version's MAC, whose base64 encoding other clients kept.
    QString calculateMacOldBase64(const QString &input, const QString &info) const;

private:
    void check(size_t result) const;
    void requireEstablished() const;

    std::unique_ptr<char[]> memory_;
    OlmSAS *sas_ = nullptr;
    bool established_ = false;
    bool used_ = false;
};

} // namespace zv
