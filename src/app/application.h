#pragma once

namespace zv {

// The process entry: builds the Qt application and runs its event loop.
int runApplication(int argc, char **argv);

} // namespace zv
