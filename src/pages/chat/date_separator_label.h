#pragma once

#include <QDateTime>
#include <QString>

namespace zv {

// The label of the date chip above the first item of a day, in the app's language:
// "Today", "Yesterday", the weekday within the last week, else the date.
QString dateSeparatorLabel(const QDateTime &time, const QDateTime &now);

} // namespace zv
