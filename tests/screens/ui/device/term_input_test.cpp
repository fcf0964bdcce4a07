#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/device/term_input.h"

namespace orvek {
namespace {

// Feeds bytes in one go, lets any waiting sequence expire, and lists the keys
// (mouse events as {255, 255}).
std::string decode(const std::string& bytes, bool ctrl_h_backspace = false) {
    TermDecoder d;
    d.backspace_sends_ctrl_h = ctrl_h_backspace;
    d.feed(bytes);
    d.expire();
    std::string out;
    TermEvent ev;
    while (d.next(ev)) {
        if (ev.kind == TermEvent::kMouse) out += "{mouse}";
        else out += "{" + std::to_string(ev.key.ch) + "," + std::to_string(ev.key.scan) + "}";
    }
    return out;
}

std::string keys(std::initializer_list<RawKey> list) {
    std::string out;
    for (RawKey k : list) out += "{" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "}";
    return out;
}

TEST(TermInput, BytesToPcKeys) {
    constexpr uint8_t B = kBreakScan;
    struct Case {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"aZ1 ", keys({{'a', 30}, {'Z', 44}, {'1', 2}, {' ', 57}})},
        {"\r", keys({{13, 28}})},
        {"\n", keys({{13, 28}})},
        {"\t", keys({{9, 15}})},
        {"\x7f", keys({{8, 14}})},                 // backspace key sends DEL
        {"\x08", keys({{127, 14}})},               // ^H: Ctrl+Backspace
        {"\x03", keys({{0, B}})},                  // Ctrl-C is the break key
        {"\x01\x0c\x1a", keys({{1, 30}, {12, 38}, {26, 44}})},
        {std::string(1, '\0') + "b", keys({{'b', 48}})},  // Ctrl+Space: nothing
        {std::string("\x1b"), keys({{27, 1}})},    // lone Esc after the delay
        {"\x1b\x1b", keys({{27, 1}, {27, 1}})},
        {"\x1bx", keys({{0, 45}})},                // Alt+x
        {"\x1bQ", keys({{0, 16}})},
        {"\x1b" "1", keys({{0, 120}})},            // Alt+1
        {"\x1b\r", keys({{0, 28}})},
        {"\x1b\x03", keys({{27, 1}, {0, B}})},
        // cursor keys, normal and application mode, with modifiers
        {"\x1b[A\x1b[B\x1b[C\x1b[D", keys({{0, 72}, {0, 80}, {0, 77}, {0, 75}})},
        {"\x1bOA\x1bOD\x1bOH\x1bOF", keys({{0, 72}, {0, 75}, {0, 71}, {0, 79}})},
        {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~", keys({{0, 71}, {0, 79}, {0, 71}, {0, 79}, {0, 71}, {0, 79}})},
        {"\x1b[1;5D\x1b[1;5C", keys({{0, 115}, {0, 116}})},  // Ctrl+Left, Ctrl+Right
        {"\x1b[1;2A\x1b[1;3B\x1b[1;5H", keys({{0, 72}, {0, 160}, {0, 119}})},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", keys({{0, 82}, {0, 83}, {0, 73}, {0, 81}})},
        {"\x1b[5;5~\x1b[3;5~", keys({{0, 132}, {0, 147}})},
        // function keys in the usual xterm, VT220 and Linux console forms
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", keys({{0, 59}, {0, 60}, {0, 61}, {0, 62}})},
        {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", keys({{0, 59}, {0, 63}, {0, 64}, {0, 68}})},
        {"\x1b[1;2P\x1b[1;5Q\x1b[1;3S", keys({{0, 84}, {0, 95}, {0, 107}})},
        {"\x1b[15;2~\x1b[21;5~\x1b[20;3~", keys({{0, 88}, {0, 103}, {0, 112}})},
        {"\x1bO2P", keys({{0, 84}})},
        {"\x1b[[A\x1b[[E", keys({{0, 59}, {0, 63}})},
        {"\x1b[23~\x1b[24~", keys({{0, 133}, {0, 134}})},  // F11, F12
        {"\x1b[Z", keys({{0, 15}})},                        // Shift+Tab
        // modified keys: Ctrl+M is not Enter
        {"\x1b[27;5;109~", keys({{13, 50}})},
        {"\x1b[109;5u", keys({{13, 50}})},
        {"\x1b[27;5;99~", keys({{0, B}})},
        {"\x1b[27;3;97~", keys({{0, 30}})},                 // Alt+a
        {"\x1b[27;2;65~\x1b[27;2;97~", keys({{'A', 30}, {'A', 30}})},
        {"\x1b[27;5;13~\x1b[13u", keys({{10, 28}, {13, 28}})},
        {"\x1b[27;2;9~\x1b[27;5;127~", keys({{0, 15}, {127, 14}})},
        {"\x1b[27;5;233~", ""},                             // Ctrl+é: nothing
        {"\x1b[233u", keys({{130, 0}})},
        {"\x1b[57399u", ""},                                // functional key codes we do not use
        // UTF-8 input to code page 437, others dropped
        {"é▒Ñü", keys({{130, 0}, {177, 0}, {165, 0}, {129, 0}})},
        {"€x", keys({{'x', 45}})},
        {"\xff" "a\x80", keys({{'a', 30}})},
        // unknown or broken sequences vanish whole
        {"\x1b[?1;2c" "a", keys({{'a', 30}})},              // a reply to a query
        {"\x1b[200~" "b", keys({{'b', 48}})},
        {"\x1b[I\x1b[O", ""},                               // focus reports
        {"\x1b[12", ""},                                    // cut short, then the delay
        {"\x1b[1;5\x03", keys({{0, B}})},                   // broken off by a control byte
        {"\x1bO", keys({{0, 24}})},                         // ESC O alone: Alt+O
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.expected) << testing::PrintToString(c.bytes);
    }
}

TEST(TermInput, BackspaceFollowsTheTerminal) {
    EXPECT_EQ(decode("\x08\x7f", true), keys({{8, 14}, {127, 14}}));
    EXPECT_EQ(decode("\x08\x7f", false), keys({{127, 14}, {8, 14}}));
}

TEST(TermInput, EscapeWaitsForTheRestOfASequence) {
    TermDecoder d;
    TermEvent ev;
    d.feed("\x1b");
    EXPECT_TRUE(d.incomplete());
    EXPECT_FALSE(d.next(ev));
    d.feed("[");
    EXPECT_FALSE(d.next(ev));
    d.feed("1;5");
    EXPECT_FALSE(d.next(ev));
    d.feed("Cq");  // the sequence ends, and a key follows
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.key, (RawKey{0, 116}));
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.key, (RawKey{'q', 16}));
    EXPECT_FALSE(d.incomplete());

    d.feed("\x1b");
    d.expire();  // nothing came: Esc
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.key, (RawKey{27, 1}));
    d.feed("\x1b");
    d.feed("y");  // came in time: Alt+y
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.key, (RawKey{0, 21}));
    d.feed("\xC3");  // half a UTF-8 character
    EXPECT_TRUE(d.incomplete());
    d.feed("\xA9");
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.key, (RawKey{130, 0}));
}

TEST(TermInput, OverlongSequencesAreDropped) {
    TermDecoder d;
    TermEvent ev;
    d.feed("\x1b[" + std::string(100, '1'));
    EXPECT_FALSE(d.incomplete());
    d.feed("Ax");
    std::string rest;
    while (d.next(ev)) rest += char(ev.key.ch);
    EXPECT_EQ(rest, "Ax");
}

TEST(TermInput, MouseReports) {
    struct Case {
        std::string bytes;
        int button;
        bool press, motion, wheel;
        int row, col;
    } cases[] = {
        {"\x1b[<0;10;3M", 0, true, false, false, 3, 10},    // left press at row 3, column 10
        {"\x1b[<0;10;3m", 0, false, false, false, 3, 10},   // its release
        {"\x1b[<2;80;25M", 2, true, false, false, 25, 80},  // right press
        {"\x1b[<32;5;6M", 0, true, true, false, 6, 5},      // drag
        {"\x1b[<35;7;8M", 3, true, true, false, 8, 7},      // motion, no button
        {"\x1b[<64;1;1M", 0, true, false, true, 1, 1},      // wheel
        {"\x1b[<16;2;2M", 0, true, false, false, 2, 2},     // Ctrl+click is still a click
        {"\x1b[M !!", 0, true, false, false, 1, 1},         // older form: press at 1,1
        {"\x1b[M#*%", 3, false, false, false, 5, 10},       // older form: release
    };
    for (const Case& c : cases) {
        TermDecoder d;
        d.feed(c.bytes);
        TermEvent ev;
        ASSERT_TRUE(d.next(ev)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ev.kind, TermEvent::kMouse);
        EXPECT_EQ(ev.button, c.button) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ev.press, c.press) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ev.motion, c.motion) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ev.wheel, c.wheel) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ev.row, c.row) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ev.col, c.col) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(d.next(ev));
    }
    // A report split over two reads.
    TermDecoder d;
    TermEvent ev;
    d.feed("\x1b[<0;4");
    EXPECT_FALSE(d.next(ev));
    d.feed("2;7M");
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.col, 42);
    EXPECT_EQ(ev.row, 7);
}

}  // namespace
}  // namespace orvek
