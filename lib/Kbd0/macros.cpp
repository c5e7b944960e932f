// The hot-key handlers that the keyboard module brings along: the
// keystroke recorder (Ctrl-F1), its playback (Ctrl-F2) and the debugger
// breakpoint.
//
// Owns the one recording buffer, its recorded length and the record
// toggle.  It drives the key stream only through KeyRecord, KeyPlay and
// KeyStop.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "lib/Kbd0/kbd0.h"
#include "lib/Kbd0/kbd0int.h"
#include "platform/dos.h"

namespace {

constexpr uint16_t kRecordSize = 1024;

uint8_t g_recording[kRecordSize];
uint16_t g_recordedLength = 0;
bool g_recordOn = false;

// The longest start of the recording, at most len bytes, that holds whole
// keys, so that playback never ends between a 0/0xE0 prefix and its scan
// code (the scan code would otherwise be taken from the next real key).
uint16_t WholeKeys(uint16_t len) {
    uint16_t i = 0;
    while (i < len) {
        uint16_t step = (g_recording[i] == 0 || g_recording[i] == 0xE0) ? 2 : 1;
        if (i + step > len) return i;
        i = uint16_t(i + step);
    }
    return i;
}

}  // namespace

KeyCode KeyRecordToggle(KeyCode key) {
    g_recordOn = !g_recordOn && KeyStreamGetMode() == KeyStreamDirect;
    if (g_recordOn) {
        KeyRecord(g_recording, kRecordSize);
        KeyTone(KeyToneRecordStart);
    } else {
        // The Ctrl-F1 that ends a recording was recorded before its handler
        // ran; it is taken off again.  After a recording that filled the
        // buffer and a refused playback the position can be smaller than
        // that key; the length then stays 0 rather than wrapping around.
        int taken = key >= 256 ? 2 : 1;
        int len = int(KeyStop()) - taken;
        if (len < 0) len = 0;
        if (len > kRecordSize) len = kRecordSize;
        g_recordedLength = WholeKeys(uint16_t(len));
        KeyTone(KeyToneRecordEnd);
    }
    return 0;
}

KeyCode KeyPlayBack(KeyCode) {
    if (KeyStreamGetMode() == KeyStreamDirect) KeyPlay(g_recording, g_recordedLength);
    return 0;
}

uint16_t KeyRecordedLength() { return g_recordedLength; }

namespace {

// True when a debugger traces this process (Linux: a non-zero TracerPid).
bool DebuggerAttached() {
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    const char* p = std::strstr(buf, "TracerPid:");
    if (!p) return false;
    p += 10;
    while (*p == ' ' || *p == '\t') ++p;
    return *p >= '1' && *p <= '9';
}

}  // namespace

KeyCode KeyDebugBreak(KeyCode) {
    if (DebuggerAttached()) std::raise(SIGTRAP);
    return 0;
}
