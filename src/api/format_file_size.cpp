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

QString formatByteCount(qint64 bytes) {
    double value = double(bytes);
    int step = 0;
    while (value >= 1000 && step < 3) {
        value /= 1000;
        ++step;
    }
    static const char *const units[] = {"Bytes", "KB", "MB", "GB"};
    const QString number =
        step == 0 ? QString::number(std::llround(value)) : QString::number(value, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[step]);
}

} // namespace zv
