#include "encryption/attachment_cipher.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

// The key material of the protocol's own example of an encrypted file.
QJsonObject exampleFile() {
    return {
        {"url", "mxc://example.org/FHyPlCeYUSFFxlgbQYZmoEoe"},
        {"key", QJsonObject{{"kty", "oct"},
                            {"key_ops", QJsonArray{"encrypt", "decrypt"}},
                            {"alg", "A256CTR"},
                            {"k", "aWF6-32KGYaC3A_FEUCk1Bt0JA37zP0wrStgmdCaW-0"},
                            {"ext", true}}},
        {"iv", "w+sE15fzSc0AAAAAAAAAAA"},
        {"hashes", QJsonObject{{"sha256", "fdSLu/YkRx3Wyh3KQabP3rd6+SFiKg5lsJZQHtkSAYA"}}},
        {"v", "v2"},
    };
}

TEST(AttachmentCipherTest, ReadsTheKeyMaterialAndRefusesDamagedOnes) {
    const std::optional<AttachmentKey> key = AttachmentKey::fromFileJson(exampleFile());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->key.size(), 32);
    EXPECT_EQ(key->iv.size(), 16);
    EXPECT_EQ(key->sha256.size(), 32);
    EXPECT_EQ(AttachmentKey::fromFileJson(key->toFileJson(QStringLiteral("mxc://a/b")))->key,
              key->key);

    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> damage;
    };
    const Case cases[] = {
        {"another algorithm",
         [](QJsonObject &file) {
             QJsonObject jwk = file.value("key").toObject();
             jwk.insert("alg", "A128CTR");
             file.insert("key", jwk);
         }},
        {"a short key",
         [](QJsonObject &file) {
             QJsonObject jwk = file.value("key").toObject();
             jwk.insert("k", "aWF6");
             file.insert("key", jwk);
         }},
        {"no hash", [](QJsonObject &file) { file.remove("hashes"); }},
        {"an iv that is no base64", [](QJsonObject &file) { file.insert("iv", "%%%%"); }},
        {"no key", [](QJsonObject &file) { file.remove("key"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject file = exampleFile();
        c.damage(file);
        EXPECT_FALSE(AttachmentKey::fromFileJson(file));
    }
}

TEST(AttachmentCipherTest, RoundTripsAndRefusesATamperedFile) {
    const QByteArray plain(100'000, 'x');
    const EncryptedAttachment encrypted = encryptAttachment(plain);
    EXPECT_EQ(encrypted.ciphertext.size(), plain.size());
    EXPECT_NE(encrypted.ciphertext, plain);
    EXPECT_EQ(encrypted.key.iv.right(8), QByteArray(8, '\0')) << "the counter half starts at 0";
    EXPECT_EQ(decryptAttachment(encrypted.ciphertext, encrypted.key), plain);

    QByteArray tampered = encrypted.ciphertext;
    tampered[5] = char(tampered[5] ^ 1);
    EXPECT_FALSE(decryptAttachment(tampered, encrypted.key));
    EXPECT_NE(encryptAttachment(plain).key.key, encrypted.key.key) << "a fresh key every time";

    // The client's file decryption reads the same key material from its text form.
    const QJsonObject file = encrypted.key.toFileJson(QStringLiteral("mxc://example.org/file"));
    EncryptedFileBlob blob{
        encrypted.ciphertext,
        file.value(QStringLiteral("key")).toObject().value(QStringLiteral("k")).toString(),
        file.value(QStringLiteral("iv")).toString(),
        file.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256")).toString()};
    EXPECT_EQ(decryptFileBlob(blob), plain);
    blob.data = tampered;
    EXPECT_FALSE(decryptFileBlob(blob));
    blob.k = QStringLiteral("short");
    EXPECT_FALSE(decryptFileBlob(blob));
}

} // namespace
} // namespace zv
