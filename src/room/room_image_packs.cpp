// The image packs a room offers: the user's own, those of rooms enabled everywhere, its own.

#include "api/logger.h"
#include "api/matrix_names.h"
#include "room/image_pack_slug.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QRegularExpression>
#include <QSet>

namespace zv {

namespace {

// Letters that decomposition does not reduce to ASCII.
QString transliterated(QChar c) {
    switch (c.unicode()) {
    case 0x00DF:
        return QStringLiteral("ss");
    case 0x00E6:
        return QStringLiteral("ae");
    case 0x0153:
        return QStringLiteral("oe");
    case 0x00F8:
        return QStringLiteral("o");
    case 0x0111:
    case 0x00F0:
        return QStringLiteral("d");
    case 0x0142:
        return QStringLiteral("l");
    case 0x00FE:
        return QStringLiteral("th");
    case 0x0131:
        return QStringLiteral("i");
    case '@':
        return QStringLiteral("at");
    case '&':
        return QStringLiteral("and");
    default:
        return QString(c);
    }
}

class PackCollector {
public:
    PackCollector(ImagePackUsage usage)
        : usage_(usage) {}

    void add(const QJsonObject &content, const QString &keyName, Room *room) {
        const ImagePack pack = ImagePack::fromJson(content);
        QString key = imagePackSlug(keyName);
        if (key.isEmpty()) {
            key = QStringLiteral("pack");
        }
        for (auto it = pack.images.constBegin(); it != pack.images.constEnd(); ++it) {
            const QString url = it->url.toString();
            if (taken_.contains(url)) {
                continue;
            }
            const auto &usage = it->usage ? it->usage : pack.pack.usage;
            if (usage && !usage->contains(usage_)) {
                continue;
            }
            packFor(key, pack, room).images.insert(it.key(), *it);
            taken_.insert(url);
        }
    }

    QList<std::pair<QString, ImagePack>> result;

private:
    ImagePack &packFor(const QString &key, const ImagePack &source, Room *room) {
        for (auto &[existing, pack] : result) {
            if (existing == key) {
                return pack;
            }
        }
        ImagePack pack;
        pack.pack.displayName = source.pack.displayName;
        if (!pack.pack.displayName && room) {
            pack.pack.displayName = room->displayName();
        }
        if (!pack.pack.displayName) {
            pack.pack.displayName = key;
        }
        pack.pack.avatarUrl = source.pack.avatarUrl;
        if (!pack.pack.avatarUrl && room) {
            pack.pack.avatarUrl = room->avatarUrl();
        }
        pack.pack.attribution = source.pack.attribution;
        result.append({key, pack});
        return result.last().second;
    }

    ImagePackUsage usage_;
    QSet<QString> taken_;
};

} // namespace

QString imagePackSlug(const QString &name) {
    QString ascii;
    for (const QChar c : name.trimmed().toLower().normalized(QString::NormalizationForm_KD)) {
        if (c.category() != QChar::Mark_NonSpacing) {
            ascii += transliterated(c);
        }
    }
    static const QRegularExpression spaceRuns(QStringLiteral("\\s{2,}"));
    static const QRegularExpression unwanted(QStringLiteral("[^\\w\\s-]"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression spaces(QStringLiteral("\\s"));
    return ascii.replace(spaceRuns, QStringLiteral(" "))
        .remove(unwanted)
        .replace(spaces, QStringLiteral("-"));
}

QList<std::pair<QString, ImagePack>> Room::imagePacks(ImagePackUsage usage) {
    PackCollector packs(usage);
    if (host_) {
        const auto &accountData = host_->accountData();
        if (const auto user = accountData.constFind(QStringLiteral("im.ponies.user_emotes"));
            user != accountData.constEnd()) {
            packs.add(user->content, QStringLiteral("user"), nullptr);
        }
        if (const auto enabled = accountData.constFind(QStringLiteral("im.ponies.emote_rooms"));
            enabled != accountData.constEnd()) {
            const QJsonObject rooms = enabled->content.value(QStringLiteral("rooms")).toObject();
            for (auto it = rooms.constBegin(); it != rooms.constEnd(); ++it) {
                const std::shared_ptr<Room> other = host_->getRoomById(it.key());
                if (!other || !it.value().isObject()) {
                    continue;
                }
                const QJsonObject stateKeys = it.value().toObject();
                for (auto key = stateKeys.constBegin(); key != stateKeys.constEnd(); ++key) {
                    const RoomEvent *event = other->stateEvent(eventType::roomEmotes, key.key());
                    if (!event) {
                        continue;
                    }
                    const QString name =
                        other->displayName() + QLatin1Char('-') +
                        (key.key().isEmpty() ? QString() : key.key() + QLatin1Char('-')) +
                        other->id();
                    packs.add(event->content(), name, other.get());
                }
            }
        }
    }
    const auto own = states_.constFind(eventType::roomEmotes);
    if (own != states_.constEnd()) {
        for (auto it = own->constBegin(); it != own->constEnd(); ++it) {
            packs.add(it->content(), it.key().isEmpty() ? QStringLiteral("room") : it.key(), this);
        }
    }
    return packs.result;
}

EmotePacks Room::emoticons() {
    EmotePacks result;
    for (const auto &[key, pack] : imagePacks(ImagePackUsage::emoticon)) {
        EmotePack emotes{key, {}};
        for (auto it = pack.images.constBegin(); it != pack.images.constEnd(); ++it) {
            emotes.emotes.insert(it.key(), it->url.toString());
        }
        result.append(emotes);
    }
    return result;
}

} // namespace zv
