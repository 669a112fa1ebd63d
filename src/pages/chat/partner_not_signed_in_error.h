#pragma once

#include "api/exception.h"

namespace zv {

// Files sent to a direct chat whose partner has never signed in: nobody could read them.
class PartnerNotSignedInError : public Exception {
public:
    PartnerNotSignedInError()
        : Exception(QStringLiteral("The chat partner has not signed in yet")) {}
};

} // namespace zv
