/*
 * Checks the rules behind sending files from a chat: how sizes, titles and error lines read, how
 * files are named and classified, and how media are grouped into albums and captioned. Tests with
 * many inputs walk a table, and SCOPED_TRACE names the failing entry because one loop covers them
 * all. The album tests share a data path: groupAlbums returns one optional object per input file,
 * in input order, and fileExtraContents turns that list into one set of event fields per file.
 * Tests of translated wording hold a LanguageScope, since the expected text depends on the current
 * language.
 */
#include "pages/chat/send_file_rules.h"
#include "support/language_scope.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(FormatByteCount, StepsOfAThousandWithOneDecimal) {
    struct Case {
        qint64 bytes;
        const char *expected;
    };
    // 999 still reads in bytes and 1000 is the first KB, so the steps are decimal, not 1024. GB is
    // the last unit: 999,999,999,999 bytes are 999.999999999 GB, which rounds to 1000.0 GB, and
    // 2.5 trillion bytes stay at 2500.0 GB.
    const Case cases[] = {
        {0, "0 Bytes"},
        {999, "999 Bytes"},
        {1000, "1.0 KB"},
        {1'500'000, "1.5 MB"},
        {10'000'000, "10.0 MB"},
        {999'999'999'999, "1000.0 GB"},
        {2'500'000'000'000, "2500.0 GB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatByteCount(c.bytes), QString::fromLatin1(c.expected));
    }
}

TEST(SendFileDialogTitle, NamesMediaOnlyWhenEveryFileIsMedia) {
    const testing::LanguageScope english(Language::english);
    // The flag says whether a file that is not media is in the selection: false gives the media
    // wording, true the files wording.
    EXPECT_EQ(sendFileDialogTitle(1, false), QStringLiteral("1 Media"));
    EXPECT_EQ(sendFileDialogTitle(2, true), QStringLiteral("2 Files"));
    // Both scopes live until the test ends. This later one sets the language from here on and is
    // destroyed first, as locals go in reverse order.
    const testing::LanguageScope thai(Language::thai);
    EXPECT_EQ(sendFileDialogTitle(3, false), QStringLiteral("สื่อ 3 รายการ"));
    EXPECT_EQ(sendFileDialogTitle(2, true), QStringLiteral("ไฟล์ 2 รายการ"));
}

TEST(EditedImageName, KeepsEverythingBeforeTheLastDotAndAddsPng) {
    struct Case {
        const char *name;
        const char *expected;
    };
    // The split looks at the file name alone, after directories are dropped, so the dot in sub.dir
    // does not count. A leading dot starts no extension, which is why .hidden keeps its whole
    // name.
    for (const Case &c : {Case{"photo.jpg", "photo.png"}, Case{"trip.v2.jpeg", "trip.v2.png"},
                          Case{".hidden", ".hidden.png"}, Case{"noextension", "noextension.png"},
                          Case{"dir/sub.dir/pic.webp", "pic.png"}, Case{"pic.png", "pic.png"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editedImageName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }
}

TEST(FileTooLargeLine, NamesTheFileAndTheLimit) {
    const testing::LanguageScope english(Language::english);
    EXPECT_EQ(fileTooLargeLine(QStringLiteral("a.iso"), 10'000'000),
              QStringLiteral("a.iso: File too large. Limit: 10.0 MB"));
}

TEST(GroupAlbums, CutsMediaIntoGroupsOfTen) {
    struct Case {
        const char *name;
        QList<bool> media;
        // Per group: its size; files of no group are -1.
        QList<int> expectedCounts;
    };
    const auto many = [](int n, bool value) { return QList<bool>(n, value); };
    // 23 media files split into 10, 10 and 3. With 11, the last one would be alone in its album,
    // so it gets none. A non-media file does not end a group: the three images around it still
    // share one album. The parentheses matter: QList<int>(3, 3) is three elements of value 3,
    // while braces would make two.
    const Case cases[] = {
        {"23 images", many(23, true), QList<int>(10, 10) + QList<int>(10, 10) + QList<int>(3, 3)},
        {"11 images leave one alone", many(11, true), QList<int>(10, 10) + QList<int>{-1}},
        {"one image", many(1, true), {-1}},
        {"files between media", {true, false, true, true}, {3, -1, 3, 3}},
        {"no media", many(3, false), {-1, -1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int next = 0;
        // Counting ids make a run repeatable; the second argument replaces the default id source,
        // which is checked at the end.
        const auto albums = groupAlbums(c.media, [&] { return QString::number(++next); });
        ASSERT_EQ(albums.size(), c.expectedCounts.size());
        // Counts the files already met per album id. That count is the zero-based index the next
        // file of the album must carry, even when other files lie between.
        QMap<QString, int> seenIndexes;
        for (qsizetype i = 0; i < albums.size(); ++i) {
            if (c.expectedCounts[i] < 0) {
                EXPECT_FALSE(albums[i]) << i;
                continue;
            }
            ASSERT_TRUE(albums[i]) << i;
            const QString id = albums[i]->value("id").toString();
            EXPECT_EQ(albums[i]->value("count").toInt(), c.expectedCounts[i]);
            EXPECT_EQ(albums[i]->value("index").toInt(), seenIndexes.value(id, 0));
            seenIndexes[id] = seenIndexes.value(id, 0) + 1;
        }
    }
    // Real ids are version-4 UUIDs, one per group.
    const auto albums = groupAlbums(QList<bool>(23, true));
    QSet<QString> ids;
    // All 23 entries are media in groups of 10, 10 and 3, so each optional holds a value here.
    for (const auto &album : albums) {
        ids.insert(album->value("id").toString());
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(albums[0]->value("id").toString().size(), 36);
    // In the 36-character form the version digit follows 8 digits, a hyphen, 4 digits and a
    // hyphen, which puts it at position 14.
    EXPECT_EQ(albums[0]->value("id").toString()[14], QLatin1Char('4'));
}

TEST(FileExtraContents, TheCaptionGoesOnceToEachAlbumAndToEveryOtherFile) {
    // Three images and a PDF: the images form one album.
    const auto albums = groupAlbums({true, true, true, false});
    const QList<QJsonObject> extras = fileExtraContents(albums, QStringLiteral("hi"));
    ASSERT_EQ(extras.size(), 4);
    EXPECT_EQ(extras[0].value("body").toString(), QStringLiteral("hi"));
    // The caption sits on the album's first file alone; repeated on each image it would show up as
    // three captions.
    EXPECT_FALSE(extras[1].contains("body"));
    EXPECT_FALSE(extras[2].contains("body"));
    EXPECT_EQ(extras[3].value("body").toString(), QStringLiteral("hi"));
    EXPECT_EQ(extras[0].value("com.zavivari.album").toObject(), *albums[0]);
    EXPECT_FALSE(extras[3].contains("com.zavivari.album"));
    // An empty caption leaves the key out entirely instead of sending an empty body.
    for (const QJsonObject &extra : fileExtraContents(albums, QString())) {
        EXPECT_FALSE(extra.contains("body"));
    }
}

TEST(CompressMenuState, SendCompressedNeedsAnImage) {
    EXPECT_EQ(compressMenuState(true, true), (CompressMenuState{true, true}));
    EXPECT_EQ(compressMenuState(true, false), (CompressMenuState{true, false}));
    // When the first flag is false, the second no longer matters and both results are false.
    EXPECT_EQ(compressMenuState(false, true), (CompressMenuState{false, false}));
}

TEST(ImageFileFromClipboardBytes, NamesTheFileByItsLeadingBytes) {
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *expectedName;
        const char *expectedType;
    };
    // Lengths are given explicitly because the WebP header contains zero bytes, at which a
    // QByteArray built from a plain C string would stop.
    const Case cases[] = {
        {"png", QByteArray("\x89PNG\r\n\x1a\n", 8), "image.png", "image/png"},
        {"jpeg", QByteArray("\xff\xd8\xff\xe0", 4), "image.jpg", "image/jpeg"},
        {"gif", "GIF89a...", "image.gif", "image/gif"},
        {"webp", QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "image.webp", "image/webp"},
        {"another format becomes PNG", "BM-bitmap", "image.png", "image/png"},
    };
    // Accepts only data starting with BM and refuses everything else, so the four known formats
    // have to be recognised from their own bytes without its help.
    const auto convert = [](QByteArray bytes) -> std::optional<QByteArray> {
        if (bytes.startsWith("BM")) {
            return QByteArray("\x89PNG converted", 14);
        }
        return std::nullopt;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PickedFile> file = imageFileFromClipboardBytes(c.bytes, convert);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->name, QString::fromLatin1(c.expectedName));
        EXPECT_EQ(file->mimeType, QString::fromLatin1(c.expectedType));
    }
    // No known signature matches and the converter returns nothing, so there is no file to offer.
    EXPECT_FALSE(imageFileFromClipboardBytes("plain words", convert));
}

TEST(LocalFilesOf, KeepsOnlyRegularFiles) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(file.fileName(), dir.filePath(QStringLiteral("link.txt"))));
    // The folder, the missing path and the empty string are dropped without an error. The link
    // stays because it leads to a regular file, and it keeps its own name. Results follow the
    // input order.
    const QList<PickedFile> files =
        localFilesOf({file.fileName(), dir.filePath(QStringLiteral("folder")),
                      dir.filePath(QStringLiteral("missing")), QString(),
                      dir.filePath(QStringLiteral("link.txt"))});
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].name, QStringLiteral("note.txt"));
    EXPECT_EQ(files[1].name, QStringLiteral("link.txt"));
}

TEST(IsMediaFile, ImagesAndVideosByTypeOrName) {
    // The path need not exist: the type comes from the name, and the upper-case extension counts
    // too.
    EXPECT_TRUE(isMediaFile(PickedFile::fromPath(QStringLiteral("/x/a.PNG"))));
    EXPECT_TRUE(isMediaFile(PickedFile::fromPath(QStringLiteral("/x/clip.mp4"))));
    EXPECT_FALSE(isMediaFile(PickedFile::fromPath(QStringLiteral("/x/doc.pdf"))));
    // The name has no extension here, so the given MIME type alone decides.
    EXPECT_TRUE(isMediaFile(
        PickedFile::fromBytes("x", QStringLiteral("blob"), QStringLiteral("image/webp"))));
    EXPECT_EQ(pickedFileKind(PickedFile::fromPath(QStringLiteral("/x/song.ogg"))),
              QStringLiteral("audio"));
}

} // namespace
} // namespace zv
