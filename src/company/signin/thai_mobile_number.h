#pragma once

#include <QString>

#include <optional>

namespace zv {

// The ten digits of a Thai mobile number, starting "06", "08" or "09", from the ways people
// write it: with "+66" or "66" in front, without the leading 0, with spaces and "-".
std::optional<QString> normalizeThaiMobileNumber(const QString &text);

// "081-234-5678" for "0812345678".
QString formatPhoneNumber(const QString &normalized);
// A phone number as the profile card shows it: the digits of the text, "66" in front read as
// "0"; ten digits starting with 0 show as "081-234-5678", anything else as it was given.
QString formatThaiPhoneNumber(const QString &text);
// "081-xxx-x678" for "0812345678".
QString maskPhoneNumber(const QString &normalized);

} // namespace zv
