#pragma once

#include <QString>

namespace zv {

// "https://" + the permalink host of the company profile + "/#/". A link is this
// prefix followed by a Matrix identifier.
QString matrixPermalinkPrefix();
// The permalink host of the company profile.
QString matrixPermalinkHost();

} // namespace zv
