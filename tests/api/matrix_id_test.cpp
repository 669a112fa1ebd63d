#include "api/matrix_id.h"

#include <gtest/gtest.h>
#include <optional>

namespace zv {
namespace {

TEST(MatrixIdTest, Validity) {
    const QString server = QStringLiteral(":server");
    struct Case {
        const char *name;
        QString id;
        bool valid;
    };
    const Case cases[] = {
        {"user", "@alice:server", true},
        {"user with port", "@alice:server:8448", true},
        {"alias", "#room:server", true},
        {"group", "+group:server", true},
        {"empty localpart", "@:server", true},
        {"no server", "@user", false},
        {"empty server", "@user:", false},
        {"opaque room", "!opaque", true},
        {"opaque event", "$opaque", true},
        {"alias without server", "#room", false},
        {"group without server", "+group:", false},
        {"no sigil", "alice:server", false},
        {"unknown sigil", "%alice:server", false},
        {"empty", "", false},
        {"255 characters", "@" + QString(254 - server.size(), u'a') + server, true},
        {"256 characters", "@" + QString(255 - server.size(), u'a') + server, false},
        {"256 opaque", "!" + QString(255, u'a'), false},
        {"words after a user id", "@u:s more", false},
        {"blank in the localpart", "@a b:s", false},
        {"leading blank", " @u:s", false},
        {"trailing blank", "@u:s ", false},
        {"tab in an opaque room id", "!abc\tdef", false},
        {"line break in an event id", "$abc\ndef", false},
        {"no-break space", "@u:s\u00a0x", false},
        {"control character", "@u:s\u0001", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidMatrixId(c.id), c.valid) << c.id.size();
    }
}

TEST(MatrixIdTest, SplitLocalpartAndServer) {
    struct Case {
        const char *name;
        QString id;
        QStringList split;
        std::optional<QString> localpart;
        std::optional<QString> server;
    };
    const Case cases[] = {
        {"user", "@alice:server", {"alice", "server"}, "alice", "server"},
        {"port stays with server",
         "@user:server:8448",
         {"user", "server:8448"},
         "user",
         "server:8448"},
        {"empty localpart", "@:server", {"", "server"}, "", "server"},
        {"opaque room", "!opaque", {"opaque"}, "opaque", "opaque"},
        {"room with server", "!abc:server", {"abc", "server"}, "abc", "server"},
        {"no sigil", "alice", {"lice"}, std::nullopt, std::nullopt},
        {"no server", "@user", {"user"}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitMatrixId(c.id), c.split);
        EXPECT_EQ(matrixIdLocalpart(c.id), c.localpart);
        EXPECT_EQ(matrixIdServer(c.id), c.server);
    }
}

TEST(MatrixIdTest, IdentifiersOfLinks) {
    struct Case {
        const char *name;
        QString link;
        QStringList identifiers;
        QString query;
        std::optional<QString> primary;
    };
    const Case cases[] = {
        {"matrix user", "matrix:u/alice:server", {"@alice:server"}, "", "@alice:server"},
        {"matrix room and event",
         "matrix:roomid/abc:server/e/def",
         {"!abc:server", "$def"},
         "",
         "!abc:server"},
        {"matrix alias with query",
         "matrix:r/room:server?via=other&action=join",
         {"#room:server"},
         "via=other&action=join",
         "#room:server"},
        {"matrix upper case types, values keep case",
         "MATRIX:U/Alice:Server",
         {"@Alice:Server"},
         "",
         "@Alice:Server"},
        {"matrix encoded value",
         "matrix:u/al%2Fice:server",
         {"@al/ice:server"},
         "",
         "@al/ice:server"},
        {"matrix unknown type", "matrix:x/y", {}, "", std::nullopt},
        {"matrix stops at unknown type",
         "matrix:u/alice:server/x/y/e/def",
         {"@alice:server"},
         "",
         "@alice:server"},
        {"matrix incomplete pair", "matrix:u", {}, "", std::nullopt},
        {"permalink user",
         "https://matrix.to/#/@alice:server",
         {"@alice:server"},
         "",
         "@alice:server"},
        {"permalink alias and event",
         "https://matrix.to/#/#room:server/$event",
         {"#room:server", "$event"},
         "",
         "#room:server"},
        {"permalink room with via",
         "https://matrix.to/#/!abc:server/$event?via=server&via=other",
         {"!abc:server", "$event"},
         "via=server&via=other",
         "!abc:server"},
        {"permalink localpart with slash and question mark",
         "https://matrix.to/#/@a/b?c:server",
         {"@a/b?c:server"},
         "",
         "@a/b?c:server"},
        {"permalink encoded user",
         "https://matrix.to/#/%40alice%3Aserver",
         {"@alice:server"},
         "",
         "@alice:server"},
        {"permalink second segment invalid",
         "https://matrix.to/#/#room:server/event",
         {"#room:server", "event"},
         "",
         std::nullopt},
        {"permalink empty", "https://matrix.to/#/", {}, "", std::nullopt},
        {"bare user", "@alice:server", {"@alice:server"}, "", "@alice:server"},
        {"bare alias, event and via",
         "#alias:server/$event?via=x",
         {"#alias:server", "$event"},
         "via=x",
         "#alias:server"},
        {"bare localpart with slash", "@a/b:server", {"@a/b:server"}, "", "@a/b:server"},
        {"bare second segment invalid",
         "@alice:server/bob",
         {"@alice:server", "bob"},
         "",
         std::nullopt},
        {"bare word", "hello", {"hello"}, "", std::nullopt},
        {"web link",
         "https://example.com/@alice:server",
         {"https:", "", "example.com", "@alice:server"},
         "",
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto uri = parseIdentifierUri(c.link, "matrix.to");
        ASSERT_TRUE(uri.has_value());
        EXPECT_EQ(uri->pathSegments, c.identifiers);
        EXPECT_EQ(uri->query.toString(QUrl::FullyEncoded), c.query);
        const auto target = parseMatrixLink(c.link, "matrix.to");
        EXPECT_EQ(target ? std::optional(target->primaryIdentifier) : std::nullopt, c.primary);
    }
}

TEST(MatrixIdTest, UnparsableMatrixUriHasNoIdentifiers) {
    EXPECT_FALSE(parseIdentifierUri("matrix:u/al ice:server").has_value());
    EXPECT_FALSE(parseMatrixLink("matrix:u/al ice:server").has_value());
}

TEST(MatrixIdTest, PermalinkHostIsChosenByCaller) {
    const QString link = QStringLiteral("https://links.example/#/#room:server/$event");
    EXPECT_EQ(parseMatrixLink(link, "links.example"), MatrixLinkTarget{"#room:server"});
    // Another service's permalink is read as a bare path, which is no identifier.
    EXPECT_FALSE(parseMatrixLink(link).has_value());
    EXPECT_FALSE(parseMatrixLink("https://matrix.to/#/@alice:server", "links.example"));
    // By default the company's own permalinks are the ones recognised.
    EXPECT_EQ(parseMatrixLink(matrixPermalinkPrefix() + "@alice:server"),
              MatrixLinkTarget{"@alice:server"});
}

} // namespace
} // namespace zv
