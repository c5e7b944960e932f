// The leak check of sanitizer builds, run where the program ends through
// _exit (which skips the check the sanitizer runs at a normal exit).
#include "platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUIB_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIB_LEAK_CHECK 1
#endif
#endif

#ifdef QUIB_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

void PlatLeakCheck() {
#ifdef QUIB_LEAK_CHECK
    // Ends the process with the sanitizer's report when something leaked
    // (and does nothing when leak detection is off).
    __lsan_do_leak_check();
#endif
}
