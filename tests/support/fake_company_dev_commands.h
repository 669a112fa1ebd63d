#pragma once

#include "fake_company_server.h"

#include <QString>
#include <QStringList>

namespace zv::testing {

// The development server's commands, which play the phone that is already signed in:
// "approve" and "deny" decide the newest sign-in waiting for approval, "qr <user id>"
// approves the newest QR code as that user. They are read from standard input and served
// as requests to "/dev/<command>" on the company server's loopback port (the user id of
// "qr" in the query item "user"), so they also work where standard input is not a terminal.
class FakeCompanyDevCommands {
public:
    explicit FakeCompanyDevCommands(FakeCompanyServer &company);

    struct Outcome {
        // False for an unknown command or when nothing waits for the decision.
        bool done = false;
        QString message;
    };

    // Runs one command line.
    Outcome run(const QString &line);
    // The commands as curl calls against the company server.
    QStringList curlCommands() const;

private:
    FakeCompanyServer &company_;
};

} // namespace zv::testing
