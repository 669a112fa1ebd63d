#pragma once

#include "api/exception.h"

#include <QSet>
#include <QString>

namespace zv {

// The server offers no login type this application can use.
class BadServerLoginTypesException : public Exception {
public:
    BadServerLoginTypesException(QSet<QString> serverLoginTypes, QSet<QString> supportedLoginTypes);

    const QSet<QString> &serverLoginTypes() const { return serverLoginTypes_; }
    const QSet<QString> &supportedLoginTypes() const { return supportedLoginTypes_; }

private:
    QSet<QString> serverLoginTypes_;
    QSet<QString> supportedLoginTypes_;
};

// "{a, b}", sorted so that texts built from a set read the same every time.
QString setText(const QSet<QString> &set);

} // namespace zv
