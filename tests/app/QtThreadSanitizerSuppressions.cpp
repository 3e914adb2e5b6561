// Built into the desktop program's tests under ThreadSanitizer only. Qt is
// not built with the sanitizer: its own worker threads (the pool that
// converts and scales images for the windows) synchronise in code the
// sanitizer cannot see, so what Qt's libraries allocate, copy and free is not
// followed. Races in this program's code, called from Qt's event loop or not,
// are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n";
}
