#include "message_view/attachment_download.h"

#include "api/exception.h"
#include "api/matrix_names.h"
#include "room/event_texts.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

namespace {

bool carriesFile(const Event &event) {
    if (event.isRedacted()) {
        return false;
    }
    if (event.type == eventType::sticker) {
        return true;
    }
    static const QStringList types{msgType::image, msgType::video, msgType::audio, msgType::file};
    return event.type == eventType::roomMessage && types.contains(event.messageType());
}

// An empty text when it worked, else why not.
QString writeAttachment(const QByteArray &bytes, const std::optional<AttachmentKey> &key,
                        const QString &path) {
    QByteArray plain = bytes;
    if (key) {
        std::optional<QByteArray> decrypted = decryptAttachment(bytes, *key);
        if (!decrypted) {
            return QStringLiteral("The file does not match its key");
        }
        plain = std::move(*decrypted);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(plain) != plain.size() || !file.commit()) {
        return QStringLiteral("The file could not be written: ") + file.errorString();
    }
    return {};
}

} // namespace

std::optional<MessageAttachment> messageAttachmentOf(const Event &event) {
    if (!carriesFile(event)) {
        return std::nullopt;
    }
    MessageAttachment attachment;
    const QJsonValue size =
        event.content.value(QStringLiteral("info")).toObject().value(QStringLiteral("size"));
    if (size.isDouble() && size.toDouble() >= 0) {
        attachment.size = qint64(size.toDouble());
    }
    const QJsonValue file = event.content.value(QStringLiteral("file"));
    if (file.isObject()) {
        const std::optional<MxcUri> uri =
            MxcUri::parse(file.toObject().value(QStringLiteral("url")).toString());
        attachment.key = AttachmentKey::fromFileJson(file.toObject());
        if (!uri || !attachment.key) {
            return std::nullopt;
        }
        attachment.uri = *uri;
        return attachment;
    }
    const std::optional<MxcUri> uri =
        MxcUri::parse(event.content.value(QStringLiteral("url")).toString());
    if (!uri) {
        return std::nullopt;
    }
    attachment.uri = *uri;
    return attachment;
}

QString suggestedAttachmentName(const Event &event) {
    QString name = event.content.value(QStringLiteral("filename")).toString();
    if (name.trimmed().isEmpty()) {
        name = rawBody(event);
    }
    // A peer chooses this text: only its last path part is ever a name here.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (const QChar c : std::as_const(name)) {
        if (c.category() != QChar::Other_Control && !QStringLiteral("<>:\"|?*").contains(c)) {
            clean.append(c);
        }
    }
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.'))) {
        clean.remove(0, 1);
    }
    return clean.isEmpty() ? QStringLiteral("file") : clean;
}

QCoro::Task<void> saveAttachment(Client *client, Event event, QString path) {
    const std::optional<MessageAttachment> attachment = messageAttachmentOf(event);
    if (!attachment) {
        throw Exception(QStringLiteral("The message has no file to save"));
    }
    if (path.isEmpty()) {
        throw Exception(QStringLiteral("No file to save to"));
    }
    const QByteArray bytes = co_await downloadMxcMedia(client, attachment->uri);
    const std::optional<AttachmentKey> key = attachment->key;
    auto write = [bytes, key, path] { return writeAttachment(bytes, key, path); };
    const QString failure = co_await QtConcurrent::run(std::move(write));
    if (!failure.isEmpty()) {
        throw Exception(failure);
    }
}

} // namespace zv
