/*
 * Turns a picture into a short base-83 text of cosine components and such a text back into a small
 * blurred picture. Both directions work in linear light and share one layout: a digit for the
 * component counts, a digit for the largest AC amplitude, four digits for the average colour (DC),
 * then two digits for each further component, row by row. The encoder quantises what the decoder
 * expands, so the helpers come in pairs that must change together. Nothing is kept between calls.
 */
#include "media/blurhash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

namespace zv {

namespace {

// A character's position here is its digit value, so the order is part of the format: 'A' is 10
// and 'L' is 21.
constexpr std::string_view base83Digits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";

// -1 for a text with a character outside the alphabet.
int decode83(QStringView text) {
    // At most four digits are decoded at once, and 83^4 - 1 = 47458320 fits an int.
    int value = 0;
    for (const QChar c : text) {
        // The range check comes before the narrowing to char; without it U+0130 would be cut to
        // 0x30 and pass as '0'.
        const size_t digit =
            c.unicode() < 128 ? base83Digits.find(char(c.unicode())) : std::string_view::npos;
        if (digit == std::string_view::npos) {
            return -1;
        }
        value = value * 83 + int(digit);
    }
    return value;
}

float srgbToLinear(int value) {
    const float v = float(value) / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

int linearToSrgb(float value) {
    // Sums of cosines can leave 0 to 1, so the value is clamped before it becomes a byte.
    const float v = std::clamp(value, 0.0f, 1.0f);
    const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return int(std::lround(s * 255.0f));
}

// Keeps the sign that squaring would lose, and takes the root of the absolute value, as pow gives
// NaN for a negative base with a fractional exponent.
float signedPow(float value, float exponent) {
    return std::copysign(std::pow(std::abs(value), exponent), value);
}

// Appends exactly `length` digits, most significant first, padded with '0': 100 in two digits is 1
// * 83 + 17, "1H".
void encode83(int value, int length, QString &out) {
    for (int i = 1; i <= length; ++i) {
        int divisor = 1;
        for (int k = 0; k < length - i; ++k) {
            divisor *= 83;
        }
        out.append(QLatin1Char(base83Digits[size_t((value / divisor) % 83)]));
    }
}

// Maps -maxValue..maxValue to 0..18 with 9 as zero: 0 gives floor(9.5) = 9, maxValue gives 18,
// -maxValue gives 0. The square root leaves finer steps for small amplitudes; the clamp catches
// values slightly above the quantised maximum.
int quantiseAc(float value, float maxValue) {
    const float scaled = signedPow(value / maxValue, 0.5f) * 9.0f + 9.5f;
    return std::clamp(int(std::floor(scaled)), 0, 18);
}

} // namespace

QString encodeBlurhash(const QImage &source, int xComponents, int yComponents) {
    if (source.isNull() || xComponents < 1 || xComponents > 9 || yComponents < 1 ||
        yComponents > 9) {
        return {};
    }
    // The work grows with pixels times components, hence the small copy. RGB32 lets each scan line
    // be read as QRgb below.
    const QImage image = (source.width() > 64 || source.height() > 64
                              ? source.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : source)
                             .convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    constexpr float pi = std::numbers::pi_v<float>;
    std::vector<std::array<float, 3>> factors(size_t(xComponents * yComponents), {0, 0, 0});
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::array<float, 3> linear{srgbToLinear(qRed(line[x])),
                                              srgbToLinear(qGreen(line[x])),
                                              srgbToLinear(qBlue(line[x]))};
            // Each factor sums the picture weighted by one cosine pattern; i = j = 0 has weight 1
            // everywhere and so sums the plain colour.
            for (int j = 0; j < yComponents; ++j) {
                const float cy = std::cos(pi * float(j * y) / float(height));
                for (int i = 0; i < xComponents; ++i) {
                    const float basis = std::cos(pi * float(i * x) / float(width)) * cy;
                    auto &factor = factors[size_t(i + j * xComponents)];
                    factor[0] += basis * linear[0];
                    factor[1] += basis * linear[1];
                    factor[2] += basis * linear[2];
                }
            }
        }
    }
    for (int j = 0; j < yComponents; ++j) {
        for (int i = 0; i < xComponents; ++i) {
            // Dividing by the pixel count makes the DC factor the average colour; the cosine
            // factors need twice that for the decoder's plain sum to restore their amplitude.
            const float normalisation = (i == 0 && j == 0 ? 1.0f : 2.0f) / float(width * height);
            for (float &channel : factors[size_t(i + j * xComponents)]) {
                channel *= normalisation;
            }
        }
    }

    QString hash;
    // 4 x 3 components give 3 + 2 * 9 = 21, written as 'L'.
    encode83((xComponents - 1) + (yComponents - 1) * 9, 1, hash);
    float maxValue = 1.0f;
    if (factors.size() > 1) {
        float actualMax = 0.0f;
        for (size_t k = 1; k < factors.size(); ++k) {
            for (const float channel : factors[k]) {
                actualMax = std::max(actualMax, std::abs(channel));
            }
        }
        // The AC values are scaled by the maximum as the decoder will read it, not by the exact
        // one: 0.3 gives floor(49.3) = 49, read back as 50 / 166. The + 1 also keeps the divisor
        // above zero for a picture of one colour.
        const int quantisedMax = std::clamp(int(std::floor(actualMax * 166.0f - 0.5f)), 0, 82);
        maxValue = float(quantisedMax + 1) / 166.0f;
        encode83(quantisedMax, 1, hash);
    } else {
        encode83(0, 1, hash);
    }
    const auto &dc = factors[0];
    encode83((linearToSrgb(dc[0]) << 16) + (linearToSrgb(dc[1]) << 8) + linearToSrgb(dc[2]), 4,
             hash);
    for (size_t k = 1; k < factors.size(); ++k) {
        const auto &ac = factors[k];
        // Three values of 0 to 18 make one number of at most 6858, below 83 * 83 = 6889, so two
        // digits hold it.
        encode83(quantiseAc(ac[0], maxValue) * 19 * 19 + quantiseAc(ac[1], maxValue) * 19 +
                     quantiseAc(ac[2], maxValue),
                 2, hash);
    }
    return hash;
}

QImage decodeBlurhash(const QString &hash, int width, int height) {
    if (hash.size() < 6 || width < 1 || height < 1 || width > 512 || height > 512) {
        return {};
    }
    const int sizeFlag = decode83(QStringView(hash).left(1));
    if (sizeFlag < 0) {
        return {};
    }
    const int columns = sizeFlag % 9 + 1;
    const int rows = sizeFlag / 9 + 1;
    // 1 + 1 + 4 + 2 * (columns * rows - 1) characters; 4 x 3 components need 28. The exact length
    // keeps the reads below inside the text.
    if (hash.size() != 4 + 2 * columns * rows) {
        return {};
    }
    const int quantisedMax = decode83(QStringView(hash).mid(1, 1));
    const int dc = decode83(QStringView(hash).mid(2, 4));
    if (quantisedMax < 0 || dc < 0) {
        return {};
    }
    const float maxValue = float(quantisedMax + 1) / 166.0f;

    std::vector<std::array<float, 3>> colours(size_t(columns * rows));
    colours[0] = {srgbToLinear(dc >> 16), srgbToLinear((dc >> 8) & 255), srgbToLinear(dc & 255)};
    for (int i = 1; i < columns * rows; ++i) {
        // Component 1 starts at character 6, right after the DC digits.
        const int ac = decode83(QStringView(hash).mid(4 + 2 * i, 2));
        if (ac < 0) {
            return {};
        }
        const auto component = [maxValue](int q) {
            // Reverses quantiseAc: 9 gives 0, 18 gives maxValue and 0 gives -maxValue.
            return signedPow((float(q) - 9.0f) / 9.0f, 2.0f) * maxValue;
        };
        colours[size_t(i)] = {component(ac / (19 * 19)), component((ac / 19) % 19),
                              component(ac % 19)};
    }

    QImage image(width, height, QImage::Format_RGB32);
    constexpr float pi = std::numbers::pi_v<float>;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            std::array<float, 3> pixel{0, 0, 0};
            // The same cosines as in the encoder, scaled to the output size, so the size need not
            // match the source's.
            for (int j = 0; j < rows; ++j) {
                const float cy = std::cos(pi * float(y * j) / float(height));
                for (int i = 0; i < columns; ++i) {
                    const float basis = std::cos(pi * float(x * i) / float(width)) * cy;
                    const auto &colour = colours[size_t(i + j * columns)];
                    pixel[0] += colour[0] * basis;
                    pixel[1] += colour[1] * basis;
                    pixel[2] += colour[2] * basis;
                }
            }
            line[x] = qRgb(linearToSrgb(pixel[0]), linearToSrgb(pixel[1]), linearToSrgb(pixel[2]));
        }
    }
    return image;
}

QSize blurhashPreviewSize(int width, int height) {
    constexpr int longSide = 32;
    if (width <= 0 || height <= 0) {
        return {longSide, longSide};
    }
    const double ratio = double(width) / double(height);
    if (ratio > 1) {
        // 1920 x 1080 gives 32 x 18; a very wide 10000 x 10 would round to 0 and is kept at 1.
        return {longSide, std::max(1, int(std::lround(longSide / ratio)))};
    }
    return {std::max(1, int(std::lround(ratio * longSide))), longSide};
}

} // namespace zv
