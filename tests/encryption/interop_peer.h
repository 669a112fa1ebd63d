#pragma once

#include "support/coro.h"
#include "support/test_inputs.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace zv::testing {

// The independent Matrix implementation of tests/olm_peer (matrix-sdk-crypto-wasm under
// Node.js), driven one JSON command per line. It talks to the fake homeserver over HTTP,
// so the test's event loop runs while it works.
class InteropPeer {
public:
    static QString script() { return QStringLiteral(ZV_SOURCE_DIR "/tests/olm_peer/peer.js"); }

    // Empty when the peer can run; otherwise a line naming what is missing. The test script
    // installs both (scripts/install-deps.sh --test); a clone of the repository alone has
    // neither, so a test needing the peer starts with ZV_REQUIRE_TEST_INPUT(missing()).
    static QString missing() {
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) {
            return QStringLiteral("The interoperability peer cannot run: node not found on PATH");
        }
        const QString package = QStringLiteral(
            ZV_SOURCE_DIR "/tests/olm_peer/node_modules/@matrix-org/matrix-sdk-crypto-wasm");
        if (!QFile::exists(package + "/package.json")) {
            return QStringLiteral("The interoperability peer is not installed: ") + package +
                   QStringLiteral(" not found (scripts/install-deps.sh --test installs it)");
        }
        return {};
    }

    InteropPeer() {
        process_.setProgram(QStringLiteral("node"));
        process_.setArguments({script()});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~InteropPeer() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }

    // Sends the command and gives the answer; fails the test when the peer reports an error.
    QJsonObject call(QJsonObject command, int timeoutMs = 20000) {
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        const bool answered =
            processEventsUntil([this] { return process_.canReadLine(); }, timeoutMs);
        if (!answered) {
            ADD_FAILURE() << "The peer did not answer "
                          << command.value("cmd").toString().toStdString();
            return {};
        }
        const QJsonObject reply = QJsonDocument::fromJson(process_.readLine()).object();
        if (!reply.value(QStringLiteral("ok")).toBool()) {
            ADD_FAILURE() << "The peer failed: "
                          << reply.value(QStringLiteral("error")).toString().toStdString();
        }
        return reply;
    }

private:
    QProcess process_;
};

} // namespace zv::testing
