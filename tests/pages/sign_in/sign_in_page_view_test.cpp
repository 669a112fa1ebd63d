/*
 * Loads the sign-in page's QML into an offscreen window and checks what a user would see at each
 * step: the logo and labels, the QR code, the six code boxes and the approval card. A test calls
 * show first, which builds a new page, window and view, then drives the page controller directly
 * and reads the resulting items by object name. Server answers and redraws arrive through the
 * event loop, so the tests poll for a state before they assert on it. The view is bound to the
 * page, so it has to be destroyed before the page is replaced or torn down.
 */
#include "app/company_qml_network_factory.h"
#include "app/qml_views.h"
#include "app/theme.h"
#include "company/http/company_http_overrides.h"
#include "pages/sign_in/qr_code_image.h"
#include "pages/sign_in/sign_in_page_fixture.h"
#include "support/scoped_network_access_manager_factory.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using namespace zv::testing;

// The sign-in page's real view offscreen, over a page signing in through the fake company
// server and homeserver, in an engine made as the app makes its own (the company-only
// network guard included).
class SignInPageViewTest : public SignInPageControllerTest {
protected:
    void SetUp() override {
        // The app's guard, with the loopback address of the fake servers let through.
        CompanyHttpOverrides::install(
            CompanyHostRule{CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}});
        SignInPageControllerTest::SetUp();
        // The engine does not take ownership of the factory, and it has to be set before the
        // engine makes its first network access manager.
        engine.setNetworkAccessManagerFactory(&networkFactory);
        prepareQmlEngine(engine);
    }
    void TearDown() override {
        // The view is bound to the page, which the base TearDown destroys, so it goes first,
        // followed by the window it is drawn in.
        view.reset();
        window.reset();
        SignInPageControllerTest::TearDown();
    }

    // Shows the view of a page made with these links opened into `opened`.
    void show(int height = 800) {
        // A test may call show more than once. The old view has to go before the assignment to
        // page below destroys the controller it is bound to.
        view.reset();
        SignInEnvironment environment = makeEnvironment();
        environment.privacyPolicyUrl = QStringLiteral("https://chat.example/privacy");
        environment.openLink = [this](const QString &link) { opened.append(link); };
        // Replaces the page made in SetUp together with its choice of the phone method, so tests
        // select a method again after show.
        page = std::make_unique<SignInPageController>(environment);
        window = std::make_unique<QQuickWindow>();
        window->resize(600, height);
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/SignInPage.qml")));
        // Initial properties are set before the bindings are first evaluated, so the page never
        // runs without its controller. The result is null if loading fails or the root is not an
        // item.
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(page.get())}})));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        // Sets the visual parent only; the unique_ptr still owns the item.
        view->setParentItem(window->contentItem());
        view->setSize(QSizeF(600, height));
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, [this] { ++frames; });
        window->show();
    }
    // Until the window has drawn the page as it stands now.
    void waitForFrame() {
        // The count is taken before the update is requested: if 4 frames have been drawn, this
        // waits for the fifth. Without the request an unchanged scene might not be drawn again.
        const int seen = frames;
        window->update();
        ASSERT_TRUE(processEventsUntil([&] { return frames > seen; }));
    }

    // Searches the QObject tree at any depth and gives null when no item has that name.
    QQuickItem *item(const char *name) const {
        return view->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    bool shown(const char *name) const {
        QQuickItem *found = item(name);
        // isVisible also takes hidden ancestors into account, and the width check rules out an
        // item that is laid out with no room.
        return found && found->isVisible() && found->width() > 0;
    }
    QString textOf(const char *name) const {
        QQuickItem *found = item(name);
        // A missing item and an empty text both give an empty string, so compare with a non-empty
        // text to prove that the item exists.
        return found ? found->property("text").toString() : QString();
    }
    // Items a Repeater made, which are children of its parent item only.
    static QQuickItem *visualChild(QQuickItem *root, const QString &name) {
        // Depth first over the visual tree; the root's own name is not compared.
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name) {
                return child;
            }
            if (QQuickItem *found = visualChild(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Gives six entries in box order, with null for a box that does not exist yet, so callers wait
    // for the last one before using them.
    QList<QQuickItem *> codeBoxes() const {
        QList<QQuickItem *> boxes;
        for (int i = 0; i < 6; ++i) {
            boxes.append(visualChild(view.get(), QStringLiteral("otp_code_box_%1").arg(i)));
        }
        return boxes;
    }

    ScopedNetworkAccessManagerFactory restorer;
    CompanyQmlNetworkFactory networkFactory;
    // Declared after networkFactory so that it is destroyed first, as it keeps a pointer to it.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;
    QStringList opened;
    int frames = 0;
};

TEST_F(SignInPageViewTest, TheQrCodeIsDrawnOnThisDeviceAndShows) {
    show();
    page->selectMethod(SignInPageController::Method::qr);
    ASSERT_TRUE(processEventsUntil([&] { return !page->qr().payload().isEmpty(); }));
    QQuickItem *code = nullptr;
    // Image.status is 0 for Null, 1 for Ready, 2 for Loading and 3 for Error. The wait ends on
    // anything but Loading, so a failed load is reported by the check for 1 below and not as a
    // timeout.
    ASSERT_TRUE(processEventsUntil([&] {
        code = item("qr_login_code");
        // Image.Ready, not Image.Error from the network guard.
        return code && code->property("status").toInt() != 2;
    }));
    EXPECT_EQ(code->property("status").toInt(), 1);
    EXPECT_TRUE(code->property("source").toString().startsWith(QStringLiteral("image://qr/")));
    EXPECT_GT(code->property("implicitWidth").toReal(), 0);
    EXPECT_TRUE(shown("qr_login_code"));
    EXPECT_FALSE(shown("qr_login_ring"));
    EXPECT_FALSE(shown("sign_in_logo"));
    EXPECT_EQ(textOf("sign_in_title"), QStringLiteral("Log in with a QR code"));
}

TEST_F(SignInPageViewTest, TheQrImageHoldsTheCodeOfThePayloadWithTheLogoInItsMiddle) {
    const QString payload = QStringLiteral("com.zavivari.chat://qr-login?sid=qr-1&hs=chat.example");
    const QString url = qrCodeImageUrl(payload);
    ASSERT_TRUE(url.startsWith(QStringLiteral("image://qr/")));
    QrCodeImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(url.mid(11), &size, {});
    const QImage plain = renderQrCode(payload);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(size, image.size());
    EXPECT_EQ(image.size(), plain.size());
    // The corners are the code's own; its middle is the logo's.
    EXPECT_EQ(image.pixelColor(4 * 8 + 1, 4 * 8 + 1), qrCodeColor);
    // Compares an 8 by 8 patch around the centre: in an image 264 pixels wide it starts at 264 / 2
    // - 4 = 128. The plain rendering has no logo, so the patches must differ.
    EXPECT_NE(image.copy(image.width() / 2 - 4, image.height() / 2 - 4, 8, 8),
              plain.copy(plain.width() / 2 - 4, plain.height() / 2 - 4, 8, 8));
    // The space and the exclamation mark are not base64 characters, so the id cannot be decoded
    // and the provider gives a null image.
    EXPECT_TRUE(provider.requestImage(QStringLiteral("not base64!"), &size, {}).isNull());
}

TEST_F(SignInPageViewTest, TheFirstStepsShowTheLogoTheLabelsAndThePrivacyLink) {
    struct Case {
        const char *name;
        int height;
        SignInPageController::Method method;
        qreal logoHeight;
        QStringList labels;
    };
    // The window height decides the logo's height: 64 at 800, but 48 at 500. The last case lists
    // no labels, so it checks only the logo, the title and the centring.
    const Case cases[] = {
        {"ID",
         800,
         SignInPageController::Method::id,
         64,
         {"id_login_id_label", "id_login_code_label"}},
        {"phone", 800, SignInPageController::Method::phone, 64, {"otp_phone_label"}},
        {"a low window", 500, SignInPageController::Method::id, 48, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new page and view for each case, so nothing carries over from the case before.
        show(c.height);
        page->selectMethod(c.method);
        // Lets deferred work such as layout run before sizes and positions are read.
        QCoreApplication::processEvents();
        QQuickItem *logo = item("sign_in_logo");
        ASSERT_TRUE(logo);
        EXPECT_TRUE(shown("sign_in_logo"));
        EXPECT_EQ(logo->height(), c.logoHeight);
        EXPECT_EQ(logo->property("status").toInt(), 1);
        EXPECT_EQ(textOf("sign_in_title"), QStringLiteral("ZaviVari"));
        for (const QString &label : c.labels) {
            // The temporary byte array lives until the end of the full expression, so the pointer
            // stays valid during the call.
            EXPECT_TRUE(shown(label.toLatin1().constData())) << label.toStdString();
        }
        // The form stands in the middle of the page's height.
        QQuickItem *body = item("sign_in_body");
        ASSERT_TRUE(body);
        const qreal above = body->y();
        // For a body 200 high at y 300 in a window of 800, the space below is 800 - 300 - 200 =
        // 300, equal to the space above.
        const qreal below = c.height - body->y() - body->height();
        EXPECT_GT(above, 0);
        EXPECT_NEAR(above, below, 24 + 1);
    }
    // From here on the view is that of the last case, which is on the ID method.
    EXPECT_EQ(textOf("id_login_id_label"), QStringLiteral("ID"));
    EXPECT_EQ(textOf("id_login_code_label"), QStringLiteral("Code"));
    EXPECT_EQ(textOf("id_login_code_help"),
              QStringLiteral("The 12-character sign-in code from your admin"));
    EXPECT_EQ(textOf("sign_in_privacy"), QStringLiteral("Privacy"));
    // Emits the signal by name, so the link's position in the low window does not matter.
    QMetaObject::invokeMethod(item("sign_in_privacy"), "clicked");
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://chat.example/privacy")});
}

TEST_F(SignInPageViewTest, TheCodeShowsInSixBoxesThatAnErrorMarksRed) {
    show();
    page->selectMethod(SignInPageController::Method::phone);
    requestCodeFor(phone);
    // The boxes appear only once the code step is built, and the last one stands for the whole
    // row.
    ASSERT_TRUE(processEventsUntil([&] { return codeBoxes().last() != nullptr; }));
    Theme *theme = Theme::of(engine);
    // The border is a grouped property, an object of its own, so its width is read through a
    // second lookup.
    const auto borders = [&] {
        QList<int> widths;
        for (QQuickItem *box : codeBoxes()) {
            widths.append(box->property("border").value<QObject *>()->property("width").toInt());
        }
        return widths;
    };
    // Two digits fill the first two boxes, which leaves the caret in the third: widths 1, 1, 2, 1,
    // 1, 1.
    page->onCodeChanged(QStringLiteral("12"));
    QCoreApplication::processEvents();
    EXPECT_EQ(codeBoxes()[0]->childItems().value(0)->property("text").toString(), "1");
    // The caret box is the third while the field has focus.
    QQuickItem *field = item("otp_code_field");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    ASSERT_TRUE(processEventsUntil([&] { return borders() == QList<int>{1, 1, 2, 1, 1, 1}; }));

    // Queued before the code is complete, because entering the sixth digit is what sends it for
    // verification.
    company.enqueue(
        QStringLiteral("verify"),
        ScriptedResponse::json(QJsonObject{{"error", "invalid_code"}, {"attempts_left", 3}}, 400));
    page->onCodeChanged(QStringLiteral("999999"));
    // Waits for the request to end as well as for the error, so the boxes are read in their final
    // state.
    ASSERT_TRUE(processEventsUntil([&] { return !page->codeError().isEmpty() && !page->busy(); }));
    // The parentheses matter: this is six entries of 2, while braces would make a list of the two
    // numbers 6 and 2.
    ASSERT_TRUE(processEventsUntil([&] { return borders() == QList<int>(6, 2); }));
    ASSERT_TRUE(processEventsUntil([&] {
        return codeBoxes()[5]
                   ->property("border")
                   .value<QObject *>()
                   ->property("color")
                   .value<QColor>() == theme->error();
    }));
    EXPECT_TRUE(shown("otp_code_error"));
    EXPECT_EQ(textOf("otp_code_error"), QStringLiteral("Incorrect code. 3 attempts left."));
}

TEST_F(SignInPageViewTest, TheApprovalCardMarksItsStatus) {
    show();
    // Shown right after the taller QR step, the card's step is as tall as its own content.
    page->selectMethod(SignInPageController::Method::qr);
    // The QR step has to be filled and drawn before the switch, or the card would not follow a
    // taller step.
    ASSERT_TRUE(processEventsUntil([&] { return !page->qr().payload().isEmpty(); }));
    waitForFrame();
    page->selectMethod(SignInPageController::Method::phone);
    // Set before the code is requested, so that this request is the one held for approval.
    company.setApprovalRequired(phone);
    requestCodeFor(phone);
    ASSERT_TRUE(processEventsUntil([&] { return item("login_approval_card") != nullptr; }));
    EXPECT_TRUE(shown("login_approval_ring"));
    EXPECT_FALSE(shown("login_approval_icon"));
    EXPECT_FALSE(shown("sign_in_logo"));
    EXPECT_EQ(item("login_approval_mark")->width(), 32);
    EXPECT_EQ(textOf("login_approval_title"), QStringLiteral("Waiting for approval"));
    // The fake clock has not moved yet, so the countdown still shows the full 5 minutes.
    EXPECT_EQ(textOf("login_approval_countdown"), QStringLiteral("05:00"));
    // The step area holds the whole card and its buttons: the method row comes after them.
    QQuickItem *cancel = item("login_approval_cancel");
    QQuickItem *methods = item("sign_in_methods");
    ASSERT_TRUE(cancel && methods);
    waitForFrame();
    // The two items may have different parents, so both edges are mapped to scene coordinates: the
    // bottom of the cancel button must not lie below the top of the method row.
    EXPECT_TRUE(processEventsUntil([&] {
        return cancel->mapToScene({0, cancel->height()}).y() <= methods->mapToScene({0, 0}).y();
    }));

    // The page learns of the denial only when it next asks the server, which is why the clock has
    // to move afterwards.
    company.denyApproval(company.lastRequestId());
    // The waiter asks again on the clock; under load its previous question may still be on
    // its way when the clock first moves, so time goes on until the answer is in.
    // At most 30 s of it, far from the request's 5 minutes.
    int moved = 0;
    // The predicate itself moves the clock, by one second each time it is polled, and stops once
    // the status is denied. With at most 30 steps the request keeps at least 300 - 30 = 270
    // seconds, so it cannot expire instead.
    ASSERT_TRUE(processEventsUntil([&] {
        if (page->approvalStatus() != "denied" && moved < 30) {
            clock->advance(1s);
            ++moved;
        }
        return page->approvalStatus() == "denied";
    }));
    QCoreApplication::processEvents();
    // The ring and the icon swap places: the ring stands for waiting, the icon for the outcome.
    EXPECT_FALSE(shown("login_approval_ring"));
    EXPECT_TRUE(shown("login_approval_icon"));
    EXPECT_EQ(item("login_approval_icon")->property("name").toString(),
              QStringLiteral("hourglass_disabled"));
    EXPECT_EQ(textOf("login_approval_title"), QStringLiteral("Sign-in denied"));
    EXPECT_TRUE(shown("login_approval_retry"));
}

} // namespace
} // namespace zv
