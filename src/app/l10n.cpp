#include "app/l10n.h"

#include <utility>

namespace zv {

namespace {

using K = L10nKey;

const std::pair<L10nKey, const char *> keyNames[] = {
    {K::cancel, "cancel"},
    {K::ok, "ok"},
    {K::close, "close"},
    {K::open, "open"},
    {K::loading, "loading"},
    {K::initErrorTitle, "initErrorTitle"},
    {K::initErrorBody, "initErrorBody"},
    {K::databaseOptimizingTitle, "databaseOptimizingTitle"},
    {K::databaseOptimizingBody, "databaseOptimizingBody"},
    {K::startupErrorTitle, "startupErrorTitle"},
    {K::startupErrorUnlockAdvice, "startupErrorUnlockAdvice"},
    {K::startupErrorAdvice, "startupErrorAdvice"},
    {K::tryAgain, "tryAgain"},
    {K::copyErrorDetails, "copyErrorDetails"},
    {K::errorDetailsCopied, "errorDetailsCopied"},
    {K::somethingWentWrong, "somethingWentWrong"},
    {K::copyDetails, "copyDetails"},
    {K::actionFailed, "actionFailed"},
    {K::sourceCode, "sourceCode"},
    {K::fileTooLarge, "fileTooLarge"},
    {K::partnerNotSignedIn, "partnerNotSignedIn"},
    {K::tooManyRequests, "tooManyRequests"},
    {K::noPermission, "noPermission"},
    {K::unableToJoinChat, "unableToJoinChat"},
    {K::serverErrorMessage, "serverErrorMessage"},
    {K::processCanceled, "processCanceled"},
    {K::noConnectionToServer, "noConnectionToServer"},
    {K::unexpectedError, "unexpectedError"},
    {K::cantOpenUri, "cantOpenUri"},
    {K::openLinkInBrowser, "openLinkInBrowser"},
    {K::signedOut, "signedOut"},
    {K::homeTabContacts, "homeTabContacts"},
    {K::homeTabCalls, "homeTabCalls"},
    {K::homeTabChats, "homeTabChats"},
    {K::homeTabSettings, "homeTabSettings"},
    {K::selectChatToStartMessaging, "selectChatToStartMessaging"},
    {K::search, "search"},
    {K::unlockTheApp, "unlockTheApp"},
    {K::signInInvalidPhone, "signInInvalidPhone"},
    {K::signInNotRegistered, "signInNotRegistered"},
    {K::signInIncorrectCodeOneLeft, "signInIncorrectCodeOneLeft"},
    {K::signInIncorrectCodeAttemptsLeft, "signInIncorrectCodeAttemptsLeft"},
    {K::signInCodeExpired, "signInCodeExpired"},
    {K::signInNoAttemptsLeft, "signInNoAttemptsLeft"},
    {K::signInTryAgainInSeconds, "signInTryAgainInSeconds"},
    {K::signInSmsFailed, "signInSmsFailed"},
    {K::signInCannotConnect, "signInCannotConnect"},
    {K::signInAccountLimitReached, "signInAccountLimitReached"},
    {K::signInRequestAlreadyDecided, "signInRequestAlreadyDecided"},
    {K::signInUserMismatch, "signInUserMismatch"},
    {K::signInAddAccount, "signInAddAccount"},
    {K::signInEnterCode, "signInEnterCode"},
    {K::signInWithQrCode, "signInWithQrCode"},
    {K::signInUseRegisteredNumber, "signInUseRegisteredNumber"},
    {K::signInCodeOnOtherDevice, "signInCodeOnOtherDevice"},
    {K::signInCodeSentTo, "signInCodeSentTo"},
    {K::signInMethodId, "signInMethodId"},
    {K::signInPhoneNumber, "signInPhoneNumber"},
    {K::signInPrivacy, "signInPrivacy"},
    {K::signInGetCode, "signInGetCode"},
    {K::signInLogin, "signInLogin"},
    {K::signInResendCode, "signInResendCode"},
    {K::signInResendCodeIn, "signInResendCodeIn"},
    {K::signInChangeNumber, "signInChangeNumber"},
    {K::signInWaitingForApproval, "signInWaitingForApproval"},
    {K::signInWaitingForOwner, "signInWaitingForOwner"},
    {K::signInDenied, "signInDenied"},
    {K::signInRequestExpired, "signInRequestExpired"},
    {K::signInHaveAdminCode, "signInHaveAdminCode"},
    {K::signInCodeLabel, "signInCodeLabel"},
    {K::signInIdCodeHelp, "signInIdCodeHelp"},
    {K::signInCodeNotLatin, "signInCodeNotLatin"},
    {K::signInCodeFull, "signInCodeFull"},
    {K::signInWrongIdOrCode, "signInWrongIdOrCode"},
    {K::signInTooManyAttemptsWait, "signInTooManyAttemptsWait"},
    {K::signInTryAgainInMinutes, "signInTryAgainInMinutes"},
    {K::signInQrInvalid, "signInQrInvalid"},
    {K::signInQrExpired, "signInQrExpired"},
    {K::signInQrTooManyAttempts, "signInQrTooManyAttempts"},
    {K::signInQrTapForNewCode, "signInQrTapForNewCode"},
    {K::signInQrCreateNewCode, "signInQrCreateNewCode"},
    {K::signInQrStepOpenApp, "signInQrStepOpenApp"},
    {K::signInQrStepSettings, "signInQrStepSettings"},
    {K::signInQrStepScan, "signInQrStepScan"},
};

const std::pair<L10nKey, const char *> thaiTexts[] = {
    {K::cancel, "ยกเลิก"},
    {K::ok, "ตกลง"},
    {K::close, "ปิด"},
    {K::open, "เปิด"},
    {K::loading, "กำลังโหลด…"},
    {K::initErrorTitle, "เกิดข้อผิดพลาดขณะเริ่มแอป"},
    {K::initErrorBody, "เซสชันของคุณสูญหาย โปรดรายงานข้อผิดพลาดนี้ให้นักพัฒนาทราบที่ %1 "
                       "ข้อความแสดงข้อผิดพลาดคือ: %2"},
    {K::databaseOptimizingTitle, "กำลังปรับแต่งฐานข้อมูล"},
    {K::databaseOptimizingBody, "โปรดรอสักครู่ อาจใช้เวลาสักพัก"},
    {K::startupErrorTitle, "เปิดแอปไม่สำเร็จ"},
    {K::startupErrorUnlockAdvice, "ปลดล็อกโทรศัพท์เพื่อเปิดแชท แอปจะลองเปิดอีกครั้งเองเมื่อคุณกลับมาที่แอป"},
    {K::startupErrorAdvice, "ลองอีกครั้ง หากยังเปิดไม่ได้ ให้คัดลอกรายละเอียดข้อผิดพลาดแล้วส่งให้ทีมที่ดูแล ZaviVari"},
    {K::tryAgain, "ลองอีกครั้ง"},
    {K::copyErrorDetails, "คัดลอกรายละเอียดข้อผิดพลาด"},
    {K::errorDetailsCopied, "คัดลอกรายละเอียดข้อผิดพลาดแล้ว"},
    {K::somethingWentWrong, "เกิดข้อผิดพลาด"},
    {K::copyDetails, "คัดลอกรายละเอียด"},
    {K::actionFailed, "ทำรายการไม่ได้ ลองอีกครั้ง"},
    {K::sourceCode, "ซอร์สโค้ด"},
    {K::fileTooLarge, "ส่งไม่ได้! เซิร์ฟเวอร์รองรับไฟล์แนบขนาดไม่เกิน %1"},
    {K::partnerNotSignedIn, "อีกฝ่ายยังไม่ได้เข้าสู่ระบบ จึงยังรับข้อความไม่ได้!"},
    {K::tooManyRequests, "มีคำขอมากเกินไป โปรดลองใหม่ภายหลัง!"},
    {K::noPermission, "ไม่มีสิทธิ์"},
    {K::unableToJoinChat, "เข้าร่วมแชทไม่ได้ อีกฝ่ายอาจปิดการสนทนาไปแล้ว"},
    {K::serverErrorMessage, "เซิร์ฟเวอร์ตอบกลับด้วยข้อผิดพลาด: %1"},
    {K::processCanceled, "ยกเลิกการดำเนินการแล้ว"},
    {K::noConnectionToServer, "ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์"},
    {K::unexpectedError, "ขออภัย เกิดข้อผิดพลาดที่ไม่คาดคิด: %1"},
    {K::cantOpenUri, "ไม่สามารถเปิด URI %1"},
    {K::openLinkInBrowser, "เปิดลิงก์ในเบราว์เซอร์"},
    {K::signedOut, "ออกจากระบบแล้ว"},
    {K::homeTabContacts, "รายชื่อ"},
    {K::homeTabCalls, "การโทร"},
    {K::homeTabChats, "แชท"},
    {K::homeTabSettings, "ตั้งค่า"},
    {K::selectChatToStartMessaging, "เลือกแชทเพื่อเริ่มส่งข้อความ"},
    {K::search, "ค้นหา"},
    {K::unlockTheApp, "ปลดล็อกแอป"},
    {K::signInInvalidPhone, "เบอร์มือถือไม่ถูกต้อง"},
    {K::signInNotRegistered, "เบอร์นี้ยังไม่มีบัญชี ติดต่อแอดมิน"},
    {K::signInIncorrectCodeOneLeft, "รหัสไม่ถูกต้อง เหลืออีก 1 ครั้ง"},
    {K::signInIncorrectCodeAttemptsLeft, "รหัสไม่ถูกต้อง เหลืออีก %1 ครั้ง"},
    {K::signInCodeExpired, "รหัสหมดอายุ ขอรหัสใหม่"},
    {K::signInNoAttemptsLeft, "ใส่รหัสผิดหลายครั้งแล้ว ขอรหัสใหม่"},
    {K::signInTryAgainInSeconds, "ขอรหัสใหม่ได้ใน %1 วินาที"},
    {K::signInSmsFailed, "ส่ง SMS ไม่สำเร็จ ลองอีกครั้ง"},
    {K::signInCannotConnect, "เชื่อมต่อไม่ได้ เช็กอินเทอร์เน็ตแล้วลองอีกครั้ง"},
    {K::signInAccountLimitReached, "ลงชื่อเข้าใช้ครบ 3 บัญชีแล้ว ซึ่งเป็นจำนวนสูงสุดของเครื่องนี้ ออกจากระบบบัญชีหนึ่งก่อน"},
    {K::signInRequestAlreadyDecided, "คำขอเข้าสู่ระบบนี้มีการตัดสินไปแล้ว"},
    {K::signInUserMismatch, "เซิร์ฟเวอร์ลงชื่อเข้าใช้บัญชีอื่นที่ไม่ตรงกับรหัสนี้ ลองอีกครั้ง"},
    {K::signInAddAccount, "เพิ่มบัญชี"},
    {K::signInEnterCode, "กรอกรหัส"},
    {K::signInWithQrCode, "เข้าสู่ระบบด้วย QR โค้ด"},
    {K::signInUseRegisteredNumber, "ใช้เบอร์ที่ลงทะเบียนกับบริษัท"},
    {K::signInCodeOnOtherDevice, "รหัสอยู่ใน ZaviVari บนอุปกรณ์อีกเครื่อง"},
    {K::signInCodeSentTo, "รหัส 6 หลักส่งไปที่ %1"},
    {K::signInMethodId, "ไอดี"},
    {K::signInPhoneNumber, "เบอร์โทรศัพท์"},
    {K::signInPrivacy, "ความเป็นส่วนตัว"},
    {K::signInGetCode, "ขอรหัส"},
    {K::signInLogin, "เข้าสู่ระบบ"},
    {K::signInResendCode, "ส่งรหัสใหม่"},
    {K::signInResendCodeIn, "ส่งรหัสใหม่ได้ใน %1 วินาที"},
    {K::signInChangeNumber, "เปลี่ยนเบอร์"},
    {K::signInWaitingForApproval, "รอการอนุมัติ"},
    {K::signInWaitingForOwner, "รอเจ้าของระบบอนุมัติการเข้าสู่ระบบ"},
    {K::signInDenied, "ไม่อนุมัติการเข้าสู่ระบบ"},
    {K::signInRequestExpired, "คำขอหมดอายุแล้ว"},
    {K::signInHaveAdminCode, "กรอกรหัสใช้ครั้งเดียวจากแอดมิน"},
    {K::signInCodeLabel, "รหัส"},
    {K::signInIdCodeHelp, "รหัสเข้าสู่ระบบ 12 ตัวที่ได้จากแอดมิน"},
    {K::signInCodeNotLatin, "รหัสมีแค่ตัวอักษรภาษาอังกฤษกับตัวเลข เปลี่ยนแป้นพิมพ์เป็นภาษาอังกฤษก่อน"},
    {K::signInCodeFull, "รหัสมี 12 ตัว พิมพ์ครบแล้ว"},
    {K::signInWrongIdOrCode, "ไอดีหรือรหัสไม่ถูกต้อง"},
    {K::signInTooManyAttemptsWait, "ลองผิดหลายครั้ง รออีก %1 นาที"},
    {K::signInTryAgainInMinutes, "ลองใหม่อีก %1 นาที"},
    {K::signInQrInvalid, "QR โค้ดไม่ถูกต้องหรือหมดอายุ"},
    {K::signInQrExpired, "QR โค้ดหมดอายุแล้ว"},
    {K::signInQrTooManyAttempts, "ลองหลายครั้งแล้ว ลองใหม่อีกสักพัก"},
    {K::signInQrTapForNewCode, "แตะเพื่อแสดงรหัสใหม่"},
    {K::signInQrCreateNewCode, "สร้างโค้ดใหม่"},
    {K::signInQrStepOpenApp, "เปิดแอป ZaviVari บนมือถือ"},
    {K::signInQrStepSettings, "ไปที่ ตั้งค่า > อุปกรณ์ที่ใช้งานอยู่ > เชื่อมต่อคอมพิวเตอร์"},
    {K::signInQrStepScan, "สแกนโค้ดนี้ด้วยมือถือ"},
};

const std::pair<L10nKey, const char *> englishTexts[] = {
    {K::cancel, "Cancel"},
    {K::ok, "Ok"},
    {K::close, "Close"},
    {K::open, "Open"},
    {K::loading, "Loading…"},
    {K::initErrorTitle, "An error occured while init the app"},
    {K::initErrorBody, "Your session is lost. Please report this error to the developers at %1. "
                       "The error message is: %2"},
    {K::databaseOptimizingTitle, "Database is optimized"},
    {K::databaseOptimizingBody, "Please wait. This may take a moment."},
    {K::startupErrorTitle, "The app could not start"},
    {K::startupErrorUnlockAdvice, "Unlock this phone to open your chats. The app tries again by "
                                  "itself when you come back to it."},
    {K::startupErrorAdvice, "Try again. If it keeps happening, copy the error details and send "
                            "them to the team that looks after ZaviVari."},
    {K::tryAgain, "Try again"},
    {K::copyErrorDetails, "Copy error details"},
    {K::errorDetailsCopied, "Error details copied"},
    {K::somethingWentWrong, "Something went wrong"},
    {K::copyDetails, "Copy details"},
    {K::actionFailed, "Couldn't complete this. Try again."},
    {K::sourceCode, "Source code"},
    {K::fileTooLarge, "Unable to send! The server only supports attachments up to %1."},
    {K::partnerNotSignedIn,
     "The other party is currently not logged in and therefore cannot receive messages!"},
    {K::tooManyRequests, "Too many requests. Please try again later!"},
    {K::noPermission, "No permission"},
    {K::unableToJoinChat,
     "Unable to join chat. Maybe the other party has already closed the conversation."},
    {K::serverErrorMessage, "The server has replied with an error message: %1"},
    {K::processCanceled, "The process was canceled."},
    {K::noConnectionToServer, "No connection to the server"},
    {K::unexpectedError, "Unfortunately, an unexpected error has occurred: %1"},
    {K::cantOpenUri, "Can't open the URI %1"},
    {K::openLinkInBrowser, "Open link in browser"},
    {K::signedOut, "Signed out"},
    {K::homeTabContacts, "Contacts"},
    {K::homeTabCalls, "Calls"},
    {K::homeTabChats, "Chats"},
    {K::homeTabSettings, "Settings"},
    {K::selectChatToStartMessaging, "Select a chat to start messaging"},
    {K::search, "Search"},
    {K::unlockTheApp, "Unlock the app"},
    {K::signInInvalidPhone, "Invalid mobile number"},
    {K::signInNotRegistered, "No account for this number. Contact your admin."},
    {K::signInIncorrectCodeOneLeft, "Incorrect code. 1 attempt left."},
    {K::signInIncorrectCodeAttemptsLeft, "Incorrect code. %1 attempts left."},
    {K::signInCodeExpired, "Code expired. Get a new code."},
    {K::signInNoAttemptsLeft, "No attempts left. Get a new code."},
    {K::signInTryAgainInSeconds, "Try again in %1 s"},
    {K::signInSmsFailed, "SMS not sent. Try again."},
    {K::signInCannotConnect, "Cannot connect. Check your connection and try again."},
    {K::signInAccountLimitReached, "Account limit reached: this device keeps at most 3 signed-in accounts. Sign one out first."},
    {K::signInRequestAlreadyDecided, "This sign-in request has already been decided."},
    {K::signInUserMismatch, "The server signed in a different account than this code is for. Try again."},
    {K::signInAddAccount, "Add account"},
    {K::signInEnterCode, "Enter code"},
    {K::signInWithQrCode, "Log in with a QR code"},
    {K::signInUseRegisteredNumber, "Use the number registered with your company"},
    {K::signInCodeOnOtherDevice, "Check ZaviVari on your other device for the code"},
    {K::signInCodeSentTo, "6-digit code sent to %1"},
    {K::signInMethodId, "ID"},
    {K::signInPhoneNumber, "Phone number"},
    {K::signInPrivacy, "Privacy"},
    {K::signInGetCode, "Get code"},
    {K::signInLogin, "Login"},
    {K::signInResendCode, "Resend code"},
    {K::signInResendCodeIn, "Resend code in %1 s"},
    {K::signInChangeNumber, "Change number"},
    {K::signInWaitingForApproval, "Waiting for approval"},
    {K::signInWaitingForOwner, "Waiting for the app owner to approve your sign-in"},
    {K::signInDenied, "Sign-in denied"},
    {K::signInRequestExpired, "Request expired"},
    {K::signInHaveAdminCode, "Enter a one-time code from your admin"},
    {K::signInCodeLabel, "Code"},
    {K::signInIdCodeHelp, "The 12-character sign-in code from your admin"},
    {K::signInCodeNotLatin, "The code has only English letters and digits. Switch the keyboard to English first."},
    {K::signInCodeFull, "The code has 12 characters; it is complete."},
    {K::signInWrongIdOrCode, "Wrong ID or code"},
    {K::signInTooManyAttemptsWait, "Too many attempts. Wait %1 minutes"},
    {K::signInTryAgainInMinutes, "Try again in %1 minutes"},
    {K::signInQrInvalid, "Invalid or expired QR code"},
    {K::signInQrExpired, "QR code expired"},
    {K::signInQrTooManyAttempts, "Too many attempts. Try again later"},
    {K::signInQrTapForNewCode, "Tap to show a new code"},
    {K::signInQrCreateNewCode, "Create new code"},
    {K::signInQrStepOpenApp, "Open ZaviVari on your phone"},
    {K::signInQrStepSettings, "Go to Settings > Active sessions > Link a computer"},
    {K::signInQrStepScan, "Scan this code with your phone"},
};

template <size_t N>
const char *lookUp(const std::pair<L10nKey, const char *> (&table)[N], L10nKey key) {
    for (const auto &[k, text] : table) {
        if (k == key) {
            return text;
        }
    }
    return "";
}

// %1 to %9 are replaced in one pass, so a value holding "%2" stays as it is.
QString fillIn(const QString &pattern, const QStringList &values) {
    QString result;
    result.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1) >= u'1' &&
            pattern.at(i + 1) <= u'9') {
            const int index = pattern.at(i + 1).unicode() - u'1';
            if (index < values.size()) {
                result += values.at(index);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace

const QList<L10nKey> &allL10nKeys() {
    static const QList<L10nKey> keys = [] {
        QList<L10nKey> list;
        for (const auto &[key, name] : keyNames) {
            list.append(key);
        }
        return list;
    }();
    return keys;
}

QString l10nKeyName(L10nKey key) {
    return QString::fromLatin1(lookUp(keyNames, key));
}

std::optional<L10nKey> l10nKeyFromName(const QString &name) {
    for (const auto &[key, keyName] : keyNames) {
        if (name == QLatin1String(keyName)) {
            return key;
        }
    }
    return std::nullopt;
}

QString L10n::text(L10nKey key, const QStringList &values) const {
    return fillIn(QString::fromUtf8(rawText(key)), values);
}

const L10nTh &L10nTh::instance() {
    static const L10nTh strings;
    return strings;
}

const char *L10nTh::rawText(L10nKey key) const {
    return lookUp(thaiTexts, key);
}

const L10nEn &L10nEn::instance() {
    static const L10nEn strings;
    return strings;
}

const char *L10nEn::rawText(L10nKey key) const {
    return lookUp(englishTexts, key);
}

QString canonicalLanguageCode(const QString &languageCode) {
    static const std::pair<const char *, const char *> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    const QString code = languageCode.toLower();
    for (const auto &[old, current] : replaced) {
        if (code == QLatin1String(old)) {
            return QString::fromLatin1(current);
        }
    }
    return code;
}

QString canonicalLanguageCode(const QLocale &locale) {
    if (locale.language() == QLocale::C) {
        return QStringLiteral("en");
    }
    return canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

const L10nDelegate &L10nDelegate::instance() {
    static const L10nDelegate delegate;
    return delegate;
}

bool L10nDelegate::isSupported(const QLocale &locale) const {
    const QString code = canonicalLanguageCode(locale);
    return code == QLatin1String("en") || code == QLatin1String("th");
}

const L10n &L10nDelegate::load(const QLocale &locale) const {
    const QString code = canonicalLanguageCode(locale);
    if (code == QLatin1String("en")) {
        return L10nEn::instance();
    }
    if (code == QLatin1String("th")) {
        return L10nTh::instance();
    }
    throw UnsupportedLocaleException(
        QStringLiteral("L10n.delegate failed to load unsupported locale \"%1\"")
            .arg(locale.bcp47Name()));
}

const L10n &l10nForLocale(const QLocale &locale) {
    if (canonicalLanguageCode(locale) == QLatin1String("th")) {
        return L10nTh::instance();
    }
    return L10nEn::instance();
}

} // namespace zv
