#include "api/matrix_names.h"
#include "pages/admin/admin_console_model.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::roomEventJson;

class ProtectedUserIdsTest : public testing::SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents = {eventType::companyRoles,
                                        QStringLiteral("com.zavivari.managed_room")};
        return options;
    }

    // A joined room with the state events given, as sync brings it.
    void joined(const QString &roomId, QJsonArray state) {
        const QString me = ownUserId();
        state.prepend(roomEventJson(QStringLiteral("m.room.member"), QStringLiteral("$m") + roomId,
                                    me, 1, testing::memberContent(QStringLiteral("join")), me));
        applyJoined(roomId, QJsonObject{{QStringLiteral("state"), testing::eventList(state)}});
    }

    static QJsonObject state(const QString &type, const QString &id, const QString &sender,
                             const QJsonObject &content, const QString &stateKey = QString()) {
        return roomEventJson(type, id, sender, 1, content, stateKey);
    }

    static QJsonObject alias(const QString &roomId, const QString &alias) {
        return state(QStringLiteral("m.room.canonical_alias"), QStringLiteral("$a") + roomId,
                     QStringLiteral("@admin:localhost"),
                     QJsonObject{{QStringLiteral("alias"), alias}});
    }

    static QJsonObject roles(const QString &id, const QString &sender) {
        return state(eventType::companyRoles, id, sender,
                     QJsonObject{{QStringLiteral("developer"), QJsonArray()}});
    }
};

TEST_F(ProtectedUserIdsTest, ManagedRoomOwnersAndWhoeverSetTheRolesInTheAnnouncements) {
    const QString managed = QStringLiteral("com.zavivari.managed_room");
    joined(QStringLiteral("!managed:localhost"),
           {state(managed, QStringLiteral("$1"), QStringLiteral("@bot:localhost"),
                  QJsonObject{{QStringLiteral("owner"), QStringLiteral("@somchai:localhost")}})});
    // An owner that is not a text, or a managed state under another key, protects nobody.
    joined(QStringLiteral("!numeric:localhost"),
           {state(managed, QStringLiteral("$2"), QStringLiteral("@bot:localhost"),
                  QJsonObject{{QStringLiteral("owner"), 7}})});
    joined(QStringLiteral("!keyed:localhost"),
           {state(managed, QStringLiteral("$3"), QStringLiteral("@bot:localhost"),
                  QJsonObject{{QStringLiteral("owner"), QStringLiteral("@keyed:localhost")}},
                  QStringLiteral("other"))});
    joined(QStringLiteral("!news:localhost"),
           {alias(QStringLiteral("!news:localhost"), QStringLiteral("#announcements:localhost")),
            roles(QStringLiteral("$4"), QStringLiteral("@founder:localhost"))});
    // The roles set in any other room protect nobody.
    joined(QStringLiteral("!elsewhere:localhost"),
           {alias(QStringLiteral("!elsewhere:localhost"), QStringLiteral("#general:localhost")),
            roles(QStringLiteral("$5"), QStringLiteral("@someone:localhost"))});

    EXPECT_EQ(protectedUserIds(*client), (QSet<QString>{QStringLiteral("@somchai:localhost"),
                                                        QStringLiteral("@founder:localhost")}));
}

TEST(ProtectedUserIds, AProtectedUserIsNeverOfferedForDeactivationEvenByTheOwner) {
    Employee founder;
    founder.userId = QStringLiteral("@founder:localhost");
    founder.admin = true;
    const QSet<QString> protectedIds{founder.userId};
    EXPECT_FALSE(
        canDeactivateEmployee(founder, QStringLiteral("@owner:localhost"), protectedIds, true));
    EXPECT_TRUE(canDeactivateEmployee(founder, QStringLiteral("@owner:localhost"), {}, true));
}

} // namespace
} // namespace zv
