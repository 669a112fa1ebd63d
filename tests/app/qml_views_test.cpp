/*
 * Builds the app's QML views one after another in a single QQmlEngine and fails on a QML or
 * JavaScript warning raised on the way. Messages reach one string list by two routes, the Qt
 * message handler and the engine's warnings signal, and that list must be empty at the end. Along
 * the way the test collects the file name of each view it built or that a built view contains.
 * Last, it compares those names with the .qml files on disk, so the list of views and the source
 * tree have to stay in step. The start-up of the chat app must come early, because later views
 * take its controller.
 */
#include "app/avatar.h"
#include "app/call_overlay_state.h"
#include "app/chat_app.h"
#include "app/locked_history_banner.h"
#include "app/mac_app_settings.h"
#include "app/qml_root_view_host.h"
#include "app/sign_in_target.h"
#include "app/theme.h"
#include "app/update_prompts.h"
#include "media/test_images.h"
#include "pages/admin/employee_row.h"
#include "pages/chat/case_attachments.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/send_file_dialog.h"
#include "pages/chat/timeline_item_flags.h"
#include "pages/chat_details/chat_info_tabs_controller.h"
#include "pages/chat_details/group_details_controller.h"
#include "pages/image_editor/image_editor_controller.h"
#include "pages/post_sign_in/post_sign_in_landing_controller.h"
#include "pages/sign_in/sign_in_page_controller.h"
#include "pages/text_avatar/text_avatar_editor.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <climits>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// A sign-in page that is only looked at.
class NoSignInTarget : public SignInTarget {
public:
    // The co_return after the throw is never reached, but it makes the function a coroutine. The
    // exception is therefore kept in the returned task and comes out where the task is awaited.
    // Without it this would be a plain function that throws straight out of the call.
    QCoro::Task<std::shared_ptr<Client>> loginClient() override {
        throw Exception(QStringLiteral("No sign-in in this test"));
        co_return std::shared_ptr<Client>();
    }
    // Hands the same client back without storing it, which is enough to satisfy the interface.
    QCoro::Task<std::shared_ptr<Client>> addClient(std::shared_ptr<Client> client) override {
        co_return client;
    }
    void goToRoute(const QString &) override {}
};

// Everything QML and the JavaScript engine report while a view is built.
QStringList *capturedMessages = nullptr;

// Runs for each Qt message while it is installed, in place of the previous handler, so messages it
// doesn't keep are dropped rather than printed. A null list pointer is allowed and means nothing
// is recorded.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    // Qt may pass a null category, and fromLatin1 on the empty literal keeps the prefix checks
    // below simple.
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    // A message counts as QML's by its category or by its text. For example, a warning in the
    // category "default" whose text names "HomeShell.qml" is kept through the third test, while a
    // "default" warning that names no .qml file is ignored.
    const bool fromQml = category.startsWith(QLatin1String("qml")) ||
                         category.startsWith(QLatin1String("js")) ||
                         text.contains(QLatin1String(".qml"));
    // Debug and info output, such as console.log in a view, is let through without failing the
    // test. Warnings and the graver types are recorded.
    if (capturedMessages && type != QtDebugMsg && type != QtInfoMsg && fromQml) {
        capturedMessages->append(text);
    }
}

// Every view the app shows builds without a single QML warning or error, so
// a broken view cannot land unnoticed.
TEST(QmlViewsTest, EveryViewBuildsWithoutQmlWarnings) {
    // Declared before the engine, and so destroyed after it: the message handler and the warnings
    // lambda both write into this local list, and the lambda stays connected until the engine is
    // gone.
    QStringList messages;
    capturedMessages = &messages;
    // The returned handler is kept so that it can be put back before the results are checked.
    // Installing it ahead of the engine also catches what is reported while the engine and the
    // host are set up.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    QTemporaryDir dir;
    // The settings live in a temporary directory, so the test neither reads nor changes the user's
    // own file. The store is declared before the engine and the host, so the raw pointer given to
    // showChatApp below stays valid for as long as the host exists.
    auto store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    QQmlEngine engine;
    // Errors the engine reports through its signal are gathered too, whatever the message
    // handler's filter makes of them. One warning may arrive by both routes and be listed twice,
    // which does no harm because the check is only whether the list is empty.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            messages.append(error.toString());
        }
    });
    // Declared after the engine it uses, so it is destroyed first.
    QmlRootViewHost host(engine);
    // Bare file names of the views covered so far, in build order and with repeats. The comparison
    // at the end sorts it and removes the repeats, so a block may add a name that another block
    // has added already.
    QStringList shown;
    host.showStartupErrorApp({QStringLiteral("boom"), {}, false, {}});
    // The name is taken from the host's own URL constant, so renaming the start-up view needs no
    // change here.
    shown.append(QmlRootViewHost::startupErrorAppUrl.fileName());
    // A locked store retries when the app comes to the front.
    const auto noRetry = []() -> QCoro::Task<void> { co_return; };
    // The same view in its second form, with the locked flag set and a retry callback. Its name is
    // already in the list.
    host.showStartupErrorApp({QStringLiteral("locked"), {}, true, noRetry});
    // Has to run before the blocks below. They pass host.controller() to views as their app, and
    // some cast it to ChatApp to reach its avatar helper, which needs the chat app's controller
    // and not that of the error view.
    host.showChatApp(std::make_shared<ClientList>(), {}, store.get());
    shown.append(QmlRootViewHost::chatAppUrl.fileName());
    // The go-to-chat switcher is part of the window.
    shown.append(QStringLiteral("QuickChatSwitcher.qml"));

    // The sign-in page, in each of its first steps.
    {
        // Order matters in this block: target, then controller, then view. Locals are destroyed in
        // reverse, so the view goes first and its bindings never see a dead controller, and the
        // controller goes before the target it was given by raw pointer. The other blocks keep the
        // same order for what they lend to their views.
        NoSignInTarget target;
        SignInEnvironment environment;
        environment.target = &target;
        environment.clock = std::make_shared<testing::FakeClock>();
        SignInPageController controller(environment);
        // The language belongs to a shared instance and isn't set back in this test, so it holds
        // for the blocks that follow. The contacts page checks further down compare English texts
        // such as "New group" and depend on it.
        L10n::instance().setLanguage(Language::english);
        const QUrl url(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/SignInPage.qml"));
        // A qrc URL is loaded synchronously, so the component is either ready or in error when the
        // constructor returns and the test needn't wait for its status to change.
        QQmlComponent component(&engine, url);
        // Initial properties are in place before the bindings are first evaluated. Setting the
        // controller after creation instead would let bindings run once against null and could
        // raise the very warnings the test looks for. The caller owns the created object, hence
        // the unique_ptr.
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(&controller)}}));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        for (const auto method :
             {SignInPageController::Method::phone, SignInPageController::Method::qr,
              SignInPageController::Method::id}) {
            // The page stays alive while its controller changes method, so the parts shown for
            // each step are built by bindings reacting to the change, as they are in the app.
            controller.selectMethod(method);
            // Delivers queued work while the view still exists. Without it, anything a view posts
            // for later would be lost with the view, and its warnings would go unseen. The same
            // call follows each build below for the same reason.
            QCoreApplication::processEvents();
        }
        // Only the page is created by URL here. The second name is written by hand for a file the
        // page uses, so when a component is taken out of a page or renamed, lists like this one
        // must follow.
        shown.append({url.fileName(), QStringLiteral("SignInButton.qml")});
    }
    // The landing page after a sign-in, with nobody signed in.
    {
        PostSignInLandingController controller(PostSignInLandingEnvironment{});
        const QUrl url(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/PostSignInLandingPage.qml"));
        QQmlComponent component(&engine, url);
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(&controller)}}));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        QCoreApplication::processEvents();
        shown.append(url.fileName());
    }
    // The home shell (with the empty chat pane, the avatar and the account menu) in both
    // layouts.
    {
        const QUrl url(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/HomeShell.qml"));
        QQmlComponent component(&engine, url);
        // One compiled component makes both views. Each is destroyed at the end of its turn, so
        // the 600 wide shell starts fresh and isn't the 1100 wide one resized.
        for (const qreal width : {1100.0, 600.0}) {
            std::unique_ptr<QObject> view(component.createWithInitialProperties(
                {{QStringLiteral("app"), QVariant::fromValue(host.controller())},
                 {QStringLiteral("width"), width},
                 {QStringLiteral("height"), 700.0}}));
            EXPECT_TRUE(view) << component.errorString().toStdString();
            QCoreApplication::processEvents();
        }
        shown.append({url.fileName(), QStringLiteral("EmptyChatPane.qml"),
                      QStringLiteral("Avatar.qml"), QStringLiteral("ChatListPage.qml"),
                      QStringLiteral("ChatListRowView.qml"), QStringLiteral("AccountMenu.qml")});
        // The chat rows' and folder chips' menus and the folder question the chat list page
        // holds.
        shown.append({QStringLiteral("ChatRowMenu.qml"), QStringLiteral("ChatFolderNameDialog.qml"),
                      QStringLiteral("FolderChipMenu.qml")});
    }
    // The chat page over a page controller, and the page of a room the account lacks.
    {
        // Lives to the end of this long block, because several entries of the pieces table below
        // lend it to their views as well.
        ChatPageController controller(ChatPageEnvironment{}, QStringLiteral("!none:localhost"));
        const QUrl url(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/ChatPage.qml"));
        QQmlComponent component(&engine, url);
        // The elements of the braced list must share one type for the loop to compile, which is
        // why both are cast to QObject *. The first turn gives the page a controller and the
        // second a null one, so the page's bindings must cope with null.
        for (QObject *pageController : {static_cast<QObject *>(&controller), (QObject *)nullptr}) {
            std::unique_ptr<QObject> view(component.createWithInitialProperties(
                {{QStringLiteral("app"), QVariant::fromValue(host.controller())},
                 {QStringLiteral("controller"), QVariant::fromValue(pageController)},
                 {QStringLiteral("width"), 900.0},
                 {QStringLiteral("height"), 700.0}}));
            EXPECT_TRUE(view) << component.errorString().toStdString();
            QCoreApplication::processEvents();
        }
        shown.append({url.fileName(), QStringLiteral("ChatTimelineView.qml"),
                      QStringLiteral("ChatWallpaperBackground.qml"),
                      QStringLiteral("FrostedPanel.qml"), QStringLiteral("RoundedClip.qml"),
                      QStringLiteral("ChatComposerBar.qml"), QStringLiteral("ViewSlots.qml")});
        // The app bar's pieces, the pinned bar and the sheets the page holds.
        shown.append(
            {QStringLiteral("ChatSelectionActions.qml"), QStringLiteral("ChatMenuButton.qml"),
             QStringLiteral("PinnedEventsBar.qml"), QStringLiteral("PinnedEventsList.qml"),
             QStringLiteral("PinnedThumbnail.qml"), QStringLiteral("ChatChoiceSheet.qml"),
             QStringLiteral("MuteDurationSheet.qml"), QStringLiteral("MessageInfoPage.qml"),
             QStringLiteral("ChatSearchBar.qml"), QStringLiteral("ChatSearchCompactBar.qml"),
             QStringLiteral("ChatSelectionBar.qml"), QStringLiteral("ChatSearchPeopleSheet.qml"),
             QStringLiteral("ChatHeaderBar.qml"), QStringLiteral("ChatHeaderBackButton.qml"),
             QStringLiteral("NarrowLayoutGlass.qml")});
        // The media pieces the page holds: the viewer (with the page item of its gallery), the
        // now-playing banner and the voice recorder's bar.
        shown.append({QStringLiteral("MediaViewer.qml"), QStringLiteral("MediaViewerPageItem.qml"),
                      QStringLiteral("NowPlayingBanner.qml"),
                      QStringLiteral("VoiceRecorderBar.qml")});
        // The pieces of a timeline row, which an empty timeline does not build.
        TimelineItemFlags flags;
        // Switches on the rights and menu entries that default flags might leave out, so that the
        // row wrapper and the action menu are built with those parts present. Both get their own
        // copy of the flags through a QVariant.
        flags.canEdit = flags.canPin = flags.canSend = flags.sent = true;
        flags.menuReply = flags.menuCopy = flags.menuSave = flags.menuRetry = true;
        // One view to build: its path below the qml folder without the .qml ending, and the
        // properties it starts with. A file may appear several times with different properties,
        // and each entry is built as a separate form.
        struct Piece {
            const char *file;
            QVariantMap properties;
        };
        // This controller and the other objects down to the table are lent to views as raw
        // pointers held in variants. They are declared ahead of the table and stay alive through
        // the whole loop over it.
        SendFileDialogController sendFiles(
            SendFileDialogEnvironment{},
            {PickedFile::fromBytes("x", QStringLiteral("a.png"), QStringLiteral("image/png")),
             PickedFile::fromBytes("y", QStringLiteral("b.pdf"),
                                   QStringLiteral("application/pdf"))});
        // The macOS section as macOS shows it, without a runner to ask.
        MacAppSettings macSettings(nullptr, true);
        ImageEditorController imageEditor(testing::encodedImage(testing::gradientImage(30, 20)));
        TextAvatarEditorState textAvatar(QStringLiteral("AB"));
        QQuickItem field;
        ChatInfoTabsController infoTabs(QStringLiteral("!group:localhost"), QString());
        GroupDetailsController roomInfo(nullptr, nullptr);
        // Unlike the controllers around it, this row is passed by value: QVariant::fromValue
        // copies it when the table is filled, so a field set after that point would not reach the
        // view.
        EmployeeRow adminRow;
        adminRow.userId = QStringLiteral("@somchai:localhost");
        adminRow.displayName = QStringLiteral("Somchai");
        adminRow.initial = QStringLiteral("S");
        adminRow.loginId = QStringLiteral("somchai");
        adminRow.phone = QStringLiteral("0812345678");
        adminRow.chips = QStringList{QStringLiteral("Admin"), QStringLiteral("Developer")};
        adminRow.lastLine = QStringLiteral("Deactivated");
        adminRow.deactivated = true;
        CallOverlayState callOverlay{CallOverlayState::Environment{}};
        // The table is filled completely before the first view is built, so the avatar casts in it
        // run at this point. Times in milliseconds are written as doubles because they don't fit a
        // 32-bit int, and the chosen day lies inside its range: 1,690,000,000,000 <
        // 1,695,000,000,000 < 1,700,000,000,000. To cover a new view, add an entry here with the
        // properties it can't do without.
        const Piece pieces[] = {
            {"pages/ChatEventWrapper",
             {{"controller", QVariant::fromValue<QObject *>(&controller)},
              {"eventId", "$event"},
              {"flags", QVariant::fromValue(flags)}}},
            {"pages/ChatConfirmDialog",
             {{"title", "Delete message?"}, {"choiceLabel", "Delete for all members"}}},
            {"pages/ChatMessageActionMenu", {{"flags", QVariant::fromValue(flags)}}},
            {"pages/ForwardChooserSheet", {}},
            {"pages/SeenBySheet",
             {{"readers", QVariantList{QVariantMap{
                              {"userId", "@bob:localhost"}, {"name", "Bob"}, {"time", "10:00"}}}}}},
            {"pages/ReactionPickerSheet", {}},
            {"pages/ComposerEmojiPanel",
             {{"controller", QVariant::fromValue<QObject *>(&controller)}}},
            {"components/EmojiPickerView", {}},
            {"components/ImagePackPickerView", {}},
            {"components/PlainToolTip", {{"text", "<b>Team</b>"}}},
            {"pages/OtpCodeBoxes", {{"code", "12"}, {"hasError", true}}},
            {"pages/ChatSwipeEntry",
             {{"modelData", QVariantMap{{"action", "mute"},
                                        {"icon", "notifications_off"},
                                        {"label", "Mute chat"},
                                        {"tone", "muted"}}}}},
            {"pages/SendFileDialog", {{"files", QVariant::fromValue<QObject *>(&sendFiles)}}},
            {"pages/PollCreationSheet", {}},
            {"pages/ReportCaseSheet", {}},
            {"pages/SendLocationDialog", {}},
            {"pages/LocationViewPage", {}},
            {"pages/VerifyDevicePage", {}},
            {"pages/CallPage", {}},
            {"pages/ImageEditorPage", {{"editor", QVariant::fromValue<QObject *>(&imageEditor)}}},
            {"pages/TextAvatarEditor", {{"editor", QVariant::fromValue<QObject *>(&textAvatar)}}},
            {"pages/CameraCaptureDialog",
             {{"controller", QVariant::fromValue<QObject *>(&controller)}}},
            {"pages/JumpToDateDialog",
             {{"firstDayMs", 1'690'000'000'000.0},
              {"lastDayMs", 1'700'000'000'000.0},
              {"selectedDayMs", 1'695'000'000'000.0}}},
            // The shared components the pages are built from.
            {"components/AppDialog", {{"title", "Title"}}},
            {"components/AppIcon", {{"name", "search_outlined"}}},
            {"components/AppSwitch", {{"text", "Show answers"}, {"checked", true}}},
            {"components/FilledFieldBackground",
             {{"field", QVariant::fromValue<QObject *>(&field)}}},
            {"components/AppSheet", {}},
            {"components/LazyPopup", {}},
            {"components/ActiveCallPill", {{"participants", 2}, {"video", true}}},
            {"components/DeveloperBadge", {{"userId", "@bob:localhost"}}},
            {"components/EmojiGrid", {}},
            {"components/FolderUnreadBadge", {{"count", 3}, {"quiet", true}}},
            {"components/OnlineDot",
             {{"helper", QVariant::fromValue<QObject *>(
                             qobject_cast<ChatApp *>(host.controller())->avatar())},
              {"userId", "@bob:localhost"}}},
            {"components/TypingDots", {{"running", true}}},
            {"components/ActionRow", {{"iconName", "person_add"}, {"label", "Add contact"}}},
            {"components/CaseAttachmentTile",
             {{"attachment", QVariant::fromValue(caseAttachmentOf(
                                 QStringLiteral("1"),
                                 PickedFile::fromPath(QStringLiteral("/home/a/photo.mov"))))}}},
            {"components/AnimatedItemTransition", {{"shown", false}}},
            {"components/IconMessageView", {{"iconName", "person_off"}, {"message", "No one"}}},
            {"components/ChatSearchField", {{"hint", "Search"}, {"loading", true}}},
            {"components/HeaderIconButton", {{"iconName", "close"}, {"tip", "Close"}}},
            {"components/HeaderLabelButton", {{"iconName", "close"}, {"text", "Cancel"}}},
            {"components/PictureViewer", {{"source", ""}}},
            {"components/ViewerVideoPage",
             {{"display", QVariant::fromValue<QObject *>(controller.messageDisplay())},
              {"eventId", "$video"}}},
            {"components/ProgressBox", {}},
            // Without a verification: its waiting view.
            {"components/VerificationView", {}},
            {"components/VerifyDeviceView", {}},
            // Without an account: nothing to load.
            {"components/KeyRestoreBanner", {}},
            {"components/PulsingHalo", {{"spread", 10}}},
            {"components/SheetHeader", {{"title", "Title"}, {"showBackButton", true}}},
            {"components/ShimmerSweep", {}},
            {"components/ShimmerShape", {{"sweep", QVariant::fromValue<QObject *>(nullptr)}}},
            {"components/UnreadCountBadge", {{"count", 1200}}},
            {"components/ChatUnreadBadge", {{"count", 3}, {"muted", true}}},
            {"components/ChatUnreadBadge", {{"count", 3}, {"selected", true}}},
            {"components/RetryButton", {}},
            {"components/MacAppSettingsSection",
             {{"settings", QVariant::fromValue<QObject *>(&macSettings)}}},
            // Without an account: the page without its state.
            {"pages/SignInRequestsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            // Without an account the administration pages say who may use them.
            {"pages/AdminHomePage", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/AdminEmployeesPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", false}}},
            {"pages/AdminReportsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/AdminRolesPage", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/AdminEmployeePage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())},
              {"userId", "@bob:localhost"}}},
            {"pages/AdminNewEmployeeDialog",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"byPhone", false}}},
            {"components/AdminCountBadge", {{"count", 5}}},
            {"components/AdminErrorPanel", {}},
            {"components/AdminGateStates", {}},
            {"components/AdminPageFrame", {{"title", "Employees"}}},
            {"components/InitialAvatar", {{"initial", "S"}}},
            {"components/LabelChip", {{"text", "Owner"}}},
            {"components/RoleDescriptionList", {{"text", "One\nTwo\nThree"}}},
            {"components/RoleOptionRow", {{"description", "One\nTwo"}, {"expanded", true}}},
            {"components/RoleTeamPicker", {{"value", 2}, {"changeable", false}}},
            {"components/RoleDetailsToggle", {{"value", true}}},
            {"components/AdminIssuedCodeView",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"components/EmployeeTile", {{"employee", QVariant::fromValue(adminRow)}}},
            {"pages/SettingsHomePage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/GeneralSettingsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/NotificationSettingsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", false}}},
            {"pages/BlockedUsersPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/GroupDetailsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())},
              {"roomId", "!group:localhost"}}},
            {"pages/GroupSettingsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())},
              {"roomId", "!group:localhost"}}},
            {"pages/AddMembersPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())},
              {"roomId", "!group:localhost"}}},
            {"pages/UserProfilePage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())},
              {"userId", "@bob:localhost"}}},
            {"pages/GroupMemberChooser",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/RoomInfoHeader",
             {{"app", QVariant::fromValue<QObject *>(host.controller())},
              {"controller", QVariant::fromValue<QObject *>(&roomInfo)},
              {"roomId", "!group:localhost"}}},
            {"components/InfoActionButton", {{"iconName", "search"}, {"text", "Search"}}},
            {"pages/ChatInfoTabsBar",
             {{"app", QVariant::fromValue<QObject *>(host.controller())},
              {"controller", QVariant::fromValue<QObject *>(&infoTabs)}}},
            {"pages/PrivacySecurityPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/DevicesPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", false}}},
            {"pages/EditProfilePage", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/TelegramAccountsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", false}}},
            {"pages/TelegramLoginDialog", {}},
            {"pages/TelegramLinkSheet", {}},
            {"pages/TelegramLinkView", {}},
            {"components/TelegramStatusChip",
             {{"text", "Connected"}, {"dot", true}, {"role", "success"}}},
            {"pages/LinkedSystemsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", false}}},
            {"pages/AppLockScreen", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            // The call overlay without a call, the call page and the incoming-call sheet.
            {"CallOverlay", {{"state", QVariant::fromValue<QObject *>(&callOverlay)}}},
            {"components/ElevationShadow", {{"elevation", 4}, {"surfaceRadius", 18}}},
            {"pages/RingModeChooser", {{"title", "Call"}, {"everyoneDetail", "Ring 2 people"}}},
            {"pages/CallPage", {{"roomId", "!room:localhost"}, {"callRequestCounter", 1}}},
            {"IncomingCallSheet", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/ContactsPage", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/ContactsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", true}}},
            {"pages/CallsPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", false}}},
            {"components/CallParticipantsSheet",
             {{"avatarHelper", QVariant::fromValue<QObject *>(
                                   qobject_cast<ChatApp *>(host.controller())->avatar())}}},
            {"components/CallDeviceMenu", {{"kind", "videoinput"}}},
            {"components/ScreenShareChooser", {}},
            {"pages/ProfileLinkPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"username", "bob"}}},
            {"pages/MyQrCodeSheet", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/MyQrCard",
             {{"avatarHelper", QVariant::fromValue<QObject *>(
                                   qobject_cast<ChatApp *>(host.controller())->avatar())},
              {"qrSide", 152.0}}},
            {"pages/AddContactSheet",
             {{"avatarHelper", QVariant::fromValue<QObject *>(
                                   qobject_cast<ChatApp *>(host.controller())->avatar())}}},
            {"pages/EditContactSheet", {{"contacts", QVariant::fromValue<QObject *>(nullptr)}}},
            {"pages/NewChatPage", {{"app", QVariant::fromValue<QObject *>(host.controller())}}},
            {"pages/NewGroupPage",
             {{"app", QVariant::fromValue<QObject *>(host.controller())}, {"wide", false}}},
            {"pages/ChatFolderEditorSheet",
             {{"avatarHelper", QVariant::fromValue<QObject *>(
                                   qobject_cast<ChatApp *>(host.controller())->avatar())}}},
            {"components/SettingsTile",
             {{"title", "Logout"}, {"iconName", "logout"}, {"destructive", true}}},
            {"components/SettingsSection", {{"title", "General"}, {"footer", "Footer"}}},
            {"components/SettingsPageScaffold", {{"title", "General"}, {"alwaysShowBack", true}}},
            {"components/SettingsEntryRows", {}},
            {"components/TelegramLoginAvatar", {{"letter", "A"}, {"loading", true}}},
            {"components/AppLogo", {{"size", 56}}},
            {"components/AppMonoLogo", {{"size", 20}}},
            {"components/SettingsIconTile", {{"iconName", "info"}, {"tileColor", "#2AABEE"}}},
            {"components/ChatWallpaperTile", {{"radius", 14}}},
            {"components/ChatPatternBackground", {}},
            {"pages/ChatListInviteActions", {}},
        };
        for (const Piece &piece : pieces) {
            const QString file = QString::fromLatin1(piece.file) + QStringLiteral(".qml");
            // A fresh component for each entry, so the error string printed on failure belongs to
            // this view alone.
            QQmlComponent component(&engine,
                                    QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/") + file));
            // A view that does not compile has no properties to set.
            ASSERT_FALSE(component.isError())
                << piece.file << ": " << component.errorString().toStdString();
            std::unique_ptr<QObject> view(component.createWithInitialProperties(piece.properties));
            // A failure here is recorded and the loop goes on, so one run reports all the views
            // that compile but can't be created.
            EXPECT_TRUE(view) << piece.file << ": " << component.errorString().toStdString();
            QCoreApplication::processEvents();
            // Only the last part of the path is kept: "pages/CallPage.qml" is recorded as
            // "CallPage.qml", the same form the directory walk at the end produces.
            shown.append(QFileInfo(file).fileName());
        }
        // The call page's tile, shown over a real call in tests/pages/call.
        shown.append(QStringLiteral("CallParticipantTile.qml"));
        // The new chat and new group pages keep their content 570 wide in a wide window.
        for (const char *file : {"pages/NewChatPage", "pages/NewGroupPage"}) {
            // Both pages are in the table above too, but without a size. Here they get 1200 by 800
            // and the wide layout, since a width limit of 570 only shows when there is more room
            // than that.
            QQmlComponent component(&engine,
                                    QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/") +
                                         QString::fromLatin1(file) + QStringLiteral(".qml")));
            std::unique_ptr<QObject> view(component.createWithInitialProperties(
                {{QStringLiteral("app"), QVariant::fromValue<QObject *>(host.controller())},
                 {QStringLiteral("wide"), true},
                 {QStringLiteral("width"), 1200.0},
                 {QStringLiteral("height"), 800.0}}));
            // An assertion and not an expectation, because the view is dereferenced below.
            ASSERT_TRUE(view) << file << ": " << component.errorString().toStdString();
            QCoreApplication::processEvents();
            // Found by its object name, searched through all descendants. The name is a contract
            // with the QML: renaming it there means renaming it here. The width is read after the
            // events have been processed, once pending layout work has run.
            const auto *content =
                view->findChild<QQuickItem *>(QStringLiteral("settings_page_content"));
            ASSERT_NE(content, nullptr) << file;
            EXPECT_EQ(content->width(), 570) << file;
        }
        // The contacts page: "New group" under "More" when narrow; when wide, the add button's
        // menu holds a new contact, the own QR code and a new group.
        {
            QQmlComponent component(
                &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/ContactsPage.qml")));
            for (const bool wide : {false, true}) {
                std::unique_ptr<QObject> view(component.createWithInitialProperties(
                    {{QStringLiteral("app"), QVariant::fromValue<QObject *>(host.controller())},
                     {QStringLiteral("wide"), wide}}));
                ASSERT_TRUE(view) << component.errorString().toStdString();
                QCoreApplication::processEvents();
                // Gives an empty string when no object has the name, so a missing entry fails the
                // comparison with its expected text and doesn't crash the test.
                const auto textOf = [&](const char *key) {
                    const QObject *entry = view->findChild<QObject *>(QString::fromLatin1(key));
                    return entry ? entry->property("text").toString() : QString();
                };
                // The entries are looked up by object name and their visibility isn't read, so the
                // same four texts are expected in both turns. What this pins down is that the
                // entries exist with these labels whichever layout is chosen.
                EXPECT_EQ(textOf("contacts_more_new_group"), QStringLiteral("New group"));
                EXPECT_EQ(textOf("contacts_new_contact"), QStringLiteral("New contact"));
                EXPECT_EQ(textOf("contacts_menu_my_qr"), QStringLiteral("My QR code"));
                EXPECT_EQ(textOf("contacts_menu_new_group"), QStringLiteral("New group"));
            }
        }
        // A settings row's icon stands in a square of its icon colour, when it has one.
        {
            QQmlComponent component(
                &engine,
                QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/SettingsTile.qml")));
            // The plain turn leaves iconBackground out altogether, so it tests the property's
            // default and not some particular empty value.
            for (const bool coloured : {false, true}) {
                SCOPED_TRACE(coloured ? "coloured" : "plain");
                QVariantMap properties{{QStringLiteral("title"), QStringLiteral("About")},
                                       {QStringLiteral("iconName"), QStringLiteral("info")}};
                if (coloured) {
                    properties.insert(QStringLiteral("iconBackground"), QStringLiteral("#2AABEE"));
                }
                std::unique_ptr<QObject> view(component.createWithInitialProperties(properties));
                ASSERT_TRUE(view) << component.errorString().toStdString();
                QCoreApplication::processEvents();
                const auto *square =
                    view->findChild<QQuickItem *>(QStringLiteral("settings_tile_icon_tile"));
                // The square has to exist in both turns, since the row only hides it when there is
                // no colour. Loading it on demand in the QML would make the plain turn stop here.
                ASSERT_NE(square, nullptr);
                // isVisible() gives the effective visibility, so an invisible parent would fail
                // the coloured turn as well.
                EXPECT_EQ(square->isVisible(), coloured);
                // Size, radius and colour only matter while the square is shown. The string
                // "#2AABEE" given above must arrive as the colour with red 0x2A, green 0xAB and
                // blue 0xEE.
                if (coloured) {
                    EXPECT_EQ(square->width(), 30);
                    EXPECT_EQ(square->height(), 30);
                    EXPECT_EQ(square->property("radius").toReal(), 8);
                    EXPECT_EQ(square->property("color").value<QColor>(), QColor(0x2A, 0xAB, 0xEE));
                }
            }
        }
        // The row's own colour tints its icon and title; destructive wins over it. A limit on
        // the subtitle's lines cuts it with an ellipsis.
        {
            QQmlComponent component(
                &engine,
                QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/SettingsTile.qml")));
            const QColor teal(0x14, 0xB8, 0xA6);
            const QColor grey(0x8E, 0x8E, 0x93);
            // The expected default colours are read from this engine's theme and not written as
            // numbers, so a change of palette doesn't break the cases below.
            const Theme &theme = *Theme::of(engine);
            // One row form: the properties that differ from a plain row, and what must come of
            // them. A subtitleLines of INT_MAX stands for no limit, which is the default
            // maximumLineCount of a QML Text.
            struct Case {
                const char *name;
                QVariantMap properties;
                QColor title;
                QColor icon;
                int subtitleLines;
                bool chevron;
            };
            // Each case changes as little as it can. In "tinted and destructive" the teal tint is
            // given, yet title and icon must both have the error colour and the chevron must be
            // gone. In "grey icon" only the icon changes and the title keeps the primary text
            // colour.
            const Case cases[] = {
                {"plain", {}, theme.textPrimary(), theme.textSecondary(), INT_MAX, true},
                {"tinted", {{"tintColor", QVariant::fromValue(teal)}}, teal, teal, INT_MAX, true},
                {"tinted and destructive",
                 {{"tintColor", QVariant::fromValue(teal)}, {"destructive", true}},
                 theme.error(),
                 theme.error(),
                 INT_MAX,
                 false},
                {"grey icon",
                 {{"iconColor", QVariant::fromValue(grey)}},
                 theme.textPrimary(),
                 grey,
                 INT_MAX,
                 true},
                {"two subtitle lines",
                 {{"subtitleMaximumLines", 2}},
                 theme.textPrimary(),
                 theme.textSecondary(),
                 2,
                 true},
                {"no action",
                 {{"hasAction", false}},
                 theme.textPrimary(),
                 theme.textSecondary(),
                 INT_MAX,
                 false},
            };
            for (const Case &c : cases) {
                SCOPED_TRACE(c.name);
                // A copy, because the cases are const and the common properties still have to be
                // added. No case sets title, subtitle or iconName, so the inserts don't overwrite
                // anything.
                QVariantMap properties = c.properties;
                properties.insert(QStringLiteral("title"), QStringLiteral("Notifications"));
                properties.insert(QStringLiteral("subtitle"),
                                  QStringLiteral("Turn notifications on or off"));
                properties.insert(QStringLiteral("iconName"), QStringLiteral("info"));
                std::unique_ptr<QObject> view(component.createWithInitialProperties(properties));
                ASSERT_TRUE(view) << component.errorString().toStdString();
                // Looks up a part of the row by object name. The parts used below must be present
                // in every case, including those that don't concern them.
                const auto part = [&](const char *name) {
                    return view->findChild<QObject *>(QString::fromLatin1(name));
                };
                EXPECT_EQ(part("settings_tile_title")->property("color").value<QColor>(), c.title);
                EXPECT_EQ(part("settings_tile_icon")->property("color").value<QColor>(), c.icon);
                const QObject *subtitle = part("settings_tile_subtitle");
                EXPECT_EQ(subtitle->property("maximumLineCount").toInt(), c.subtitleLines);
                // Compares two yes-or-no answers: the text is elided on the right exactly when a
                // limit is set. With a limit of 2 both sides are true. With INT_MAX both must be
                // false, so an ellipsis on an unlimited subtitle fails too.
                EXPECT_EQ(subtitle->property("elide").toInt() == Qt::ElideRight,
                          c.subtitleLines != INT_MAX);
                // The chevron is expected only on a row that has an action and isn't destructive,
                // so "no action" and "tinted and destructive" are the cases without one.
                EXPECT_EQ(view->property("chevronShown").toBool(), c.chevron);
            }
        }
        // The people picker's parts of the new chat and new group pages.
        shown.append({QStringLiteral("CreateInSelector.qml"),
                      QStringLiteral("PeopleSearchField.qml"), QStringLiteral("PickerStatus.qml")});
    }
    // The add-members page's round tick and capsule button, free and chosen, idle and busy.
    {
        // Two files in two forms each. Their names are added once per form, and the repeats are
        // removed at the end.
        const std::pair<const char *, QVariantMap> pieces[] = {
            {"components/SelectionTick", {}},
            {"components/SelectionTick", {{"checked", true}}},
            {"components/FilledPillButton", {{"text", QStringLiteral("Add 2 people")}}},
            {"components/FilledPillButton", {{"busy", true}, {"enabled", false}}},
        };
        for (const auto &[piece, properties] : pieces) {
            const QString file = QString::fromLatin1(piece) + QStringLiteral(".qml");
            QQmlComponent component(&engine,
                                    QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/") + file));
            std::unique_ptr<QObject> built(component.createWithInitialProperties(properties));
            EXPECT_TRUE(built) << piece << ": " << component.errorString().toStdString();
            QCoreApplication::processEvents();
            shown.append(QFileInfo(file).fileName());
        }
    }
    // The locked-history strip without an account.
    {
        // A default environment means no account. The banner is declared before the view that
        // borrows it.
        LockedHistoryBanner banner(LockedHistoryBanner::Environment{});
        QQmlComponent component(
            &engine, QUrl(QStringLiteral(
                         "qrc:/qt/qml/ZaviVari/qml/components/LockedHistoryBannerView.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{"banner", QVariant::fromValue<QObject *>(&banner)}}));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        QCoreApplication::processEvents();
        shown.append(QStringLiteral("LockedHistoryBannerView.qml"));
    }
    // The update prompts' views over a required update.
    {
        UpdatePrompts::Environment environment;
        // The installed package is build 120. The result below repeats that number as an int, and
        // the two should be kept equal so that the prompts describe one consistent installation.
        environment.service.platform = UpdatePlatform::windows;
        environment.service.package = {QStringLiteral("1.4"), QStringLiteral("120")};
        UpdatePrompts prompts(std::move(environment));
        UpdateCheckResult result;
        result.feed.version = QStringLiteral("1.5");
        // The numbers fit together as a required update: the installed build 120 is below the
        // minimum 125, and the offered build 130 is above it. The decision itself is set by hand
        // below, so the test doesn't rely on these numbers being evaluated.
        result.feed.build = 130;
        result.feed.minBuild = 125;
        // Filed under the same platform as the environment above, so there is a download for the
        // system the prompts think they run on.
        result.feed.downloads.insert(
            UpdatePlatform::windows,
            UpdateDownload{QUrl(QStringLiteral("https://chat.zavivari.example/app/a.exe")),
                           QString(64, QLatin1Char('a')), 10});
        result.decision = UpdateDecision::required;
        result.installedBuild = 120;
        prompts.showRequiredUpdate(result);
        // Fetched after showRequiredUpdate, because the table below calls button() on it straight
        // away and so needs the view to exist. The prompts object is declared earlier and outlives
        // the views that borrow this pointer.
        UpdateView *view = prompts.requiredView();
        const std::pair<const char *, QVariantMap> pieces[] = {
            {"components/UpdateBanner", {{"updates", QVariant::fromValue<QObject *>(&prompts)}}},
            {"components/UpdatePane", {{"view", QVariant::fromValue<QObject *>(view)}}},
            {"components/OptionalUpdatePrompt",
             {{"updates", QVariant::fromValue<QObject *>(&prompts)}}},
            {"components/UpdateButton",
             {{"model", QVariant::fromValue<QObject *>(view->button())}}},
            {"pages/RequiredUpdatePage", {{"view", QVariant::fromValue<QObject *>(view)}}},
        };
        for (const auto &[piece, properties] : pieces) {
            const QString file = QString::fromLatin1(piece) + QStringLiteral(".qml");
            QQmlComponent component(&engine,
                                    QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/") + file));
            std::unique_ptr<QObject> built(component.createWithInitialProperties(properties));
            EXPECT_TRUE(built) << piece << ": " << component.errorString().toStdString();
            QCoreApplication::processEvents();
            shown.append(QFileInfo(file).fileName());
        }
    }
    // The shader effects, which only a renderer that draws them loads, over their hosts.
    {
        // Creates a view, records its name and hands the object to the caller. The component is
        // local and is gone on return, which the created object survives. A caller that ignores
        // the result destroys the view at the end of that statement.
        const auto build = [&](const QString &file, const QVariantMap &properties) {
            QQmlComponent component(&engine,
                                    QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/") + file));
            std::unique_ptr<QObject> built(component.createWithInitialProperties(properties));
            EXPECT_TRUE(built) << file.toStdString() << ": "
                               << component.errorString().toStdString();
            QCoreApplication::processEvents();
            shown.append(QFileInfo(file).fileName());
            return built;
        };
        // These three are kept in variables because the effects built below point at them or at a
        // child of theirs. Dropping a result would leave an effect without the item it decorates.
        const auto logo = build(QStringLiteral("components/AppLogo.qml"), {});
        const auto panel = build(QStringLiteral("components/FrostedPanel.qml"),
                                 {{QStringLiteral("elevated"), true}});
        const auto shadow = build(QStringLiteral("components/ElevationShadow.qml"),
                                  {{QStringLiteral("elevation"), 4}});
        const QObject *picture = logo->findChild<QObject *>(QStringLiteral("app_logo_image"));
        // Checked before the effects are built, so that a missing host stops the test here and
        // doesn't show up as confusing warnings from an effect bound to null.
        ASSERT_TRUE(picture && panel && shadow);
        build(QStringLiteral("components/ShaderEffectsLoader.qml"), {});
        // The const_cast is needed because the picture was stored as a pointer to const, while a
        // QML object property takes a plain QObject *.
        build(QStringLiteral("components/effects/RoundedPictureMask.qml"),
              {{QStringLiteral("picture"), QVariant::fromValue(const_cast<QObject *>(picture))}});
        build(QStringLiteral("components/effects/FrostedPanelEffects.qml"),
              {{QStringLiteral("panel"), QVariant::fromValue<QObject *>(panel.get())}});
        build(QStringLiteral("components/effects/ElevationGlow.qml"),
              {{QStringLiteral("shadow"), QVariant::fromValue<QObject *>(shadow.get())}});
    }
    // The message views with their defaults (tests/message_view builds them over real
    // timelines).
    for (const QString &file : QDir(QStringLiteral(ZV_SOURCE_DIR "/src/qml/message_view"))
                                   .entryList({QStringLiteral("*.qml")}, QDir::Files)) {
        // The names come from the source folder but the views load from the compiled resources, so
        // a file that exists on disk and isn't in the QML module fails here. New files in this
        // folder are picked up without a change to the test.
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/message_view/") + file));
        // Created with no properties at all, so a view in this folder must work from its defaults;
        // a required property would make the creation fail.
        std::unique_ptr<QObject> view(component.create());
        EXPECT_TRUE(view) << file.toStdString() << ": " << component.errorString().toStdString();
        QCoreApplication::processEvents();
        shown.append(file);
    }
    // A last chance for work queued by the views just destroyed to report something before the
    // capture ends.
    QCoreApplication::processEvents();

    // The handler is put back before the pointer is cleared and the results are judged. The
    // pointer must not outlast this function, since the list it refers to is a local variable.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    // On failure the collected messages are printed one per line, so a single run shows what each
    // faulty view reported.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    // A new view file must be added to this test.
    QStringList files;
    // Walks the source folder with its subfolders, not the compiled resources, so a file that was
    // never added to the QML module is found as well.
    QDirIterator it(QStringLiteral(ZV_SOURCE_DIR "/src/qml"), {QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QFileInfo(it.next()).fileName());
    }
    // Both lists are sorted because a directory walk has no guaranteed order and the other list is
    // in build order. Removing duplicates afterwards keeps the order.
    files.sort();
    shown.sort();
    // Some views are built in more than one form.
    shown.removeDuplicates();
    // Works in both directions: a .qml file that isn't covered fails, and so does a covered name
    // whose file was renamed or deleted. Repeats are removed only from the covered names, so a
    // file name must be unique across all folders: two files called "Row.qml" in different folders
    // would give two entries against one.
    EXPECT_EQ(files, shown);
}

} // namespace
} // namespace zv
