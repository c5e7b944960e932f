// Feeds arbitrary terminal input to the key decoder.  The first byte picks
// how the rest arrives: in chunks of 1 to 8 bytes, as from a slow line.
// Decoding it chunk by chunk (and giving up on a prefix only at the end)
// must use every byte exactly once and give the same keys as decoding the
// whole input at once (mouse reports included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/term/keydecode.h"

namespace {

struct Key {
    size_t used;
    KeyPair pair;
    MouseEvent mouse;
};

// Decodes buf[0..len) as far as possible; with final, all of it.
size_t DecodeSome(const uint8_t* buf, size_t len, bool final, std::vector<Key>* out) {
    size_t at = 0;
    while (at < len) {
        KeyPair k{0xAA, 0xAA};
        MouseEvent m{};
        size_t n = KeyDecode(buf + at, len - at, final, &k, &m);
        if (n > len - at) std::abort();
        if (n == 0) {
            if (final) std::abort();
            break;
        }
        if (k.ch == 0xAA && k.scan == 0xAA) std::abort();   // no pair written
        if (k.ch == 0 && k.scan == MouseScan) {
            // A mouse event is one of the four kinds, a cell of a 16-bit
            // screen, a real button and no unknown modifier.
            if (m.kind < MousePress || m.kind > MouseWheelDown || m.clicks != 1 || m.button > 2 ||
                (m.mods & ~7u) || m.row == 0xFFFF || m.col == 0xFFFF)
                std::abort();
        } else {
            m = MouseEvent{};
        }
        out->push_back({n, k, m});
        at += n;
    }
    return at;
}

bool Same(const std::vector<Key>& a, const std::vector<Key>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].used != b[i].used || a[i].pair.ch != b[i].pair.ch ||
            a[i].pair.scan != b[i].pair.scan || a[i].mouse.kind != b[i].mouse.kind ||
            a[i].mouse.button != b[i].mouse.button || a[i].mouse.mods != b[i].mouse.mods ||
            a[i].mouse.row != b[i].mouse.row || a[i].mouse.col != b[i].mouse.col)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t chunk = 1 + data[0] % 8;
    const uint8_t* in = data + 1;
    size_t len = size - 1;

    std::vector<Key> whole;
    DecodeSome(in, len, true, &whole);

    std::vector<Key> pieces;
    std::vector<uint8_t> pending;
    for (size_t at = 0; at < len; at += chunk) {
        size_t n = len - at < chunk ? len - at : chunk;
        pending.insert(pending.end(), in + at, in + at + n);
        size_t used = DecodeSome(pending.data(), pending.size(), false, &pieces);
        pending.erase(pending.begin(), pending.begin() + long(used));
    }
    DecodeSome(pending.data(), pending.size(), true, &pieces);

    if (!Same(whole, pieces)) std::abort();
    return 0;
}
