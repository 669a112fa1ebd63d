#pragma once

#include <QString>

namespace zv {

// Whether a link of a message may be drawn and sent as a link: its scheme is one the app
// opens ("http", "https", "mailto", "tel", "geo", "matrix"). Any other address
// ("javascript:", "data:", "file:", a relative path) stays the text it links.
bool isOpenableLink(const QString &href);

} // namespace zv
