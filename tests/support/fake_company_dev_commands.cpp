#include "fake_company_dev_commands.h"

#include <QJsonObject>

namespace zv::testing {

namespace {

const QString usage = QStringLiteral("Commands: approve, deny, qr <user id>");

} // namespace

FakeCompanyDevCommands::FakeCompanyDevCommands(FakeCompanyServer &company)
    : company_(company) {
    company_.server().route(
        "*", QStringLiteral("/dev/{command}"), [this](const RecordedRequest &request) {
            QString line = request.params.value(QStringLiteral("command"));
            const QString user = request.queryValue(QStringLiteral("user"));
            if (!user.isEmpty()) {
                line += QLatin1Char(' ') + user;
            }
            const Outcome outcome = run(line);
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("done"), outcome.done},
                                                      {QStringLiteral("message"), outcome.message}},
                                          outcome.done ? 200 : 409);
        });
}

FakeCompanyDevCommands::Outcome FakeCompanyDevCommands::run(const QString &line) {
    const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return {false, usage};
    }
    const QString &command = words[0];
    if ((command == QLatin1String("approve") || command == QLatin1String("deny")) &&
        words.size() == 1) {
        const QString requestId = company_.lastRequestId();
        if (requestId.isEmpty()) {
            return {false, QStringLiteral("No sign-in is waiting for approval")};
        }
        if (command == QLatin1String("approve")) {
            company_.grantApproval(requestId);
            return {true, QStringLiteral("Approved request ") + requestId};
        }
        company_.denyApproval(requestId);
        return {true, QStringLiteral("Denied request ") + requestId};
    }
    if (command == QLatin1String("qr") && words.size() == 2) {
        const QStringList sessions = company_.qrSessionIds();
        if (sessions.isEmpty()) {
            return {false, QStringLiteral("No QR code is shown yet")};
        }
        company_.approveQrSession(sessions.last(), words[1]);
        return {true, QStringLiteral("Approved QR session ") + sessions.last() +
                          QStringLiteral(" as ") + words[1]};
    }
    return {false, usage};
}

QStringList FakeCompanyDevCommands::curlCommands() const {
    const QString base = company_.server().baseUrl().toString() + QStringLiteral("/dev/");
    return {QStringLiteral("curl ") + base + QStringLiteral("approve"),
            QStringLiteral("curl ") + base + QStringLiteral("deny"),
            QStringLiteral("curl '") + base + QStringLiteral("qr?user=@alice:localhost'")};
}

} // namespace zv::testing
