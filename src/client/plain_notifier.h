#pragma once

#include <QString>
#include <qcorotask.h>

namespace zv {

// Shows one desktop notification with a title and a text.
class PlainNotifier {
public:
    virtual ~PlainNotifier() = default;
    virtual QCoro::Task<void> showPlainNotification(QString title, QString body) = 0;
};

} // namespace zv
