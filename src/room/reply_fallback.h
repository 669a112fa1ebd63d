#pragma once

#include <QString>

namespace zv {

struct MatrixEvent;

// Whether the event answers another one: its "m.relates_to" holds "m.in_reply_to".
bool isReply(const MatrixEvent &event);

// A reply's plain body without the quote of the answered event that it starts with
// ("> <@sender> first line", more "> " lines, then an empty line). The body of any other
// event, or a reply's body that does not start with such a quote, comes back as it is: a
// message that merely begins with a "> " quote keeps it.
QString withoutReplyFallback(const MatrixEvent &event, const QString &body);

// A reply's formatted body without the <mx-reply> block it starts with; any other
// formatted body as it is.
QString withoutReplyFallbackHtml(const MatrixEvent &event, const QString &formattedBody);

} // namespace zv
