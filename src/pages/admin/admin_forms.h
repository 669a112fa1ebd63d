#pragma once

#include <QString>

#include <optional>

namespace zv {

// The reporter's own words and the reported message they quoted line by line at the end
// ("> " before each line).
struct ReportReasonParts {
    QString words;
    QString quote;

    bool operator==(const ReportReasonParts &) const = default;
};
ReportReasonParts splitReportReason(const QString &reason);

// An optional username of a new employee: empty, or small letters, digits and ". _ = - /",
// not digits alone.
bool isValidEmployeeUsername(const QString &text);

// The routes of the administration pages; ids are percent-encoded so that one holding "?",
// "&", "#" or "/" opens its own page.
QString adminEmployeeRoute(const QString &userId);
// The reported message in its chat.
QString reportedMessageRoute(const QString &roomId, const QString &eventId);

// What "Copy" puts on the clipboard for an issued sign-in ID and code.
QString loginCredentialsText(const QString &loginId, const QString &code);

} // namespace zv
