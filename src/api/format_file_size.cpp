#include "api/format_file_size.h"

#include <cmath>

namespace zv {

QString formatFileSize(qint64 bytes) {
    if (bytes < 1000) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    static const char units[] = "kMGTPEZY";
    // Counted in integers: the logarithm is not exact at the powers of 1000 themselves.
    int exponent = 0;
    for (qint64 rest = bytes; rest >= 1000; rest /= 1000) {
        ++exponent;
    }
    const double value = double(bytes) / std::pow(1000.0, exponent);
    const double rounded = std::round(value);
    const int decimals = rounded > 99 ? 0 : rounded > 9 ? 1 : 2;
    const QString number =
        decimals == 0 ? QString::number(qint64(rounded)) : QString::number(value, 'f', decimals);
    return number + QLatin1Char(' ') + QLatin1Char(units[exponent - 1]) + QLatin1Char('B');
}

} // namespace zv
