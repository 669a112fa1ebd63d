#include "pages/chat/composer_formatting.h"
#include "pages/chat/composer_suggestions.h"
#include "support/language_scope.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

ImagePack packOf(std::initializer_list<const char *> shortcodes,
                 std::optional<QString> displayName = std::nullopt) {
    ImagePack pack;
    for (const char *code : shortcodes) {
        ImagePackImage image;
        image.url = QUrl(QStringLiteral("mxc://localhost/") + QLatin1String(code));
        pack.images.insert(QLatin1String(code), image);
    }
    pack.pack.displayName = std::move(displayName);
    return pack;
}

RoomMember member(const QString &userId, std::optional<QString> name,
                  const QString &membership = QStringLiteral("join")) {
    return RoomMember::fromProfile(userId, nullptr, membership, std::nullopt, std::move(name));
}

struct Sources {
    QList<std::pair<QString, ImagePack>> packs{
        {QStringLiteral("office"), packOf({"smug", "small", "party"}, QStringLiteral("Office"))},
        {QStringLiteral("cats"), packOf({"smug", "cat"})},
    };
    QList<RoomMember> members{
        member(QStringLiteral("@alice:localhost"), QStringLiteral("Alice")),
        member(QStringLiteral("@bob:localhost"), QStringLiteral("Bob")),
        member(QStringLiteral("@carol:localhost"), std::nullopt),
    };
    QList<EmojiEntry> emoji{
        {QStringLiteral("🙂"), QStringLiteral("slightly smiling face")},
        {QStringLiteral("😄"), QStringLiteral("Smile")},
        {QStringLiteral("🔥"), QStringLiteral("fire")},
        // A Thai name has vowel and tone marks between its letters.
        {QStringLiteral("😀"), QStringLiteral("หน้ายิ้มยิงฟัน")},
    };
    SuggestionSources get() const {
        return {[this] { return packs; }, [this] { return members; }, &emoji};
    }
};

// Each suggestion as one short text: "command:me", "emote:office/smug", "emoji:🙂",
// "user:@bob:localhost".
QStringList brief(const QList<ComposerSuggestion> &list) {
    QStringList out;
    for (const ComposerSuggestion &s : list) {
        if (s.type == QLatin1String("command")) {
            out << QStringLiteral("command:") + s.name;
        } else if (s.type == QLatin1String("emote")) {
            out << QStringLiteral("emote:") + s.pack + QLatin1Char('/') + s.name;
        } else if (s.type == QLatin1String("emoji")) {
            out << QStringLiteral("emoji:") + s.emoji;
        } else {
            out << QStringLiteral("user:") + s.mxid;
        }
    }
    return out;
}

TEST(ComposerSuggestions, ListsWhatTheWordAtTheCaretAsksFor) {
    const Sources sources;
    struct Case {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"/", {"command:me", "command:plain"}},
        {"/e", {"command:me"}},
        {"/la", {"command:plain"}},
        {"/P", {"command:plain"}},
        {"/x", {}},
        {"/me ", {}},
        {"hi /me", {}},
        // Emotes of every pack in order, then emoji ordered by where the word sits in the name.
        {":sm",
         {"emote:office/small", "emote:office/smug", "emote:cats/smug", "emoji:🙂", "emoji:😄"}},
        {"ok :sm",
         {"emote:office/small", "emote:office/smug", "emote:cats/smug", "emoji:🙂", "emoji:😄"}},
        {"cats~sm", {}},
        {":cats~sm", {"emote:cats/smug", "emoji:🙂", "emoji:😄"}},
        {":nopack~sm", {"emoji:🙂", "emoji:😄"}},
        {"a:sm", {}},
        {":ยิ้ม", {"emoji:😀"}},
        {"ok :หน้ายิ้ม", {"emoji:😀"}},
        {"@", {"user:@alice:localhost", "user:@bob:localhost", "user:@carol:localhost"}},
        {"hey @BO", {"user:@bob:localhost"}},
        {"@car", {"user:@carol:localhost"}},
        {"mail@bo", {}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(
            brief(composerSuggestions(text, int(text.size()), int(text.size()), sources.get())),
            c.expected)
            << c.text;
    }
    EXPECT_TRUE(composerSuggestions(QStringLiteral("/e"), 0, 2, sources.get()).isEmpty())
        << "a selection spanning characters";
    EXPECT_TRUE(composerSuggestions(QStringLiteral("/e"), -1, -1, sources.get()).isEmpty());
}

TEST(ComposerSuggestions, SuggestionCarriesItsFields) {
    const Sources sources;
    testing::LanguageScope english(Language::english);
    const auto commands = composerSuggestions(QStringLiteral("/p"), 2, 2, sources.get());
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].usage, QStringLiteral("/plain <Messages>"));
    EXPECT_EQ(commands[0].hint, QStringLiteral("Send unformatted text"));

    const auto emotes = composerSuggestions(QStringLiteral(":party"), 6, 6, sources.get());
    ASSERT_FALSE(emotes.isEmpty());
    EXPECT_EQ(emotes[0].packDisplayName, QStringLiteral("Office"));
    EXPECT_EQ(emotes[0].mxc, QStringLiteral("mxc://localhost/party"));
    const auto cat = composerSuggestions(QStringLiteral(":cat"), 4, 4, sources.get());
    ASSERT_FALSE(cat.isEmpty());
    EXPECT_EQ(cat[0].packDisplayName, QStringLiteral("cats")) << "a pack without a name";

    const QString text = QStringLiteral("so @ca");
    const auto users = composerSuggestions(text, int(text.size()), int(text.size()), sources.get());
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].start, 3);
    EXPECT_EQ(users[0].displayName, QStringLiteral("carol")) << "the localpart without a name";
}

TEST(ComposerSuggestions, StopsAfterThirtyOneOfAKind) {
    Sources sources;
    sources.members.clear();
    for (int i = 0; i < 40; ++i) {
        sources.members.append(member(QStringLiteral("@user%1:localhost").arg(i), std::nullopt));
    }
    EXPECT_EQ(composerSuggestions(QStringLiteral("@"), 1, 1, sources.get()).size(), 31);
    // A member whose id is no Matrix id matches only by its name.
    sources.members = {member(QStringLiteral("not an id"), std::nullopt),
                       member(QStringLiteral("bad id"), QStringLiteral("Named"))};
    EXPECT_EQ(brief(composerSuggestions(QStringLiteral("@"), 1, 1, sources.get())),
              QStringList{"user:bad id"});
}

TEST(ComposerSuggestions, ChoosingRewritesTheWordAtTheCaret) {
    const Sources sources;
    ComposerSuggestion bob;
    bob.type = QStringLiteral("user");
    bob.mxid = QStringLiteral("@bob:localhost");
    bob.displayName = QStringLiteral("Bob");
    bob.start = 10;
    // "0123456789" then "@bo", the caret after it and more text behind.
    const QString text = QStringLiteral("Hello you @bo and more");
    EXPECT_EQ(textWithSuggestion(text, 13, bob),
              (SuggestionEdit{QStringLiteral("Hello you @Bob  and more"), 15}));

    ComposerSuggestion me;
    me.type = QStringLiteral("command");
    me.name = QStringLiteral("me");
    EXPECT_EQ(textWithSuggestion(QStringLiteral("/m"), 2, me),
              (SuggestionEdit{QStringLiteral("/me "), 4}));

    ComposerSuggestion smile;
    smile.type = QStringLiteral("emoji");
    smile.emoji = QStringLiteral("🙂");
    smile.currentWord = QStringLiteral(":sm");
    EXPECT_EQ(textWithSuggestion(QStringLiteral(":sm then :Sm"), 12, smile).text,
              QStringLiteral(":sm then 🙂 "))
        << "only the word at the caret";

    ComposerSuggestion smug;
    smug.type = QStringLiteral("emote");
    smug.pack = QStringLiteral("cats");
    smug.name = QStringLiteral("smug");
    EXPECT_EQ(textWithSuggestion(QStringLiteral("ok :sm"), 6, smug, sources.packs).text,
              QStringLiteral("ok :cats~smug: "))
        << "a shortcode of two packs is qualified";
    ComposerSuggestion cat = smug;
    cat.name = QStringLiteral("cat");
    EXPECT_EQ(textWithSuggestion(QStringLiteral(":ca"), 3, cat, sources.packs).text,
              QStringLiteral(":cat: "));
}

TEST(ComposerFormatting, WrapsAndPrefixesTheSelection) {
    struct Case {
        const char *text;
        int start;
        int end;
        ComposerFormat::Value format;
        const char *expected;
    };
    const Case cases[] = {
        {"make word bold", 5, 9, ComposerFormat::bold, "make **word** bold"},
        {"make word", 5, 9, ComposerFormat::italic, "make *word*"},
        {"make word", 5, 9, ComposerFormat::strikethrough, "make ~~word~~"},
        {"first\nsecond", 8, 10, ComposerFormat::checkList, "first\n- [ ] second"},
        {"one\n\n- [ ] two\nthree", 0, 20, ComposerFormat::checkList,
         "- [ ] one\n\n- [ ] two\n- [ ] three"},
        {"empty selection", 3, 3, ComposerFormat::bold, "empty selection"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatComposerText(QString::fromUtf8(c.text), c.start, c.end, c.format).text,
                  QString::fromUtf8(c.expected))
            << c.text;
    }
    EXPECT_EQ(formatComposerText(QStringLiteral("a b"), 2, 3, ComposerFormat::bold).end, 7);
}

TEST(ComposerFormatting, LinksNeedAnAddress) {
    testing::LanguageScope english(Language::english);
    EXPECT_EQ(linkAddressFor(QStringLiteral("example.com")).address,
              QStringLiteral("https://example.com"));
    EXPECT_EQ(linkAddressFor(QStringLiteral("http://example.com/a?b=c")).address,
              QStringLiteral("http://example.com/a?b=c"));
    EXPECT_EQ(linkAddressFor(QStringLiteral("")).error, QStringLiteral("Please fill out"));
    EXPECT_EQ(linkAddressFor(QStringLiteral("exa mple")).error, QStringLiteral("Invalid url"));
    struct Case {
        const char *input;
        const char *address;
        const char *error;
    };
    const Case cases[] = {
        {"httpbin.org", "https://httpbin.org", ""},
        {"http://a.b/c", "http://a.b/c", ""},
        {"HTTPS://a.b", "https://a.b", ""},
        {"user@example.com:8448", "https://user@example.com:8448", ""},
        {"a:x", "", "Invalid url"},
        {"   ", "", "Please fill out"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const LinkAddress link = linkAddressFor(QString::fromUtf8(c.input));
        EXPECT_EQ(link.address, QString::fromUtf8(c.address));
        EXPECT_EQ(link.error, QString::fromUtf8(c.error));
    }
    EXPECT_EQ(
        formatLink(QStringLiteral("see word here"), 4, 8, QStringLiteral("https://example.com"))
            .text,
        QStringLiteral("see [word](https://example.com) here"));
}

} // namespace
} // namespace zv
