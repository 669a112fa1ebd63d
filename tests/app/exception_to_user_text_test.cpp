#include "api/http_client.h"
#include "api/matrix_exception.h"
#include "app/exception_to_user_text.h"
#include "app/startup_services.h"
#include "client/client_types.h"
#include "company/http/company_server_only_exception.h"
#include "encryption/secret_storage.h"
#include "pages/chat/partner_not_signed_in_error.h"
#include "support/language_scope.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

template <typename E>
std::exception_ptr errorOf(E e) {
    return std::make_exception_ptr(std::move(e));
}

MatrixException matrixError(QJsonObject body, int status = 400) {
    HttpResponse response;
    response.statusCode = status;
    return MatrixException(std::move(body), response);
}

TEST(ExceptionToUserTextTest, EachKindOfErrorHasItsSentence) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        std::optional<ExceptionContext> context;
        const char *english;
        const char *thai;
    };
    const Case cases[] = {
        {"file over the upload limit", errorOf(FileTooLargeException(12'500'000, 10'000'000)),
         std::nullopt, "Unable to send! The server only supports attachments up to 10.0 MB.",
         "ส่งไม่ได้! เซิร์ฟเวอร์รองรับไฟล์แนบขนาดไม่เกิน 10.0 MB"},
        {"file over the upload limit while joining", errorOf(FileTooLargeException(2000, 1500)),
         ExceptionContext::joinRoom,
         "Unable to send! The server only supports attachments up to 1.50 kB.",
         "ส่งไม่ได้! เซิร์ฟเวอร์รองรับไฟล์แนบขนาดไม่เกิน 1.50 kB"},
        {"partner not signed in", errorOf(PartnerNotSignedInError()), std::nullopt,
         "The other party is currently not logged in and therefore cannot receive messages!",
         "อีกฝ่ายยังไม่ได้เข้าสู่ระบบ จึงยังรับข้อความไม่ได้!"},
        {"wrong recovery key", errorOf(InvalidSecretStorageKeyError()), std::nullopt,
         "Couldn't complete this. Try again.", "ทำรายการไม่ได้ ลองอีกครั้ง"},
        {"rate limited", errorOf(matrixError({{"errcode", "M_LIMIT_EXCEEDED"}})), std::nullopt,
         "Too many requests. Please try again later!", "มีคำขอมากเกินไป โปรดลองใหม่ภายหลัง!"},
        {"401 without errcode", errorOf(matrixError({}, 401)), std::nullopt, "No permission",
         "ไม่มีสิทธิ์"},
        {"not found while joining",
         errorOf(matrixError({{"errcode", "M_NOT_FOUND"}, {"error", "No room"}})),
         ExceptionContext::joinRoom,
         "Unable to join chat. Maybe the other party has already closed the conversation.",
         "เข้าร่วมแชทไม่ได้ อีกฝ่ายอาจปิดการสนทนาไปแล้ว"},
        {"not found elsewhere",
         errorOf(matrixError({{"errcode", "M_NOT_FOUND"}, {"error", "No room"}})), std::nullopt,
         "The server has replied with an error message: No room",
         "เซิร์ฟเวอร์ตอบกลับด้วยข้อผิดพลาด: No room"},
        {"canceled", errorOf(RunnerChannelException("CANCELED", "whatever")), std::nullopt,
         "The process was canceled.", "ยกเลิกการดำเนินการแล้ว"},
        {"channel message", errorOf(RunnerChannelException("E", "Disk full")), std::nullopt,
         "Disk full", "Disk full"},
        {"transport", errorOf(HttpException("refused")), std::nullopt,
         "No connection to the server", "ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์"},
        {"foreign server",
         errorOf(CompanyServerOnlyException("not a company server", QUrl("https://evil.example"))),
         std::nullopt, "No connection to the server", "ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์"},
        {"sync unreachable", errorOf(SyncConnectionException()), std::nullopt,
         "No connection to the server", "ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์"},
        {"text", errorOf(UserTextException("Pick a file first")), std::nullopt, "Pick a file first",
         "Pick a file first"},
        {"channel without message while joining", errorOf(RunnerChannelException("E")),
         ExceptionContext::joinRoom,
         "Unable to join chat. Maybe the other party has already closed the conversation.",
         "เข้าร่วมแชทไม่ได้ อีกฝ่ายอาจปิดการสนทนาไปแล้ว"},
        {"anything else", errorOf(Exception("odd")), std::nullopt,
         "Unfortunately, an unexpected error has occurred: odd", "ขออภัย เกิดข้อผิดพลาดที่ไม่คาดคิด: odd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing::inLanguage(Language::english,
                                      [&] { return exceptionToUserText(c.error, c.context); }),
                  QString::fromUtf8(c.english));
        EXPECT_EQ(testing::inLanguage(Language::thai,
                                      [&] { return exceptionToUserText(c.error, c.context); }),
                  QString::fromUtf8(c.thai));
    }
}

TEST(ExceptionToUserTextTest, AFileTooLargeIsTheServersOwnRefusal) {
    const FileTooLargeException e(12'500'000, 10'000'000);
    EXPECT_EQ(e.error(), MatrixError::M_TOO_LARGE);
    EXPECT_EQ(e.errorMessage(),
              QStringLiteral("File size 12.5 MB exceeds allowed maximum of 10.0 MB"));
    EXPECT_EQ(e.fileSize(), 12'500'000);
    EXPECT_EQ(e.maxFileSize(), 10'000'000);
}

TEST(FormatFileSizeTest, WritesBytesForPeople) {
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 B"},           {999, "999 B"},          {1000, "1.00 kB"},  {1500, "1.50 kB"},
        {10240, "10.2 kB"},   {15000, "15.0 kB"},      {150000, "150 kB"}, {999999, "1000 kB"},
        {1000000, "1.00 MB"}, {2500000000, "2.50 GB"},
    };
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(formatFileSize(bytes), QString::fromLatin1(text));
    }
}

} // namespace
} // namespace zv
