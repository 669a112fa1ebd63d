#include "pages/sign_in/qr_code_image.h"
#include "pages/sign_in/sign_in_code.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(SignInCodeTest, TypedCodesAreGroupedWithTheCaretAfterTheSameCharacters) {
    struct Case {
        const char *name;
        QString oldText;
        QString newText;
        int caret;
        QString text;
        int expectedCaret;
        SignInCodeNotice notice;
    };
    const Case cases[] = {
        {"typed in capitals", "", "ABCD1234EFGH", 12, "abcd-1234-efgh", 14, SignInCodeNotice::none},
        {"fifth character", "abcd", "abcde", 5, "abcd-e", 6, SignInCodeNotice::none},
        {"delete inside", "abcd-1234-efgh", "abcd-134-efgh", 6, "abcd-134e-fgh", 6,
         SignInCodeNotice::none},
        {"thai letter", "abcd", QString::fromUtf8("abcdก"), 5, "abcd", 4,
         SignInCodeNotice::notLatin},
        {"thirteenth", "abcd-1234-efgh", "abcd-1234-efghj", 15, "abcd-1234-efgh", 14,
         SignInCodeNotice::full},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SignInCodeEdit edit = applySignInCodeEdit(c.oldText, c.newText, c.caret);
        EXPECT_EQ(edit.text, c.text);
        EXPECT_EQ(edit.caret, c.expectedCaret);
        EXPECT_EQ(edit.notice, c.notice);
        EXPECT_FALSE(edit.pastedId);
    }
}

TEST(SignInCodeTest, AnAdministratorsMessageGivesIdAndCode) {
    struct Case {
        const char *name;
        const char *message;
        std::optional<QString> id;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {"both lines", "Welcome!\nID: QZ-7K4Q2M\nCode: ABCD-EFGH-JKMN\nSee you", "qz-7k4q2m",
         "abcd-efgh-jkmn"},
        {"thai lines", "ไอดี: qz-7k4q2m\nรหัส: abcdefghjkmn", "qz-7k4q2m", "abcdefghjkmn"},
        {"short id only", "use qz7k4q2m with Code: abcd-efgh-jkmn", "qz7k4q2m", "abcd-efgh-jkmn"},
        {"nothing", "hello", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SignInMessage message = parseSignInMessage(QString::fromUtf8(c.message));
        EXPECT_EQ(message.loginId, c.id);
        EXPECT_EQ(message.code, c.code);
    }
    const SignInCodeEdit pasted =
        applySignInCodeEdit({}, QStringLiteral("ID: qz-7k4q2m\nCode: abcdefghjkmn"), 30);
    EXPECT_EQ(pasted.pastedId, QStringLiteral("qz-7k4q2m"));
    EXPECT_EQ(pasted.text, QStringLiteral("abcd-efgh-jkmn"));
    EXPECT_EQ(pasted.caret, 14);
}

TEST(SignInCodeTest, ThePhoneFieldKeepsTenDigits) {
    struct Case {
        const char *typed;
        std::optional<QString> shown; // none: as typed
    };
    const Case cases[] = {
        {"0812345678", std::nullopt},
        {"+66812345678", "0812345678"},
        {"08123456789999", "0812345678"},
        {"081-234", "081234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(formatThaiMobileInput(QString::fromUtf8(c.typed)), c.shown);
    }
}

TEST(SignInCodeTest, TheQrCodeIsASquareOfDarkModulesInAQuietZone) {
    const QImage image =
        renderQrCode(QStringLiteral("com.zavivari.chat://qr-login?sid=qr-1&hs=chat.example"), 4);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    // Finder pattern in the top left corner, after four white modules.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(16 + 1, 16 + 1), qrCodeColor);
    EXPECT_TRUE(qrCodeImageUrl(QStringLiteral("x")).startsWith("image://qr/"));
    EXPECT_TRUE(qrCodeImageUrl(QString()).isEmpty());
}

} // namespace
} // namespace zv
