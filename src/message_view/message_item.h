#pragma once

#include "message_view/bubble_geometry.h"
#include "message_view/media_tile_records.h"
#include "message_view/message_item_kind.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The content tile of a message bubble.
namespace MessageTile {
Q_NAMESPACE
QML_ELEMENT

// Text: the rendered message text; IconText: a plain text behind an icon (a call);
// Undecryptable: the plain notice of a message that could not be decrypted; Poll: a poll with
// its answers (MessageDisplay::pollTile); LoginApproval: the company bot's sign-in request,
// drawn as its approval card; Location: a shared point as a card with a small map; Audio,
// Video, File and Call: the tiles of those messages and of a call notification; Case: a case
// of the developers room as its card (CaseCard). The keys are
// capitalised: QML's run-time lookup (JavaScript, bindings it does not compile) finds only
// such keys.
enum Value : int {
    Text,
    IconText,
    Undecryptable,
    Image,
    Sticker,
    Poll,
    LoginApproval,
    Location,
    Audio,
    Video,
    File,
    Call,
    Case
};
Q_ENUM_NS(Value)

} // namespace MessageTile

// "(edited)", the time, the failure text and the delivery icon of a message.
struct MessageBadge {
    Q_GADGET
    QML_VALUE_TYPE(messageBadge)
    Q_PROPERTY(QString text MEMBER text)
    // The Material name of the delivery icon, "" for none.
    Q_PROPERTY(QString icon MEMBER icon)
    // Its sending failed; the badge offers to send it again.
    Q_PROPERTY(bool failed MEMBER failed)

public:
    QString text;
    QString icon;
    bool failed = false;

    bool operator==(const MessageBadge &) const = default;
};

// The quote at the top of a reply. No event id: the message replies to nothing.
struct MessageReply {
    Q_GADGET
    QML_VALUE_TYPE(messageReply)
    Q_PROPERTY(QString eventId MEMBER eventId)
    Q_PROPERTY(QString senderName MEMBER senderName)
    // One line of the quoted text, without its own reply fallback.
    Q_PROPERTY(QString text MEMBER text)

public:
    QString eventId;
    QString senderName;
    QString text;

    bool operator==(const MessageReply &) const = default;
};

// Who a forwarded message came from; no name for a message that was not forwarded.
struct MessageForward {
    Q_GADGET
    QML_VALUE_TYPE(messageForward)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)

public:
    QString name;
    QString avatarUrl;

    bool operator==(const MessageForward &) const = default;
};

// One member who reacted: their id, name and picture.
struct MessageReactor {
    Q_GADGET
    QML_VALUE_TYPE(messageReactor)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    // The member's "mxc://" picture, "" for none.
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)

public:
    QString userId;
    QString name;
    QString avatarUrl;

    bool operator==(const MessageReactor &) const = default;
};

// One reaction chip: a key and who reacted with it.
struct MessageReaction {
    Q_GADGET
    QML_VALUE_TYPE(messageReaction)
    Q_PROPERTY(QString key MEMBER key)
    // The text drawn for the key, "" for a custom emoji.
    Q_PROPERTY(QString label MEMBER label)
    // The picture of a custom emoji, "" for others.
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(bool reactedByMe MEMBER reactedByMe)
    Q_PROPERTY(QList<zv::MessageReactor> reactors MEMBER reactors)

public:
    QString key;
    QString label;
    QString image;
    int count = 0;
    bool reactedByMe = false;
    QList<MessageReactor> reactors;

    bool operator==(const MessageReaction &) const = default;
};

// A text tile: the rendered message, or a plain text (with its icon) for the tiles that
// are not a message text.
struct MessageTextTile {
    Q_GADGET
    QML_VALUE_TYPE(messageTextTile)
    // Rich text from the renderer, or with `plain` a text to draw as it is.
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool plain MEMBER plain)
    // The Material icon in front of the text, "" for none.
    Q_PROPERTY(QString icon MEMBER icon)
    // Longer than `maxLines`: drawn cut behind "Show more".
    Q_PROPERTY(bool collapsible MEMBER collapsible)
    Q_PROPERTY(int maxLines MEMBER maxLines)
    // 2.5 for a text the chat page draws enlarged.
    Q_PROPERTY(qreal fontScale MEMBER fontScale)
    // The link whose preview card goes under the text, "" for none.
    Q_PROPERTY(QString linkPreviewUrl MEMBER linkPreviewUrl)

public:
    QString text;
    bool plain = false;
    QString icon;
    bool collapsible = false;
    int maxLines = 0;
    qreal fontScale = 1;
    QString linkPreviewUrl;

    bool operator==(const MessageTextTile &) const = default;
};

// A picture or sticker tile.
struct MessageImageTile {
    Q_GADGET
    QML_VALUE_TYPE(messageImageTile)
    // The "mxc" image provider's source, "" for a file the homeserver does not hold.
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal height MEMBER height)
    // Cropped to fill its tile, else fitted into it.
    Q_PROPERTY(bool cover MEMBER cover)
    Q_PROPERTY(QString blurhash MEMBER blurhash)
    Q_PROPERTY(QString caption MEMBER caption)
    // The caption as drawn: rich text whose addresses are links (MessageDisplay::activateLink).
    Q_PROPERTY(QString captionText MEMBER captionText)
    Q_PROPERTY(bool sending MEMBER sending)
    // The sender's picture is still being compressed before it goes.
    Q_PROPERTY(bool compressing MEMBER compressing)
    // The local copy of the picture while it is still being sent, "" once the server has it.
    Q_PROPERTY(QString localSource MEMBER localSource)

public:
    QString source;
    qreal width = 0;
    qreal height = 0;
    bool cover = false;
    QString blurhash;
    QString caption;
    bool sending = false;
    QString captionText;
    bool compressing = false;
    QString localSource;

    bool operator==(const MessageImageTile &) const = default;
};

// What the homeserver described of a linked page, for the card under a message.
struct LinkPreview {
    Q_GADGET
    QML_VALUE_TYPE(linkPreview)
    Q_PROPERTY(QString siteName MEMBER siteName)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    // The picture's source, "" for none.
    Q_PROPERTY(QString image MEMBER image)
    // The picture is drawn across the card rather than as a thumbnail.
    Q_PROPERTY(bool wideImage MEMBER wideImage)
    // A card is drawn: the page has a title or a picture.
    Q_PROPERTY(bool shown READ shown)

public:
    QString siteName;
    QString title;
    QString description;
    QString image;
    bool wideImage = false;

    bool shown() const { return !title.isEmpty() || !image.isEmpty(); }
    bool operator==(const LinkPreview &) const = default;
};

// A shared location: its point, its name and the point written out.
struct MessageLocationTile {
    Q_GADGET
    QML_VALUE_TYPE(messageLocationTile)
    Q_PROPERTY(double latitude MEMBER latitude)
    Q_PROPERTY(double longitude MEMBER longitude)
    Q_PROPERTY(QString name MEMBER name)
    // Latitude and longitude with 5 decimals, joined by ", ".
    Q_PROPERTY(QString coordinates MEMBER coordinates)

public:
    double latitude = 0;
    double longitude = 0;
    QString name;
    QString coordinates;

    bool operator==(const MessageLocationTile &) const = default;
};

// Everything one timeline item shows. Only a bubble has more than its kind.
struct MessageItem {
    Q_GADGET
    QML_VALUE_TYPE(messageItem)
    // The kind and the tile reach QML as numbers to compare with the enums' keys
    // (MessageItemKind.Bubble): Qt 6.4's compiled bindings fail with "Type error" when they
    // read an enum-typed property of a value type.
    Q_PROPERTY(int kind READ kindNumber)
    Q_PROPERTY(bool own MEMBER own)
    // The neighbours above and below continue the sender's run.
    Q_PROPERTY(bool joinedAbove MEMBER joinedAbove)
    Q_PROPERTY(bool joinedBelow MEMBER joinedBelow)
    Q_PROPERTY(zv::BubbleRadii radii MEMBER radii)
    // Drawn without a bubble (a sticker, a case).
    Q_PROPERTY(bool bare MEMBER bare)
    Q_PROPERTY(bool tail MEMBER tail)
    Q_PROPERTY(bool failed MEMBER failed)
    // The sender's name over the bubble, the avatar column and the avatar beside it.
    Q_PROPERTY(bool showSender MEMBER showSender)
    Q_PROPERTY(bool avatarColumn MEMBER avatarColumn)
    Q_PROPERTY(bool showAvatar MEMBER showAvatar)
    Q_PROPERTY(QString senderId MEMBER senderId)
    Q_PROPERTY(QString senderName MEMBER senderName)
    // The "mxc://" address of the sender's picture, "" without one.
    Q_PROPERTY(QString senderAvatarUrl MEMBER senderAvatarUrl)
    // The Material icon beside an administrator's or a moderator's name, "" for others.
    Q_PROPERTY(QString powerIcon MEMBER powerIcon)
    Q_PROPERTY(zv::MessageForward forwardedFrom MEMBER forwardedFrom)
    Q_PROPERTY(zv::MessageReply reply MEMBER reply)
    Q_PROPERTY(QList<zv::MessageReaction> reactions MEMBER reactions)
    // Which tile draws the content: textTile for the text kinds, imageTile for the others.
    Q_PROPERTY(int tile READ tileNumber)
    Q_PROPERTY(zv::MessageTextTile textTile MEMBER textTile)
    Q_PROPERTY(zv::MessageImageTile imageTile MEMBER imageTile)
    Q_PROPERTY(zv::MessageAudioTile audioTile MEMBER audioTile)
    Q_PROPERTY(zv::MessageVideoTile videoTile MEMBER videoTile)
    Q_PROPERTY(zv::MessageFileTile fileTile MEMBER fileTile)
    Q_PROPERTY(zv::MessageCallTile callTile MEMBER callTile)
    Q_PROPERTY(zv::MessageLocationTile locationTile MEMBER locationTile)
    // A picture, video, audio or file of a Telegram chat whose file the bridge no longer keeps:
    // the notice stands in for the tile.
    Q_PROPERTY(bool fileGone MEMBER fileGone)
    // The badge goes on a line of its own under the content (the tile does not place it).
    Q_PROPERTY(bool badgeBelow MEMBER badgeBelow)
    // With the short time; fullBadge with the date and time, shown while selected.
    Q_PROPERTY(zv::MessageBadge badge MEMBER badge)
    Q_PROPERTY(zv::MessageBadge fullBadge MEMBER fullBadge)

public:
    MessageItemKind::Value kind = MessageItemKind::Nothing;
    bool own = false;
    bool joinedAbove = false;
    bool joinedBelow = false;
    BubbleRadii radii;
    bool bare = false;
    bool tail = false;
    bool failed = false;
    bool showSender = false;
    bool avatarColumn = false;
    bool showAvatar = false;
    QString senderId;
    QString senderName;
    QString senderAvatarUrl;
    QString powerIcon;
    MessageForward forwardedFrom;
    MessageReply reply;
    QList<MessageReaction> reactions;
    MessageTile::Value tile = MessageTile::Text;
    MessageTextTile textTile;
    MessageImageTile imageTile;
    MessageAudioTile audioTile;
    MessageVideoTile videoTile;
    MessageFileTile fileTile;
    MessageCallTile callTile;
    MessageLocationTile locationTile;
    bool fileGone = false;
    bool badgeBelow = false;
    MessageBadge badge;
    MessageBadge fullBadge;

    int kindNumber() const { return kind; }
    int tileNumber() const { return tile; }
    bool operator==(const MessageItem &) const = default;
};

} // namespace zv
