// Key input on the memory backend: key codes, hot keys, KeyGetOneOf, and
// keystroke recording and playback.  Each case runs in its own child so
// that the module state starts clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Kbd0/kbd0.h"
#include "tests/keys/child.h"

using keytest::InChild;
using keytest::Note;
using keytest::Tones;

namespace {

std::string Code(KeyCode c) { return std::to_string(c) + " "; }

// Reads n keys (without upcase) and notes their codes.
void Read(int n) {
    for (int i = 0; i < n; ++i) Note(Code(KeyGet(false)));
}

std::vector<uint16_t> Repeat(uint16_t code, size_t n) { return std::vector<uint16_t>(n, code); }

std::vector<uint16_t> Cat(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(KeyGet, UpcaseAndExtendedCodes) {
    std::string out = InChild([] {
        MemScrQueueKeys({'a', 'A', 'z', '{', 'a', KeyF1, 1, KeyAltX});
        for (int i = 0; i < 4; ++i) Note(Code(KeyGet(true)));
        Note(Code(KeyGet(false)));
        for (int i = 0; i < 3; ++i) Note(Code(KeyGet(true)));
        // The keypad and the cursor block give the same code.
        MemScrQueuePair({0xE0, 0x48});
        MemScrQueuePair({0x00, 0x48});
        Read(2);
    });
    EXPECT_EQ(out, "65 65 90 123 97 315 1 301 328 328 ");
}

KeyCode Consume(KeyCode) {
    Note("[consumed] ");
    return 0;
}
KeyCode Replace(KeyCode) { return KeyAltX; }
// Reads two keys inside the handler: they come without the hot-key lookup.
KeyCode ReadsInside(KeyCode key) {
    Note("[in " + std::to_string(key) + ": ");
    Read(2);
    Note("] ");
    return 0;
}

TEST(HotKeys, ConsumedReplacedAndNotNested) {
    std::string out = InChild([] {
        Note(std::to_string(KeyAddHot(KeyF4, Consume)) + " ");
        Note(std::to_string(KeyAddHot(KeyF5, Replace)) + " ");
        Note(std::to_string(KeyAddHot(KeyF1, ReadsInside)) + " ");
        // A key has at most one entry, the two built-in ones included.
        Note(std::to_string(KeyAddHot(KeyF1, Consume)) + " ");
        Note(std::to_string(KeyAddHot(KeyCtrlF1, Consume)) + "| ");
        MemScrQueueKeys({KeyF4, 'a', KeyF5, KeyF1, KeyCtrlF1, KeyF1, 'b'});
        Read(3);
        Note("tones:" + Tones());
    });
    EXPECT_EQ(out, "1 1 1 0 0| [consumed] 97 301 [in 315: 350 315 ] 98 tones:");
}

TEST(HotKeys, ConsumedKeyKeepsTheReaderWaiting) {
    std::string out = InChild([] {
        KeyAddHot(KeyF4, Consume);
        MemScrQueueKeys({KeyF4});
        Note(Code(KeyGet(false)));
    });
    EXPECT_EQ(out, "[consumed] <no keys>");
}

TEST(HotKeys, TableGrowsWithManyRegistrations) {
    std::string out = InChild([] {
        for (uint16_t k = 0; k < 200; ++k)
            if (!KeyAddHot(KeyCode(600 + k), Replace)) Note("refused ");
        // Codes above 511 cannot be typed; the built-in entries must still work.
        MemScrQueueKeys({KeyCtrlF1, KeyCtrlF1, 'x'});
        Read(1);
        Note(Tones());
    });
    EXPECT_EQ(out, "120 500 900");
}

TEST(KeyGetOneOf, AcceptsOnlyTheAllowedKeys) {
    struct Row {
        std::vector<uint16_t> keys;
        const char* chars;
        const char* scans;
        std::string expect;   // result and tones
    } rows[] = {
        {{'y'}, "YN\r\x1b", "", "89 "},
        {{'n'}, "YN\r\x1b", "", "78 "},
        {{'\r'}, "YN\r\x1b", "", "13 "},
        {{27}, "YN\r\x1b", "", "27 "},
        {{'x', KeyF1, KeyUp, 'Y'}, "YN\r\x1b", "", "89 123 123 123"},
        {{'y', KeyF3}, "", "\x3b\x3c\x3d\x3e\x3f\x40\x41", "317 123"},
        // A lower-case allowed character is never returned.
        {{'a', 'A'}, "aA", "", "65 "},
        {{'q', 'x'}, nullptr, nullptr, "<no keys>"},
    };
    for (const Row& r : rows) {
        std::string out = InChild([&] {
            MemScrNoKeyPolls(1);   // nothing typed ahead
            MemScrQueueKeys(r.keys);
            Note(Code(KeyGetOneOf(r.chars, r.scans)));
            Note(Tones());
        });
        EXPECT_EQ(out, r.expect);
    }
}

TEST(KeyFlush, DropsTypeAheadThroughTheHotKeys) {
    std::string out = InChild([] {
        MemScrQueueKeys({'a', KeyCtrlF1, 'b'});
        Note(std::to_string(KeyReady()) + " ");
        KeyFlush();
        Note(std::to_string(MemScrKeysLeft()) + " " + std::to_string(KeyReady()) + " ");
        Note(Tones());   // the flushed Ctrl-F1 started a recording
    });
    EXPECT_EQ(out, "1 0 0 500");
}

// A hot key that was the last key typed ahead runs its handler, and the
// flush ends there: it neither waits for nor drops the next key.
TEST(KeyFlush, DoesNotWaitAfterAHotKey) {
    std::string out = InChild([] {
        KeyAddHot(KeyF4, Consume);
        MemScrQueueKeys({'a', KeyF4});
        KeyFlush();
        Note("flushed ");
        MemScrQueueKeys({'y'});
        Read(1);
    });
    EXPECT_EQ(out, "[consumed] flushed 121 ");
}

// A Ctrl-F2 among the flushed keys starts a playback; its keys are left for
// the next reader instead of being flushed too.
TEST(KeyFlush, LeavesAPlaybackItStartedToTheReader) {
    std::string out = InChild([] {
        MemScrQueueKeys({KeyCtrlF1, 'a', 'b', KeyCtrlF1, 'z'});
        Read(3);
        MemScrQueueKeys({KeyCtrlF2});
        KeyFlush();
        Note(std::to_string(KeyReady()) + " ");
        Read(2);
    });
    EXPECT_EQ(out, "97 98 122 1 97 98 ");
}

// A recording scenario: keys typed, codes read, tones and recorded length.
struct Macro {
    const char* name;
    std::vector<uint16_t> keys;
    int reads;
    std::string codes;
    std::string tones;
    int length;
};

TEST(KeyMacros, RecordAndPlayBack) {
    const Macro rows[] = {
        {"record 1 2 3 and play it",
         {KeyCtrlF1, '1', '2', '3', KeyCtrlF1, 'z', KeyCtrlF2, 'q'},
         8, "49 50 51 122 49 50 51 113 ", "500 900", 3},
        {"an extended key takes two bytes",
         {KeyCtrlF1, KeyUp, 'a', KeyCtrlF1, 'z', KeyCtrlF2, 'q'},
         6, "328 97 122 328 97 113 ", "500 900", 3},
        // Ctrl-F2 while recording starts nothing but is recorded, and when
        // played back it again starts nothing.
        {"Ctrl-F2 during a recording",
         {KeyCtrlF1, 'a', KeyCtrlF2, 'b', KeyCtrlF1, 'z', KeyCtrlF2, 'q'},
         6, "97 98 122 97 98 113 ", "500 900", 4},
        {"nothing recorded yet plays nothing",
         {KeyCtrlF2, 'q'}, 1, "113 ", "", 0},
    };
    for (const Macro& m : rows) {
        SCOPED_TRACE(m.name);
        std::string out = InChild([&] {
            MemScrQueueKeys(m.keys);
            Read(m.reads);
            Note("| " + Tones() + " | " + std::to_string(KeyRecordedLength()));
        });
        EXPECT_EQ(out, m.codes + "| " + m.tones + " | " + std::to_string(m.length));
    }
}

// A full buffer ends the recording at the 1025th byte, which is read but
// not stored; the next Ctrl-F1 takes its own two bytes off the 1024.
TEST(KeyMacros, FullBuffer) {
    std::string out = InChild([] {
        MemScrQueueKeys(Cat({{KeyCtrlF1}, Repeat('a', 1024), {'b', KeyCtrlF1, KeyCtrlF2, 'q'}}));
        std::string got;
        for (int i = 0; i < 1025; ++i) got += char(KeyGet(false));
        Note(got == std::string(1024, 'a') + "b" ? "read " : "read wrong ");
        std::string played;
        for (int i = 0; i < 1023; ++i) played += char(KeyGet(false));
        Note(played == std::string(1022, 'a') + "q" ? "played 1022" : "played wrong");
        Note(" | " + Tones() + " | " + std::to_string(KeyRecordedLength()));
    });
    EXPECT_EQ(out, "read played 1022 | 500 900 | 1022");
}

// After a full buffer, a refused Ctrl-F2 resets the position to 0; the
// Ctrl-F1 that follows must not wrap the length below 0 (a wrapped length
// would play far beyond the buffer).
TEST(KeyMacros, LengthNeverWrapsBelowZero) {
    std::string out = InChild([] {
        MemScrQueueKeys(Cat({{KeyCtrlF1}, Repeat('a', 1024), {KeyCtrlF2, KeyCtrlF1, KeyCtrlF2, 'q'}}));
        std::string got;
        for (int i = 0; i < 1025; ++i) got += char(KeyGet(false));
        Note(got == std::string(1024, 'a') + "q" ? "ok " : "wrong ");
        Note(Tones() + " | " + std::to_string(KeyRecordedLength()));
    });
    EXPECT_EQ(out, "ok 500 900 | 0");
}

// A recording whose cut-off length would end between an extended key's
// prefix and its scan code is shortened to whole keys, so playback never
// pairs a recorded prefix with the next real key.
TEST(KeyMacros, LengthKeepsWholeKeys) {
    std::string out = InChild([] {
        MemScrQueueKeys(Cat({{KeyCtrlF1}, Repeat('a', 1021), {KeyUp, 'b', KeyCtrlF1, KeyCtrlF2, 'H'}}));
        for (int i = 0; i < 1023; ++i) KeyGet(false);
        std::vector<KeyCode> got;
        for (int i = 0; i < 1022; ++i) got.push_back(KeyGet(false));
        std::vector<KeyCode> want(1021, 'a');
        want.push_back('H');
        Note(got == want ? "then H " : "wrong ");
        Note(std::to_string(KeyRecordedLength()));
    });
    EXPECT_EQ(out, "then H 1021");
}

// Type-ahead that a dialog flushed while recording reaches the same dialog
// during playback, because flushing does nothing then.
TEST(KeyMacros, FlushedTypeAheadReachesTheDialogInPlayback) {
    std::string out = InChild([] {
        MemScrQueueKeys({KeyCtrlF1, 'x', 'q'});
        Note(Code(KeyGet(false)));
        KeyFlush();                        // drops the q, and records it
        MemScrQueueKeys({'y', KeyCtrlF1, 'z'});
        MemScrNoKeyPolls(1);
        Note(Code(KeyGetOneOf("YN", "")));
        Note(Code(KeyGet(false)));
        Note(std::to_string(KeyRecordedLength()) + " | ");
        MemScrClearTones();
        MemScrQueueKeys({KeyCtrlF2});
        Note(Code(KeyGet(false)));         // x, from the recording
        Note(Code(KeyGetOneOf("YN", "")));  // refuses the q, takes the y
        Note(Tones() + " " + std::to_string(KeyReady()));
    });
    EXPECT_EQ(out, "120 89 122 3 | 120 89 123 0");
}

TEST(KeyMacros, PlayDelaySleepsBeforeEachByte) {
    std::string out = InChild([] {
        MemScrQueueKeys({KeyCtrlF1, 'a', KeyUp, KeyCtrlF1, 'z', KeyCtrlF2});
        Read(3);
        KeySetPlayDelay(10);
        uint64_t before = MemScrClock();
        MemScrQueueKeys({'q'});
        Read(3);
        Note(std::to_string(MemScrClock() - before));
    });
    EXPECT_EQ(out, "97 328 122 97 328 113 30");
}

TEST(KeyMacros, StreamOperations) {
    std::string out = InChild([] {
        uint8_t buf[4];
        const uint8_t rec[] = {'a', 0xE0, 0x48};
        // One call per statement: the order of the calls matters.
        Note(std::to_string(KeyRecord(nullptr, 4)));
        Note(std::to_string(KeyRecord(buf, 0)));
        Note(std::to_string(KeyPlay(rec, 0)));
        Note(std::to_string(KeyPlay(nullptr, 3)) + " ");
        Note(std::to_string(KeyPlay(rec, 3)));
        Note(std::to_string(KeyPlay(rec, 3)));   // refused: a playback runs
        Note(std::to_string(KeyRecord(buf, 4)) + " ");   // recording replaces it
        MemScrQueueKeys({'k', KeyDown});
        Read(2);
        Note(std::to_string(KeyStop()) + " " + std::to_string(buf[0]) + " " +
             std::to_string(buf[2]));
    });
    EXPECT_EQ(out, "0000 101 107 336 3 107 80");
}

TEST(KeyDebugBreak, WithoutDebuggerOnlyConsumes) {
    std::string out = InChild([] {
        KeyAddHot(KeyCtrlV, KeyDebugBreak);
        MemScrQueueKeys({KeyCtrlV, 'a'});
        Read(1);
    });
    EXPECT_EQ(out, "97 ");
}

}  // namespace
