#include "app/random_values.h"

#include <QRandomGenerator>

#include <cmath>
#include <stdexcept>

namespace zv {

namespace {
constexpr qint64 largestSupported = 999'999'999'999'999;
} // namespace

RandomDouble appRandomDouble() {
    return [] { return QRandomGenerator::global()->generateDouble(); };
}

qint64 randomIntInRange(qint64 minimum, qint64 maximum, const RandomDouble &random) {
    if (maximum < minimum) {
        throw std::invalid_argument(QString(QString::number(minimum) +
                                            QStringLiteral(" cannot be > ") +
                                            QString::number(maximum))
                                        .toStdString());
    }
    if (minimum < 0 || maximum > largestSupported) {
        const qint64 value = minimum < 0 ? minimum : maximum;
        throw std::invalid_argument(
            QString(QStringLiteral("|") + QString::number(value) +
                    QStringLiteral("| is larger than the maximum supported ") +
                    QString::number(largestSupported))
                .toStdString());
    }
    const double r = random();
    if (!(r >= 0.0 && r < 1.0)) {
        throw std::logic_error("The random generator gave a value outside [0, 1)");
    }
    if (minimum == maximum) {
        return minimum;
    }
    return minimum + qint64(std::floor(r * double(maximum - minimum + 1)));
}

QString randomString(int length, char32_t lowest, char32_t highest, const RandomDouble &random) {
    QString text;
    for (int i = 0; i < length; ++i) {
        const char32_t code = char32_t(randomIntInRange(lowest, highest, random));
        text += QString::fromUcs4(&code, 1);
    }
    return text;
}

} // namespace zv
