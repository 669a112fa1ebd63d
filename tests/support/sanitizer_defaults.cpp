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
// when Qt Multimedia plays, fontconfig's caches kept to the end of the
// process when QML draws text, and D-Bus connection state.
const char *__lsan_default_suppressions() {
    return "leak:libpulse\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n";
}

} // extern "C"
