#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/display_name_dialog.h"
#include "app/open_source_licences.h"
#include "app/qml_root_view_host.h"
#include "services/app_setting.h"
#include "services/settings_store.h"
#include "support/coro.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// The real app window, with its dialogs driven as a user would.
class ChatAppDialogsTest : public ::testing::Test {
protected:
    ChatAppDialogsTest() {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        host->showChatApp(std::make_shared<ClientList>(), {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
    }
    ~ChatAppDialogsTest() override {
        host.reset();
        // The scene graph releases its textures by deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QObject *find(const char *name) const {
        return host->rootObject()->findChild<QObject *>(QString::fromLatin1(name));
    }
    QString textOf(const char *name) const {
        QObject *item = find(name);
        if (!item) {
            return QStringLiteral("<missing>");
        }
        // A settings row shows its title.
        const QVariant text = item->property("text");
        return text.isValid() ? text.toString() : item->property("title").toString();
    }
    // What a rich text view shows, without its markup.
    QString plainTextOf(const char *name) const {
        QObject *item = find(name);
        QString text;
        if (!item ||
            !QMetaObject::invokeMethod(item, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                                       Q_ARG(int, item->property("length").toInt()))) {
            return QStringLiteral("<missing>");
        }
        return text;
    }
    bool isShown(const char *name) const {
        QObject *popup = find(name);
        return popup && popup->property("visible").toBool();
    }
    bool isOpen(const char *name) const {
        QObject *popup = find(name);
        return popup && popup->property("opened").toBool();
    }
    void click(const char *name) {
        QObject *button = find(name);
        ASSERT_TRUE(button) << name;
        QMetaObject::invokeMethod(button, "clicked");
    }

    template <typename T>
    std::optional<T> runUntilDone(QCoro::Task<T> task, const std::function<void()> &user) {
        std::optional<T> result;
        bool done = false;
        auto collect = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
            result = co_await std::move(t);
            done = true;
        };
        QCoro::Task<void> running = collect(std::move(task));
        user();
        EXPECT_TRUE(processEventsUntil([&] { return done; }, 2000));
        await(std::move(running));
        return result;
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    ChatApp *app = nullptr;
};

TEST_F(ChatAppDialogsTest, ConfirmationShowsItsDefaultLabelsAndAnswers) {
    ASSERT_TRUE(app);
    struct Case {
        const char *name;
        const char *button; // none: dismissed
        std::optional<OkCancelResult> expected;
    };
    const Case cases[] = {
        {"ok", "ok_cancel_alert_dialog_ok_button", OkCancelResult::ok},
        {"cancel", "ok_cancel_alert_dialog_cancel_button", OkCancelResult::cancel},
        {"dismissed", nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlertDialog::Options options;
        options.title = QStringLiteral("ออกจากระบบ?");
        options.message = QStringLiteral("แน่ใจไหม");
        const std::optional<std::optional<OkCancelResult>> answer =
            runUntilDone(showOkCancelAlertDialog(app->dialogs(), options), [&] {
                ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_alert_dialog"); }));
                EXPECT_EQ(plainTextOf("app_alert_dialog_message"), QStringLiteral("แน่ใจไหม"));
                EXPECT_EQ(textOf("ok_cancel_alert_dialog_ok_button"), QStringLiteral("ตกลง"));
                EXPECT_EQ(textOf("ok_cancel_alert_dialog_cancel_button"), QStringLiteral("ยกเลิก"));
                if (c.button) {
                    click(c.button);
                } else {
                    QMetaObject::invokeMethod(find("app_alert_dialog"), "close");
                }
            });
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
        EXPECT_TRUE(processEventsUntil([&] { return !isShown("app_alert_dialog"); }));
    }
}

TEST_F(ChatAppDialogsTest, TextInputStaysOpenWhileTheValidatorRefuses) {
    ASSERT_TRUE(app);
    AlertDialog::Options options;
    options.title = QStringLiteral("Name");
    options.validator = [](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QStringLiteral("Enter a name");
        }
        return std::nullopt;
    };
    const auto answer = runUntilDone(showTextInputDialog(app->dialogs(), options), [&] {
        ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_alert_dialog"); }));
        click("ok_cancel_alert_dialog_ok_button");
        QCoreApplication::processEvents();
        EXPECT_EQ(textOf("app_alert_dialog_error"), QStringLiteral("Enter a name"));
        EXPECT_TRUE(isOpen("app_alert_dialog"));
        find("app_alert_dialog_input")->setProperty("text", QStringLiteral(" Somchai "));
        click("ok_cancel_alert_dialog_ok_button");
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, QStringLiteral(" Somchai "));
}

TEST_F(ChatAppDialogsTest, AMultiLineTextInputHandsBackItsLines) {
    ASSERT_TRUE(app);
    struct Case {
        const char *name;
        int maxLines;
        const char *shown;
        const char *hidden;
        QString typed;
    };
    const Case cases[] = {
        {"one line", 1, "app_alert_dialog_input", "app_alert_dialog_input_lines",
         QStringLiteral("spam")},
        {"four lines", 4, "app_alert_dialog_input_lines", "app_alert_dialog_input",
         QStringLiteral("first\nsecond")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlertDialog::Options options;
        options.title = QStringLiteral("Report");
        options.hintText = QStringLiteral("Reason (optional)");
        options.maxLines = c.maxLines;
        const auto answer = runUntilDone(showTextInputDialog(app->dialogs(), options), [&] {
            ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_alert_dialog"); }));
            auto *shown = qobject_cast<QQuickItem *>(find(c.shown));
            auto *hidden = qobject_cast<QQuickItem *>(find(c.hidden));
            ASSERT_TRUE(shown && hidden);
            EXPECT_TRUE(shown->isVisible());
            EXPECT_FALSE(hidden->isVisible());
            EXPECT_EQ(shown->property("placeholderText").toString(), *options.hintText);
            shown->setProperty("text", c.typed);
            click("ok_cancel_alert_dialog_ok_button");
        });
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.typed);
        EXPECT_TRUE(processEventsUntil([&] { return !isShown("app_alert_dialog"); }));
    }
}

TEST_F(ChatAppDialogsTest, NameDialogStartsWithTheNameAndSavesTheTypedOne) {
    ASSERT_TRUE(app);
    QStringList saved;
    DisplayNameDialog dialog(QStringLiteral("kanya"), [&saved](QString name) -> QCoro::Task<void> {
        saved.append(name);
        co_return;
    });
    ChatAppDisplayNameDialogHost names(*app);
    QCoro::Task<void> shown = names.showDisplayNameDialog(dialog);
    ASSERT_TRUE(processEventsUntil([&] { return isOpen("display_name_dialog"); }));
    EXPECT_EQ(textOf("login_name_field"), QStringLiteral("kanya"));
    EXPECT_FALSE(find("login_name_save")->property("enabled").toBool());
    find("login_name_field")->setProperty("text", QStringLiteral(" Kanya Srisuk "));
    EXPECT_TRUE(find("login_name_save")->property("enabled").toBool());
    click("login_name_save");
    await(std::move(shown));
    EXPECT_EQ(saved, QStringList{QStringLiteral("Kanya Srisuk")});
    EXPECT_TRUE(processEventsUntil([&] { return !isShown("display_name_dialog"); }));
}

// Takes the links the app hands to the desktop.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

TEST_F(ChatAppDialogsTest, AddressesInAMessageAreLinksThatOpenOutside) {
    ASSERT_TRUE(app);
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    AlertDialog::Options options;
    options.title = QStringLiteral("Terms");
    options.message = QStringLiteral("Read https://example.com/terms?a=1&b=<2> or write to "
                                     "help@example.com.");
    AlertDialog dialog(AlertDialog::Kind::ok, options);
    EXPECT_EQ(dialog.messageHtml().toStdString(),
              std::string("Read <a href=\"https://example.com/terms?a=1&amp;b=\">"
                          "https:&#47;&#47;example.com&#47;terms?a=1&amp;b=</a>&lt;2&gt; or "
                          "write to "
                          "<a href=\"mailto:help@example.com\">help@example.com</a>."));

    const auto answer = runUntilDone(showOkAlertDialog(app->dialogs(), options), [&] {
        ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_alert_dialog"); }));
        EXPECT_EQ(plainTextOf("app_alert_dialog_message"), options.message);
        QMetaObject::invokeMethod(find("app_alert_dialog_message"), "linkActivated",
                                  Q_ARG(QString, QStringLiteral("https://example.com/terms")));
        EXPECT_TRUE(processEventsUntil([&] { return !recorder.opened.isEmpty(); }));
        click("ok_cancel_alert_dialog_ok_button");
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/terms"))});
}

TEST_F(ChatAppDialogsTest, AboutShowsTheVersionWithItsBuild) {
    ASSERT_TRUE(app);
    app->showAboutAppDialog();
    ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_about_dialog"); }));
    EXPECT_EQ(textOf("app_about_dialog_title"), QStringLiteral("เกี่ยวกับ ZaviVari"));
    EXPECT_EQ(find("app_about_dialog_close")->property("tip").toString(), QStringLiteral("ปิด"));
    EXPECT_EQ(textOf("app_about_dialog_name"), QStringLiteral("ZaviVari"));
    QObject *logo = find("app_about_dialog_logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->property("width").toReal(), 88);
    EXPECT_EQ(logo->property("height").toReal(), 88);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^เวอร์ชัน: \\S+ \\(\\S+\\)$"))
                    .match(textOf("about_version"))
                    .hasMatch())
        << textOf("about_version").toStdString();
    // The source code is reached through the licences.
    EXPECT_FALSE(isShown("about_source_code_link"));

    // The back action closes it like any question.
    EXPECT_TRUE(app->backNavigation()->handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(processEventsUntil([&] { return !isShown("app_about_dialog"); }));
}

TEST_F(ChatAppDialogsTest, AboutOpensThePrivacyPolicyOfTheSettings) {
    ASSERT_TRUE(app);
    const QString policy = getSetting<QString>(AppSetting::privacyPolicy, store.get());
    ASSERT_FALSE(policy.isEmpty());
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler(QUrl(policy).scheme(), &recorder, "open");
    app->showAboutAppDialog();
    ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_about_dialog"); }));
    EXPECT_EQ(textOf("about_privacy_policy"), QStringLiteral("นโยบายความเป็นส่วนตัว"));
    click("about_privacy_policy");
    EXPECT_TRUE(processEventsUntil([&] { return !recorder.opened.isEmpty(); }));
    QDesktopServices::unsetUrlHandler(QUrl(policy).scheme());
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(policy));
    // The header's close button closes it.
    click("app_about_dialog_close");
    EXPECT_TRUE(processEventsUntil([&] { return !isShown("app_about_dialog"); }));
}

TEST_F(ChatAppDialogsTest, TheLicencesListTheLinkedLibrariesAndLeadToTheSource) {
    ASSERT_TRUE(app);
    const QList<OpenSourceLicence> licences = openSourceLicences();
    ASSERT_FALSE(licences.isEmpty()) << "no copyright files were gathered at build time";
    for (const OpenSourceLicence &licence : licences) {
        EXPECT_FALSE(licence.text.trimmed().isEmpty()) << licence.package.toStdString();
    }
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    app->showAboutAppDialog();
    ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_about_dialog"); }));
    EXPECT_EQ(textOf("about_licenses"), QStringLiteral("ใบอนุญาตโอเพนซอร์ส"));
    click("about_licenses");
    ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_licences_dialog"); }));
    QObject *list = find("licences_list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), licences.size());
    // The application's logo over the source link.
    QObject *logo = find("licences_logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->property("width").toReal(), 56);
    EXPECT_EQ(logo->property("height").toReal(), 56);
    EXPECT_TRUE(textOf("about_source_code_link").endsWith(QStringLiteral("ซอร์สโค้ด")));
    click("about_source_code_link");
    EXPECT_TRUE(processEventsUntil([&] { return !recorder.opened.isEmpty(); }));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].fragment(), QStringLiteral("source"));
    click("licences_close");
    EXPECT_TRUE(processEventsUntil([&] { return !isOpen("app_licences_dialog"); }));
    // Shown again after it was closed.
    click("about_licenses");
    ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_licences_dialog"); }));
    click("licences_close");
    EXPECT_TRUE(processEventsUntil([&] { return !isOpen("app_licences_dialog"); }));
    EXPECT_TRUE(app->backNavigation()->handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(processEventsUntil([&] { return !isShown("app_about_dialog"); }));
}

TEST_F(ChatAppDialogsTest, TheLicencesAreADialogWhenWideAndABottomSheetOtherwise) {
    ASSERT_TRUE(app);
    auto *window = qobject_cast<QQuickWindow *>(host->rootObject());
    ASSERT_TRUE(window);
    app->showAboutAppDialog();
    ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_about_dialog"); }));
    for (const auto &[width, dialog] : {std::pair{1100, true}, std::pair{600, false}}) {
        SCOPED_TRACE(width);
        window->setWidth(width);
        window->setHeight(800);
        click("about_licenses");
        ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_licences_dialog"); }));
        QObject *sheet = find("app_licences_dialog");
        EXPECT_EQ(sheet->property("dialog").toBool(), dialog);
        const qreal bottom = sheet->property("y").toReal() + sheet->property("height").toReal();
        EXPECT_EQ(qRound(bottom) == 800, !dialog) << "a bottom sheet sits on the window's edge";
        EXPECT_EQ(textOf("licences_title"), QStringLiteral("ใบอนุญาตโอเพนซอร์ส"));
        click("licences_close");
        ASSERT_TRUE(processEventsUntil([&] { return !isShown("app_licences_dialog"); }));
    }
}

TEST_F(ChatAppDialogsTest, AboutIsADialogWhenWideAndABottomSheetOtherwise) {
    ASSERT_TRUE(app);
    auto *window = qobject_cast<QQuickWindow *>(host->rootObject());
    ASSERT_TRUE(window);
    struct Case {
        int width;
        bool dialog;
        qreal maxWidth;
        qreal maxHeightShare;
    };
    for (const Case &c : {Case{1100, true, 520, 0.85}, Case{600, false, 600, 0.9}}) {
        SCOPED_TRACE(c.width);
        window->setWidth(c.width);
        window->setHeight(500);
        app->showAboutAppDialog();
        ASSERT_TRUE(processEventsUntil([&] { return isOpen("app_about_dialog"); }));
        QObject *sheet = find("app_about_dialog");
        EXPECT_EQ(sheet->property("dialog").toBool(), c.dialog);
        EXPECT_LE(sheet->property("width").toReal(), c.maxWidth);
        EXPECT_LE(sheet->property("height").toReal(), 500 * c.maxHeightShare);
        const qreal bottom = sheet->property("y").toReal() + sheet->property("height").toReal();
        EXPECT_EQ(qRound(bottom) == 500, !c.dialog) << "a bottom sheet sits on the window's edge";
        click("app_about_dialog_close");
        ASSERT_TRUE(processEventsUntil([&] { return !isShown("app_about_dialog"); }));
    }
}

TEST_F(ChatAppDialogsTest, MessageBarShowsTheText) {
    ASSERT_TRUE(app);
    app->showAppMessage(QStringLiteral("Saved"));
    EXPECT_TRUE(processEventsUntil([&] { return isOpen("app_message_bar"); }));
}

} // namespace
} // namespace zv

#include "chat_app_dialogs_test.moc"
