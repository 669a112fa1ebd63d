/*
 * Builds the random letters for ids, the Matrix error answers and the state event test that the
 * fake homeserver's sources use.
 */
#pragma once

#include "fake_http_server.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>

// What the source files of the fake homeserver share.
namespace zv::testing::fake_homeserver_detail {

inline const QString clientPrefix = QStringLiteral("/_matrix/client/v3");

// Upper and lower case ASCII letters; a length of 0 or less gives an empty string.
inline QString randomLetters(int length) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QString text;
    for (int i = 0; i < length; ++i) {
        text += alphabet[QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()))];
    }
    return text;
}

inline ScriptedResponse error(int status, const char *errcode, const char *message) {
    return ScriptedResponse::matrixError(status, QString::fromLatin1(errcode),
                                         QString::fromLatin1(message));
}

// Presence of the key decides, not its value: "state_key": "" still makes a state event.
inline bool isState(const QJsonObject &event) {
    return event.contains(QStringLiteral("state_key"));
}

} // namespace zv::testing::fake_homeserver_detail
