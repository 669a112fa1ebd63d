#pragma once

#include "room/gumbo_tree.h"

#include <QtGlobal>

namespace zv {

// What one formatted body may hold, drawn or sent: the formatted-message renderer draws
// no more, and the composer's markdown conversion makes no more.
namespace markupBounds {

// Elements nested deeper keep only their text.
inline constexpr int maxDepth = GumboDocument::maxDepth;
// Per table.
inline constexpr qsizetype maxTableRows = 200;
inline constexpr qsizetype maxTableColumns = 30;
// Over all tables of one body.
inline constexpr qsizetype maxTableCells = 3000;

} // namespace markupBounds

} // namespace zv
