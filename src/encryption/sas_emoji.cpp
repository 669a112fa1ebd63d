/*
 * Turns the bytes of a short authentication string into emoji, and table names into texts in the
 * user's language. The bytes are packed into one integer and cut into six-bit numbers; each number
 * then indexes the generated table. Translation is a separate step that starts from the name in a
 * result, so the emoji values themselves do not depend on the language. No call order is needed,
 * and the only state kept here is a constant lookup hash.
 */
#include "encryption/sas_emoji.h"

#include <QCoreApplication>
#include <QHash>

namespace zv {

// A number outside the table is kept in the result with both texts empty, so the caller can still
// tell which number it was.
SasEmoji sasEmoji(int number) {
    // The sign is tested before the cast to size_t below: -1 would otherwise become a huge index.
    if (number < 0 || number >= static_cast<int>(sasEmojiTable().size())) {
        return {number, {}, {}};
    }
    const SasEmojiEntry &entry = sasEmojiTable()[static_cast<size_t>(number)];
    // The emoji lie outside Latin-1 and need UTF-8 decoding, while the table names are plain
    // ASCII.
    return {number, QString::fromUtf8(entry.emoji), QString::fromLatin1(entry.name)};
}

// Always gives seven results, whatever the length of the input: missing bytes count as zero and
// bytes after the sixth are ignored.
QList<SasEmoji> sasEmojis(const QByteArray &sasBytes) {
    QList<SasEmoji> emojis;
    quint64 bits = 0;
    for (int i = 0; i < 6; ++i) {
        // The quint8 cast drops the sign extension of a char. Without it a byte such as 0xff could
        // widen to all ones and overwrite the bits gathered before it.
        bits = (bits << 8) | static_cast<quint8>(i < sasBytes.size() ? sasBytes[i] : 0);
    }
    for (int group = 0; group < 7; ++group) {
        // The shifts run 42, 36, ... 6, so the lowest six of the 48 bits go unused. Bytes ff 00 00
        // 00 00 00 give 63, then 48 (the last two set bits followed by four zeros), then five
        // times 0.
        emojis.append(sasEmoji(static_cast<int>((bits >> (42 - 6 * group)) & 0x3f)));
    }
    return emojis;
}

// Looks up the translation id and translates on each call, so a change of language shows at the
// next call. The match is case-sensitive.
QString sasEmojiName(const QString &tableName) {
    // Built once, at the first call. QT_TRID_NOOP only marks the ids for the translation tools,
    // which cannot see them in the qtTrId call below because that takes a variable.
    static const QHash<QString, const char *> ids{
        {QStringLiteral("Dog"), QT_TRID_NOOP("sasEmojiDog")},
        {QStringLiteral("Cat"), QT_TRID_NOOP("sasEmojiCat")},
        {QStringLiteral("Lion"), QT_TRID_NOOP("sasEmojiLion")},
        {QStringLiteral("Horse"), QT_TRID_NOOP("sasEmojiHorse")},
        {QStringLiteral("Unicorn"), QT_TRID_NOOP("sasEmojiUnicorn")},
        {QStringLiteral("Pig"), QT_TRID_NOOP("sasEmojiPig")},
        {QStringLiteral("Elephant"), QT_TRID_NOOP("sasEmojiElephant")},
        {QStringLiteral("Rabbit"), QT_TRID_NOOP("sasEmojiRabbit")},
        {QStringLiteral("Panda"), QT_TRID_NOOP("sasEmojiPanda")},
        {QStringLiteral("Rooster"), QT_TRID_NOOP("sasEmojiRooster")},
        {QStringLiteral("Penguin"), QT_TRID_NOOP("sasEmojiPenguin")},
        {QStringLiteral("Turtle"), QT_TRID_NOOP("sasEmojiTurtle")},
        {QStringLiteral("Fish"), QT_TRID_NOOP("sasEmojiFish")},
        {QStringLiteral("Octopus"), QT_TRID_NOOP("sasEmojiOctopus")},
        {QStringLiteral("Butterfly"), QT_TRID_NOOP("sasEmojiButterfly")},
        {QStringLiteral("Flower"), QT_TRID_NOOP("sasEmojiFlower")},
        {QStringLiteral("Tree"), QT_TRID_NOOP("sasEmojiTree")},
        {QStringLiteral("Cactus"), QT_TRID_NOOP("sasEmojiCactus")},
        {QStringLiteral("Mushroom"), QT_TRID_NOOP("sasEmojiMushroom")},
        {QStringLiteral("Globe"), QT_TRID_NOOP("sasEmojiGlobe")},
        {QStringLiteral("Moon"), QT_TRID_NOOP("sasEmojiMoon")},
        {QStringLiteral("Cloud"), QT_TRID_NOOP("sasEmojiCloud")},
        {QStringLiteral("Fire"), QT_TRID_NOOP("sasEmojiFire")},
        {QStringLiteral("Banana"), QT_TRID_NOOP("sasEmojiBanana")},
        {QStringLiteral("Apple"), QT_TRID_NOOP("sasEmojiApple")},
        {QStringLiteral("Strawberry"), QT_TRID_NOOP("sasEmojiStrawberry")},
        {QStringLiteral("Corn"), QT_TRID_NOOP("sasEmojiCorn")},
        {QStringLiteral("Pizza"), QT_TRID_NOOP("sasEmojiPizza")},
        {QStringLiteral("Cake"), QT_TRID_NOOP("sasEmojiCake")},
        {QStringLiteral("Heart"), QT_TRID_NOOP("sasEmojiHeart")},
        {QStringLiteral("Smiley"), QT_TRID_NOOP("sasEmojiSmiley")},
        {QStringLiteral("Robot"), QT_TRID_NOOP("sasEmojiRobot")},
        {QStringLiteral("Hat"), QT_TRID_NOOP("sasEmojiHat")},
        {QStringLiteral("Glasses"), QT_TRID_NOOP("sasEmojiGlasses")},
        {QStringLiteral("Spanner"), QT_TRID_NOOP("sasEmojiSpanner")},
        {QStringLiteral("Santa"), QT_TRID_NOOP("sasEmojiSanta")},
        {QStringLiteral("ThumbsUp"), QT_TRID_NOOP("sasEmojiThumbsUp")},
        {QStringLiteral("Umbrella"), QT_TRID_NOOP("sasEmojiUmbrella")},
        {QStringLiteral("Hourglass"), QT_TRID_NOOP("sasEmojiHourglass")},
        {QStringLiteral("Clock"), QT_TRID_NOOP("sasEmojiClock")},
        {QStringLiteral("Gift"), QT_TRID_NOOP("sasEmojiGift")},
        {QStringLiteral("LightBulb"), QT_TRID_NOOP("sasEmojiLightBulb")},
        {QStringLiteral("Book"), QT_TRID_NOOP("sasEmojiBook")},
        {QStringLiteral("Pencil"), QT_TRID_NOOP("sasEmojiPencil")},
        {QStringLiteral("Paperclip"), QT_TRID_NOOP("sasEmojiPaperclip")},
        {QStringLiteral("Scissors"), QT_TRID_NOOP("sasEmojiScissors")},
        {QStringLiteral("Lock"), QT_TRID_NOOP("sasEmojiLock")},
        {QStringLiteral("Key"), QT_TRID_NOOP("sasEmojiKey")},
        {QStringLiteral("Hammer"), QT_TRID_NOOP("sasEmojiHammer")},
        {QStringLiteral("Telephone"), QT_TRID_NOOP("sasEmojiTelephone")},
        {QStringLiteral("Flag"), QT_TRID_NOOP("sasEmojiFlag")},
        {QStringLiteral("Train"), QT_TRID_NOOP("sasEmojiTrain")},
        {QStringLiteral("Bicycle"), QT_TRID_NOOP("sasEmojiBicycle")},
        {QStringLiteral("Aeroplane"), QT_TRID_NOOP("sasEmojiAeroplane")},
        {QStringLiteral("Rocket"), QT_TRID_NOOP("sasEmojiRocket")},
        {QStringLiteral("Trophy"), QT_TRID_NOOP("sasEmojiTrophy")},
        {QStringLiteral("Ball"), QT_TRID_NOOP("sasEmojiBall")},
        {QStringLiteral("Guitar"), QT_TRID_NOOP("sasEmojiGuitar")},
        {QStringLiteral("Trumpet"), QT_TRID_NOOP("sasEmojiTrumpet")},
        {QStringLiteral("Bell"), QT_TRID_NOOP("sasEmojiBell")},
        {QStringLiteral("Anchor"), QT_TRID_NOOP("sasEmojiAnchor")},
        {QStringLiteral("Headphones"), QT_TRID_NOOP("sasEmojiHeadphones")},
        {QStringLiteral("Folder"), QT_TRID_NOOP("sasEmojiFolder")},
        {QStringLiteral("Pin"), QT_TRID_NOOP("sasEmojiPin")},
    };
    // The keys have no spaces while table names may: "Thumbs Up" becomes "ThumbsUp" and finds
    // sasEmojiThumbsUp. The "//%" line below is the source text the translation tools read for the
    // fallback id, so it has to stay with that call.
    const auto id = ids.constFind(QString(tableName).remove(QLatin1Char(' ')));
    //% "Emoji"
    return id == ids.constEnd() ? qtTrId("sasEmojiUnknown") : qtTrId(*id);
}

} // namespace zv
