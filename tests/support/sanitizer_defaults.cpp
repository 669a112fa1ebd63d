// Sanitizer settings built into every test executable, so they hold however
// the tests are started (ctest, by hand, a debugger). Options given in the
// environment still take precedence.

extern "C" {

const char *__asan_default_options() {
    return "detect_leaks=1:strict_string_checks=1";
}

const char *__ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks inside third-party libraries that the project cannot fix: PulseAudio
// when Qt Multimedia plays, GStreamer's elements when it records (also their
// blocks from GLib's allocator, whose recorded stack ends in GLib: the default
// unwinder stops in GStreamer's frames, which carry no frame pointers), SDL's audio
// start that libmpv tries last when no sound device opens, fontconfig's caches
// kept to the end of the process when QML draws text, D-Bus connection state,
// and ffmpeg's decoder threads, which libmpv's first-frame reading starts and
// which now and then still hold a block of av_malloc when the process ends.
//
// Qt 6.4's software scene graph (what offscreen windows use) frees the
// texture of an image only at the frame after the image goes, and never when
// the window goes. An image item still showing when its window is deleted
// (an icon with a colour, whose picture is not cached) dies after the
// window's render context has shut down, so its texture is queued for a
// frame that never comes. Newer Qt frees them with the window. The texture
// and the picture it holds form one unreachable group; LeakSanitizer then
// also ignores what a suppressed block reaches, so naming the texture's own
// constructor (the only Qt frame the default unwinder shows for it) covers
// the group; what it hides is a leaked scene-graph texture and what that
// texture holds, nothing else.
const char *__lsan_default_suppressions() {
    return "leak:libpulse\n"
           "leak:libgst\n"
           "leak:libglib-2.0\n"
           "leak:libSDL2\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libavutil\n"
           "leak:QSGTexture::QSGTexture\n";
}

} // extern "C"
