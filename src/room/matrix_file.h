#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// The content key of a picture's blurhash.
inline const QString blurhashKey = QStringLiteral("xyz.pelvark.blurhash");

// The one file object: what a picked file becomes before it is sent and what a downloaded
// attachment is handed back as. The kind follows from the MIME type unless a caller makes
// one on purpose; dimensions and duration may be unknown.
struct MatrixFile {
    enum class Kind { file, image, video, audio };

    QByteArray bytes;
    // The last segment of the given name after "/" ("\" stays part of the name).
    QString name;
    QString mimeType;
    Kind kind = Kind::file;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> blurhash;
    // Milliseconds.
    std::optional<qint64> duration;

    // A file of the kind its MIME type implies; an absent or empty type is looked up from
    // the leading bytes and the name, and is "application/octet-stream" when nothing matches.
    static MatrixFile create(QByteArray bytes, const QString &name, const QString &mimeType = {});
    // The same with the kind given.
    static MatrixFile ofKind(Kind kind, QByteArray bytes, const QString &name,
                             const QString &mimeType = {});

    qint64 size() const { return bytes.size(); }
    // "m.image", "m.video" and "m.audio" for those kinds; a plain file by its MIME type.
    QString msgType() const;
    // What goes under "info" in message content: "mimetype" and "size", then per kind
    // "w", "h", the blurhash and "duration", each only when known.
    QJsonObject infoJson() const;
    // Sets each of width and height only where it is still unknown.
    void setDimensionsIfMissing(std::optional<int> w, std::optional<int> h);
};

// An encrypted file as the client's file encryption gives it: the ciphertext, the key as
// unpadded URL-safe base64, iv and the ciphertext's SHA-256 as unpadded standard base64.
struct EncryptedFileBlob {
    QByteArray data;
    QString k;
    QString iv;
    QString sha256;
};

// The "file" record of an encrypted attachment at that mxc URI ("v2", A256CTR).
QJsonObject encryptedFileJson(const EncryptedFileBlob &blob, const QString &url,
                              const QString &mimeType);

// An image resized so that its longer side is at most maxDimension (an image within that
// size comes back as it is), encoded in the format of the file name's extension.
struct ShrinkImageArgs {
    QByteArray bytes;
    int maxDimension = 0;
    QString fileName;
};

struct ImageMetadata {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    QString blurhash;

    bool operator==(const ImageMetadata &) const = default;
};

// The MIME type of the leading bytes (known magic numbers) when given, else of the name's
// extension; none when neither is known.
std::optional<QString> lookupMimeType(const QString &name, const QByteArray &headerBytes = {});
// "m.image", "m.video", "m.audio" for image/, video/, audio/ types, else "m.file".
QString msgTypeForMimeType(const QString &mimeType);
// The part before "/" of a MIME type: "image", "video", ...; empty for an empty type.
QString majorMimeType(const QString &mimeType);
// The usual extension of a MIME type without the dot; empty when the table has none.
QString preferredExtension(const QString &mimeType);

} // namespace zv
