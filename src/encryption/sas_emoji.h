#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace zv {

// One entry of the Matrix SAS emoji table: the emoji and its English table name.
struct SasEmojiEntry {
    const char *emoji;
    const char *name;
};

// The 64 entries in the table's order (0 Dog ... 63 Pin); generated (sas_emoji_table.cpp).
const std::array<SasEmojiEntry, 64> &sasEmojiTable();

// One emoji of a short authentication string.
struct SasEmoji {
    int number = 0;
    QString emoji;
    // The table name ("Thumbs Up").
    QString name;

    bool operator==(const SasEmoji &) const = default;
};

// The emoji of number (0..63); empty texts outside the table.
SasEmoji sasEmoji(int number);
// The seven emoji of the six SAS bytes: the 48 bits in groups of six, highest bit first.
QList<SasEmoji> sasEmojis(const QByteArray &sasBytes);
// The name shown to the user for a table name, in the current language; "Emoji" for a
// name the strings do not know.
QString sasEmojiName(const QString &tableName);

} // namespace zv
