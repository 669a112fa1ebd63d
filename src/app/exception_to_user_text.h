#pragma once

#include "api/exception.h"
#include "api/format_file_size.h"
#include "services/l10n.h"

#include <QString>

#include <exception>
#include <optional>

namespace zv {

// What a failed action was doing, where that changes the failure text.
enum class ExceptionContext { joinRoom };

// A text that is itself the error; users see it as it is.
class UserTextException : public Exception {
public:
    using Exception::Exception;
};

// One sentence for the user about any error; never fails.
QString exceptionToUserText(const std::exception_ptr &error,
                            std::optional<ExceptionContext> context = std::nullopt);

} // namespace zv
