#pragma once

#include "app/ok_cancel_result.h"
#include "services/l10n.h"

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

// What opening a link needs of the page it is opened from.
class UrlLauncherHost {
public:
    virtual ~UrlLauncherHost() = default;
    // The app's message bar for 4 seconds.
    virtual void showMessage(const QString &text) = 0;
    virtual QCoro::Task<std::optional<OkCancelResult>>
    askOkCancel(QString title, QString message, QString okLabel, QString cancelLabel) = 0;
    // Whether the page is still shown.
    virtual bool isMounted() const = 0;
    // Hands the address to the operating system to open in an external application.
    virtual void openExternally(const QString &address) = 0;
};

// Opens a link the user tapped, asking first when the link could mislead.
class UrlLauncher {
public:
    UrlLauncher(UrlLauncherHost &host);

    // The shown name is the text the user saw for the link, when it was not the link itself.
    QCoro::Task<void> launch(QString link, std::optional<QString> shownName = std::nullopt);

private:
    QCoro::Task<bool> confirm(const QString &link);

    UrlLauncherHost &host_;
};

// One host label in ASCII: as it is when it is ASCII, else "xn--" and its Punycode.
QString hostLabelToAscii(const QString &label);
// RFC 3492 Punycode of the text, ASCII characters copied unchanged.
QString punycodeEncode(const QString &input);

} // namespace zv
