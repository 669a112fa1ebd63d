#pragma once

#include <QString>
#include <QtGlobal>

namespace zv {

// A byte count for people: "999 B", "1.50 kB", "10.2 kB", "150 kB", "1.00 MB".
QString formatFileSize(qint64 bytes);

// "999 Bytes", "1.0 KB", "1.5 MB", "2500.0 GB": steps of 1000, one decimal past bytes.
QString formatByteCount(qint64 bytes);

} // namespace zv
