/*
 * Stores exception messages and turns any caught exception into text, preferring toString for the
 * program's own types.
 */
#include "api/exception.h"

namespace zv {

// The UTF-8 copy is kept as a member because what() returns a pointer into it; it is built from
// message_, which must stay declared first.
Exception::Exception(QString message)
    : message_(std::move(message))
    , what_(message_.toUtf8()) {}

QString exceptionText(const std::exception &e) {
    if (const auto *own = dynamic_cast<const Exception *>(&e)) {
        return own->toString();
    }
    return QString::fromUtf8(e.what());
}

QString exceptionText(const std::exception_ptr &e) {
    // Rethrowing a null pointer is undefined, so null gives an empty text.
    if (!e) {
        return {};
    }
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return exceptionText(ex);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace zv
