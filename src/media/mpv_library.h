#pragma once

#include <QString>

namespace zv {

// libmpv and the decoders it brings (over 160 libraries, a fifth of the app's resident memory
// at a warm start) are loaded when something first plays, not when the app starts. The
// functions of its client API that the app calls are defined in mpv_library.cpp and forward
// to the loaded library; without it, `mpv_create` gives no handle.
class MpvLibrary {
public:
    // Loads the library on the first call, from any thread; later calls answer at once.
    static bool isAvailable();
    // Why it could not be loaded; empty when it was.
    static QString loadError();
};

} // namespace zv
