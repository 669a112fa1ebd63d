#pragma once

#include "room/event.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace zv {

// The distinct web links of a message in first-found order: those of its plain text (an
// address starting "www." gets https), then the targets of the formatted body's links, none
// of them inside the quoted reply. Only http and https links with a host that is not the
// Matrix permalink host count.
QList<QUrl> extractMessageLinks(const QString &plainText, const QString &formattedBody);

struct MessageLink {
    Event event;
    QUrl link;
};

// What the chat info tabs list from a chat's messages, newest first.
struct ChatInfoItems {
    QList<Event> media;
    QList<Event> files;
    QList<Event> voice;
    QList<MessageLink> links;
};

// Sorts the messages of a timeline (newest first) into the tabs: redacted messages and edits
// are left out, each message is taken in the version `shownVersion` gives.
ChatInfoItems collectChatInfoItems(const QList<Event> &newestFirst,
                                   const std::function<Event(const Event &)> &shownVersion);

} // namespace zv
