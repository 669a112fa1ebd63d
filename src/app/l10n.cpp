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
