#include "pages/chat/composer_input.h"
#include "pages/chat/mention_text_controller.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString carol = QStringLiteral("@carol:localhost");

TEST(MentionTextController, RangesFollowEdits) {
    struct Case {
        const char *name;
        const char *before;
        QList<MentionRange> ranges;
        const char *after;
        QList<MentionRange> expected;
    };
    const Case cases[] = {
        {"typing at the end of a mention keeps it",
         "hi @Carol",
         {{3, 9, carol}},
         "hi @Carolx",
         {{3, 9, carol}}},
        {"typing at its start shifts it",
         "hi @Carol",
         {{3, 9, carol}},
         "hi x@Carol",
         {{4, 10, carol}}},
        {"deleting inside drops it", "hi @Carol", {{3, 9, carol}}, "hi @Crol", {}},
        {"a later range moves back by the deletion",
         "ab @Carol @Carol",
         {{3, 9, carol}, {10, 16, carol}},
         "ab @Carol Carol",
         {{3, 9, carol}}},
        {"a later range behind a deletion elsewhere",
         "abc @Carol",
         {{4, 10, carol}},
         "ac @Carol",
         {{3, 9, carol}}},
        {"deleting the last of three equal characters",
         "aaa",
         {{0, 2, carol}, {2, 3, carol}},
         "aa",
         {{0, 2, carol}}},
        {"an unrelated text drops everything", "hi @Carol", {{3, 9, carol}}, "bye", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MentionTextController composer;
        composer.setValue(QString::fromUtf8(c.before));
        for (const MentionRange &range : c.ranges) {
            composer.addMention(range.start, range.end, range.mxid);
        }
        composer.setValue(QString::fromUtf8(c.after));
        EXPECT_EQ(composer.ranges(), c.expected);
    }
}

TEST(MentionTextController, JsonRoundTripAndPlaceholders) {
    MentionTextController composer;
    composer.setValue(QStringLiteral("@Carol and @Carol"));
    composer.addMention(0, 6, carol);
    composer.addMention(11, 17, carol);
    const QString json = composer.mentionsJson();
    EXPECT_EQ(json, QStringLiteral(R"([{"end":6,"mxid":"@carol:localhost","start":0},)"
                                   R"({"end":17,"mxid":"@carol:localhost","start":11}])"));
    MentionTextController restored;
    restored.setValue(composer.text());
    EXPECT_TRUE(restored.restoreMentions(json));
    EXPECT_EQ(restored.ranges(), composer.ranges());
    // Out of the text, not a list, or of the wrong types: nothing is kept.
    for (const char *bad : {R"([{"start":0,"end":99,"mxid":"@a:b"}])", "{", R"([{"start":"0"}])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(restored.restoreMentions(QString::fromUtf8(bad)));
        EXPECT_TRUE(restored.ranges().isEmpty());
    }
    const auto [text, table] = composer.textWithPlaceholders(0, int(composer.text().size()), 42);
    EXPECT_EQ(text, QStringLiteral("@kivo42_0 and @kivo42_1"));
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table.value(QStringLiteral("@kivo42_1")).displayText, QStringLiteral("@Carol"));
    EXPECT_EQ(table.value(QStringLiteral("@kivo42_0")).userId, carol);
}

TEST(ComposerInput, InsertAtSelectionAndPastedImageTypes) {
    EXPECT_EQ(insertTextAtSelection({QStringLiteral("hello"), -1, -1}, QStringLiteral("!")).text,
              QStringLiteral("hello!"));
    const TextSelection replaced =
        insertTextAtSelection({QStringLiteral("hello"), 1, 4}, QStringLiteral("ipp"));
    EXPECT_EQ(replaced.text, QStringLiteral("hippo"));
    EXPECT_EQ(replaced.start, 4);
    EXPECT_EQ(replaced.end, 4);

    struct Case {
        QByteArray bytes;
        std::optional<QString> type;
    };
    const Case cases[] = {
        {QByteArray("\x89PNG\r\n", 6), QStringLiteral("png")},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), QStringLiteral("jpeg")},
        {"GIF89a", QStringLiteral("gif")},
        {QByteArray("RIFF\0\0\0\0WEBPVP8", 15), QStringLiteral("webp")},
        {QByteArray("RIFF\0\0\0\0WAVE", 12), std::nullopt},
        {"RIFF", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(sniffPastedImageType(c.bytes), c.type);
    }
}

} // namespace
} // namespace zv
