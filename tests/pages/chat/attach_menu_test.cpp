#include "pages/chat/attach_menu.h"
#include "pages/chat/attach_menu_state.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "services/l10n.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

QStringList labels(const QList<AttachMenuEntry> &entries) {
    QStringList shown;
    for (const AttachMenuEntry &entry : entries) {
        shown.append(entry.label);
    }
    return shown;
}

TEST(AttachMenuTest, EntriesFollowWhatTheRoomAllows) {
    struct Case {
        bool thai;
        bool canReportCase;
        bool canSendPoll;
        QStringList expected;
    };
    const Case cases[] = {
        {false, false, false, {"Photo or video", "File", "Share location"}},
        {false, false, true, {"Photo or video", "File", "Share location", "Poll"}},
        {false, true, false, {"Report a case", "Photo or video", "File", "Share location"}},
        {false, true, true, {"Report a case", "Photo or video", "File", "Share location", "Poll"}},
        {true, true, true, {"แจ้งเคส", "รูปหรือวิดีโอ", "ไฟล์", "แชร์ตำแหน่ง", "โพล"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.join(", ").toStdString());
        const testing::LanguageScope language(c.thai ? Language::thai : Language::english);
        const QList<AttachMenuEntry> entries = attachMenuEntries(c.canReportCase, c.canSendPoll);
        EXPECT_EQ(labels(entries), c.expected);
        // Each row has its icon and its view key.
        for (const AttachMenuEntry &entry : entries) {
            EXPECT_FALSE(entry.icon.isEmpty());
            EXPECT_EQ(entry.key(),
                      QStringLiteral("composer_attach_") + attachActionName(entry.action));
        }
    }
}

// "Take a photo" follows "Photo or video" where the app offers a camera; the rear camera is
// the one taken.
TEST(AttachMenuTest, TheCameraEntryAndTheRearCamera) {
    const testing::LanguageScope language(Language::english);
    EXPECT_EQ(labels(attachMenuEntries(true, true, true)),
              (QStringList{"Report a case", "Photo or video", "Take a photo", "File",
                           "Share location", "Poll"}));
    EXPECT_EQ(attachMenuEntries(false, false, true).at(1).key(),
              QStringLiteral("composer_attach_camera"));
    {
        const testing::LanguageScope thai(Language::thai);
        EXPECT_EQ(attachMenuEntries(false, false, true).at(1).label, QStringLiteral("ถ่ายรูป"));
    }
    struct Case {
        const char *name;
        QList<int> positions;
        int expected;
    };
    for (const Case &c : {Case{"none", {}, -1}, Case{"front then back", {2, 1}, 1},
                          Case{"unknown only", {0, 0}, 0}, Case{"front only", {2}, 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rearCameraIndex(c.positions), c.expected);
    }
}

TEST(AttachMenuTest, MenuStaysInsideTheWindowAboveTheButton) {
    struct Case {
        QSizeF window;
        QRectF button;
        AttachMenuPlacement expected;
    };
    const Case cases[] = {
        {{800, 600}, {20, 540, 44, 44}, {20, 248, 532, 524}},
        // Narrower than 264: the full width less 16, from 8.
        {{200, 600}, {20, 540, 44, 44}, {8, 184, 532, 524}},
        // A button near the right edge pulls the menu back inside.
        {{800, 600}, {700, 540, 44, 44}, {544, 248, 532, 524}},
        // No room above the button: no height rather than a negative one.
        {{800, 600}, {20, 10, 44, 44}, {20, 248, 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.left());
        const AttachMenuPlacement placement = attachMenuPlacement(c.window, c.button);
        EXPECT_EQ(placement.x, c.expected.x);
        EXPECT_EQ(placement.width, c.expected.width);
        EXPECT_EQ(placement.bottom, c.expected.bottom);
        EXPECT_EQ(placement.maximumHeight, c.expected.maximumHeight);
    }
}

class ChatPageAttachTest : public ChatPageFixture {};

TEST_F(ChatPageAttachTest, OnlyOfferedEntriesRunAndOpeningHidesTheEmojiPanel) {
    const QString roomId = QStringLiteral("!attach:localhost");
    // Someone else created the room, so the user holds only the level the room gives.
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    homeserver.createRoom(bob, {sync.ownUserId()}, {}, roomId);
    ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
    // Polls need more than the user's power level.
    sync.joined(roomId)
        .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .state(QStringLiteral("m.room.power_levels"), QString(),
               QJsonObject{{"users", QJsonObject{{sync.ownUserId(), 0}}},
                           {"users_default", 0},
                           {"events_default", 0},
                           {"events", QJsonObject{{"org.matrix.msc3381.poll.start", 50}}}});
    sync.applyTo(*client);

    ChatPageEnvironment environment = pageEnvironment();
    environment.canReportCase = [](const Room &) { return true; };
    page = std::make_unique<ChatPageController>(environment, roomId);
    await(page->waitUntilLoaded());

    QList<AttachAction::Value> actions;
    for (const AttachMenuEntry &entry : page->attachEntries()) {
        actions.append(entry.action);
    }
    EXPECT_EQ(actions, (QList<AttachAction::Value>{AttachAction::reportCase, AttachAction::media,
                                                   AttachAction::file, AttachAction::location}));

    QList<AttachAction::Value> requested;
    QObject::connect(page.get(), &ChatPageController::attachActionRequested,
                     [&](AttachAction::Value action) { requested.append(action); });
    page->runAttachAction(AttachAction::poll);
    // A value no entry has, as a view could pass.
    page->runAttachAction(AttachAction::Value(42));
    page->runAttachAction(AttachAction::file);
    // Without the app's camera offer there is no camera entry, and it runs nothing.
    page->runAttachAction(AttachAction::camera);
    EXPECT_EQ(requested, QList<AttachAction::Value>{AttachAction::file});
    // "Share location" asks for its dialog.
    int locationDialogs = 0;
    QObject::connect(page.get(), &ChatPageController::sendLocationRequested,
                     [&] { ++locationDialogs; });
    page->runAttachAction(AttachAction::location);
    EXPECT_EQ(locationDialogs, 1);

    // Shared sheets: a view is a dialog when wide, else a bottom sheet over the keyboard;
    // an action list is a bottom sheet.
    const SheetPlacement wide = page->sheetGeometry(900, 1000, 0, false);
    EXPECT_TRUE(wide.dialog);
    EXPECT_EQ(wide.maximum, QSizeF(480, 720));
    const SheetPlacement narrow = page->sheetGeometry(800, 1000, 300, false);
    EXPECT_FALSE(narrow.dialog);
    EXPECT_EQ(narrow.maximum.height(), 900);
    EXPECT_EQ(page->sheetGeometry(800, 500, 0, true).maximum.height(), 468);

    page->toggleEmojiPanel();
    ASSERT_TRUE(page->emojiPanelShown());
    page->openAttachMenu();
    EXPECT_FALSE(page->emojiPanelShown());
    EXPECT_TRUE(page->attachMenu().shown());
    page->runAttachAction(AttachAction::file);
    EXPECT_FALSE(page->attachMenu().shown()) << "a chosen entry closes the menu";
    page->toggleAttachMenu();
    EXPECT_TRUE(page->attachMenu().shown());
    page->toggleAttachMenu();
    EXPECT_FALSE(page->attachMenu().shown());
    page->openAttachMenu();
    page->close();
    EXPECT_FALSE(page->attachMenu().shown()) << "the closed page's menu";
    EXPECT_TRUE(page->attachMenu().disposed());
    EXPECT_TRUE(page->composerBar().disposed());
}

TEST(AttachMenuStateTest, DisposeHidesTheMenuThenReleasesTheFocusOnce) {
    struct Case {
        const char *name;
        bool shown;
        QStringList released;
    };
    const Case cases[] = {
        {"shown", true, {"shown false", "focus released"}},
        {"hidden", false, {"focus released"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttachMenuState menu;
        menu.init();
        if (c.shown) {
            menu.open();
        }
        QStringList log;
        QObject::connect(&menu, &AttachMenuState::shownChanged, [&] {
            log.append(menu.shown() ? QStringLiteral("shown true") : QStringLiteral("shown false"));
        });
        QObject::connect(&menu, &AttachMenuState::focusReleased,
                         [&] { log.append(QStringLiteral("focus released")); });
        menu.dispose();
        EXPECT_EQ(log, c.released);
        menu.dispose();
        menu.open();
        EXPECT_EQ(log, c.released) << "a second dispose, or an open after it";
        EXPECT_FALSE(menu.shown());
    }
}

} // namespace
} // namespace zv::testing
