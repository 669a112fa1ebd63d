/*
 * Builds file objects from raw bytes, settling their MIME type and kind, and turns them into the
 * JSON that message content needs. A type given by the caller is kept as it is; otherwise the
 * leading bytes decide, then the file name, then a generic fallback. The kind and the message type
 * both come from one prefix test on the MIME type, so they agree for a file whose kind was
 * derived. The encrypted record is built separately, from a blob and a URL alone.
 */
#include "room/matrix_file.h"

#include "api/matrix_names.h"

#include <QJsonArray>
#include <QMimeDatabase>

#include <array>
#include <string_view>

namespace zv {

namespace {

const QString octetStream = QStringLiteral("application/octet-stream");

// The signature is a string_view because some contain NUL bytes: "II*\0" has to count as four
// bytes, where a plain C string would end after three.
struct Magic {
    qsizetype offset;
    std::string_view bytes;
    const char *mimeType;
};

using namespace std::string_view_literals;

// The signatures a chat's files usually carry. Only these are trusted from the content:
// QMimeDatabase's own rules would also guess from text.
constexpr std::array magicNumbers{
    Magic{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Magic{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Magic{0, "GIF87a"sv, "image/gif"},
    Magic{0, "GIF89a"sv, "image/gif"},
    Magic{0, "%PDF-"sv, "application/pdf"},
    Magic{0, "OggS"sv, "audio/ogg"},
    Magic{0, "fLaC"sv, "audio/flac"},
    Magic{0, "ID3"sv, "audio/mpeg"},
    Magic{0, "\x1a\x45\xdf\xa3"sv, "video/webm"},
    Magic{4, "ftypqt"sv, "video/quicktime"},
    Magic{4, "ftyp"sv, "video/mp4"},
    Magic{0, "PK\x03\x04"sv, "application/zip"},
    Magic{0, "\x1f\x8b"sv, "application/gzip"},
    Magic{0, "II*\0"sv, "image/tiff"},
    Magic{0, "MM\0*"sv, "image/tiff"},
};

// The length test has to come first, as slicing past the end is not allowed. Input that is too
// short simply doesn't match: "WEBP" at offset 8 needs at least 12 bytes.
bool hasAt(const QByteArray &bytes, qsizetype offset, QByteArrayView signature) {
    return bytes.size() >= offset + signature.size() &&
           QByteArrayView(bytes).sliced(offset, signature.size()) == signature;
}

std::optional<QString> mimeTypeOfContent(const QByteArray &bytes) {
    // RIFF is a container shared by several formats, so its first four bytes settle nothing; the
    // form name at offset 8, after the four-byte length, tells them apart.
    if (hasAt(bytes, 0, "RIFF") && hasAt(bytes, 8, "WEBP")) {
        return QStringLiteral("image/webp");
    }
    if (hasAt(bytes, 0, "RIFF") && hasAt(bytes, 8, "WAVE")) {
        return QStringLiteral("audio/wav");
    }
    // The first match wins, so table order matters: "ftypqt" stands before its own prefix "ftyp",
    // or QuickTime files would come out as "video/mp4".
    for (const Magic &magic : magicNumbers) {
        if (hasAt(bytes, magic.offset,
                  QByteArrayView(magic.bytes.data(), qsizetype(magic.bytes.size())))) {
            return QString::fromLatin1(magic.mimeType);
        }
    }
    return std::nullopt;
}

MatrixFile::Kind kindOfMimeType(const QString &mimeType) {
    const QString type = msgTypeForMimeType(mimeType);
    if (type == msgType::image) {
        return MatrixFile::Kind::image;
    }
    if (type == msgType::video) {
        return MatrixFile::Kind::video;
    }
    if (type == msgType::audio) {
        return MatrixFile::Kind::audio;
    }
    return MatrixFile::Kind::file;
}

} // namespace

// Content outranks the name: PNG bytes under the name "a.pdf" give "image/png". The name is
// consulted only when the bytes are empty or match no signature.
std::optional<QString> lookupMimeType(const QString &name, const QByteArray &headerBytes) {
    if (!headerBytes.isEmpty()) {
        if (std::optional<QString> found = mimeTypeOfContent(headerBytes)) {
            return found;
        }
    }
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
    if (types.isEmpty()) {
        return std::nullopt;
    }
    return types.first().name();
}

// Lower-casing makes "IMAGE/PNG" count as an image. An empty or unknown type ends as a plain file.
QString msgTypeForMimeType(const QString &mimeType) {
    const QString type = mimeType.toLower();
    if (type.startsWith(QLatin1String("image/"))) {
        return msgType::image;
    }
    if (type.startsWith(QLatin1String("video/"))) {
        return msgType::video;
    }
    if (type.startsWith(QLatin1String("audio/"))) {
        return msgType::audio;
    }
    return msgType::file;
}

// Text without a "/" comes back whole.
QString majorMimeType(const QString &mimeType) {
    return mimeType.section(QLatin1Char('/'), 0, 0);
}

QString preferredExtension(const QString &mimeType) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (!type.isValid()) {
        return {};
    }
    const QStringList suffixes = type.suffixes();
    return suffixes.isEmpty() ? QString() : suffixes.first();
}

MatrixFile MatrixFile::create(QByteArray bytes, const QString &name, const QString &mimeType) {
    MatrixFile file = ofKind(Kind::file, std::move(bytes), name, mimeType);
    // The kind is set from the stored type, not the argument, which may have been empty and looked
    // up in the call above.
    file.kind = kindOfMimeType(file.mimeType);
    return file;
}

MatrixFile MatrixFile::ofKind(Kind kind, QByteArray bytes, const QString &name,
                              const QString &mimeType) {
    MatrixFile file;
    file.name = name.section(QLatin1Char('/'), -1);
    // The lookup reads the bytes, so it has to run before they are moved into the file. It sees
    // the shortened name: "a/b.png" is looked up as "b.png".
    file.mimeType =
        mimeType.isEmpty() ? lookupMimeType(file.name, bytes).value_or(octetStream) : mimeType;
    file.bytes = std::move(bytes);
    file.kind = kind;
    return file;
}

QString MatrixFile::msgType() const {
    switch (kind) {
    case Kind::image:
        return msgType::image;
    case Kind::video:
        return msgType::video;
    case Kind::audio:
        return msgType::audio;
    case Kind::file:
        break;
    }
    // A plain file with type "image/png" therefore answers as an image here, while infoJson goes
    // by the kind and leaves out its dimensions.
    return msgTypeForMimeType(mimeType);
}

QJsonObject MatrixFile::infoJson() const {
    QJsonObject info{{QStringLiteral("mimetype"), mimeType}, {QStringLiteral("size"), size()}};
    if (kind == Kind::image || kind == Kind::video) {
        // Tests whether a value is present, not whether it is non-zero: a known width of 0 is
        // still written.
        if (width) {
            info.insert(QStringLiteral("w"), *width);
        }
        if (height) {
            info.insert(QStringLiteral("h"), *height);
        }
    }
    if (kind == Kind::image && blurhash) {
        info.insert(blurhashKey, *blurhash);
    }
    if ((kind == Kind::video || kind == Kind::audio) && duration) {
        info.insert(QStringLiteral("duration"), *duration);
    }
    return info;
}

// Each side is filled on its own: with width 800 known and height unknown, passing 1024 and 600
// gives 800 by 600.
void MatrixFile::setDimensionsIfMissing(std::optional<int> w, std::optional<int> h) {
    if (!width) {
        width = w;
    }
    if (!height) {
        height = h;
    }
}

// The ciphertext in the blob is not read here; the record only points to it through the URL. The
// key is laid out as a JSON Web Key.
QJsonObject encryptedFileJson(const EncryptedFileBlob &blob, const QString &url,
                              const QString &mimeType) {
    return {
        {QStringLiteral("url"), url},
        {QStringLiteral("mimetype"), mimeType},
        {QStringLiteral("v"), QStringLiteral("v2")},
        {QStringLiteral("key"),
         QJsonObject{{QStringLiteral("alg"), QStringLiteral("A256CTR")},
                     {QStringLiteral("ext"), true},
                     {QStringLiteral("k"), blob.k},
                     {QStringLiteral("key_ops"),
                      QJsonArray{QStringLiteral("encrypt"), QStringLiteral("decrypt")}},
                     {QStringLiteral("kty"), QStringLiteral("oct")}}},
        {QStringLiteral("iv"), blob.iv},
        {QStringLiteral("hashes"), QJsonObject{{QStringLiteral("sha256"), blob.sha256}}},
    };
}

} // namespace zv
