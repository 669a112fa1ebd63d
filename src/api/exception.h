#pragma once

#include <QString>

#include <exception>

namespace zv {

// Base of the system's own failures: a message text that callers show or log.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString &message() const { return message_; }
    virtual QString toString() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// Text of any caught exception, for logs and error reports.
QString exceptionText(const std::exception &e);
QString exceptionText(const std::exception_ptr &e);

} // namespace zv
