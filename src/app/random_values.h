#pragma once

#include <QString>

#include <functional>

namespace zv {

// A double in [0, 1); the app's generator unless a test hands in its own.
using RandomDouble = std::function<double()>;
RandomDouble appRandomDouble();

// An integer in [minimum, maximum]. Fails with std::invalid_argument when maximum is
// below minimum, minimum is negative or maximum is above 999999999999999, and with
// std::logic_error when the generator gives a value outside [0, 1).
qint64 randomIntInRange(qint64 minimum, qint64 maximum,
                        const RandomDouble &random = appRandomDouble());

// `length` characters, each with a random code in [lowest, highest].
QString randomString(int length, char32_t lowest, char32_t highest,
                     const RandomDouble &random = appRandomDouble());

} // namespace zv
