#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The formatting items of the composer's context menu, in their order.
namespace ComposerFormat {
Q_NAMESPACE
QML_ELEMENT

enum Value : int { link, checkList, bold, italic, strikethrough };
Q_ENUM_NS(Value)

} // namespace ComposerFormat

// One formatting item of the context menu that formats at once (all but the link).
struct ComposerFormatItem {
    Q_GADGET
    QML_VALUE_TYPE(composerFormatItem)
    Q_PROPERTY(zv::ComposerFormat::Value format MEMBER format)
    Q_PROPERTY(QString label MEMBER label)

public:
    ComposerFormat::Value format = ComposerFormat::bold;
    QString label;
    bool operator==(const ComposerFormatItem &) const = default;
};

// Check list, bold, italic and strikethrough, in the menu's order.
QList<ComposerFormatItem> composerFormatItems();

// A composer text with the span [start, end) formatted, and the end of what replaced it.
struct FormattedText {
    QString text;
    int end = 0;
    bool operator==(const FormattedText &) const = default;
};

// Bold, italic and strikethrough wrap the span in their markdown markers; a check list
// prefixes "- [ ] " to every non-empty line from the one the span starts in, except lines
// that already are items. A link takes formatLink. An empty or inverted span changes nothing.
FormattedText formatComposerText(const QString &text, int start, int end,
                                 ComposerFormat::Value format);

// The address a link's input names: text starting with "http://" or "https://" as a whole
// address, any other text as the authority (user information, host, port) of an "https" address.
struct LinkAddress {
    QString address;
    // Why the input names no address ("Please fill out", "Invalid url"); "" when it does.
    QString error;
};
LinkAddress linkAddressFor(const QString &input);

// The span as the text of a markdown link to the address.
FormattedText formatLink(const QString &text, int start, int end, const QString &address);

} // namespace zv
