#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless_ui.h"

namespace orvek {
namespace {

struct KeyRig : test::HeadlessUi {
    explicit KeyRig(std::string_view script, HeadlessOptions options = {})
        : HeadlessUi(script, {.mouse = true, .options = std::move(options)}) {}
};

TEST(GetKey, Translations) {
    struct Case {
        const char* script;
        Key expected;
        int beeps;
    };
    const Case cases[] = {
        {"a", {kKeyChar, 'a'}, 0},
        {"<Space>", {kKeyChar, ' '}, 0},
        {"<C-a>x", {kKeyChar, 'x'}, 1},  // Ctrl+A beeps and is skipped
        {"<C-Home>y", {kKeyChar, 'y'}, 1},
        {"<F1>", {kKeyF1, 0}, 0},
        {"<F10>", {kKeyEsc, 0}, 0},
        {"<Esc>", {kKeyEsc, 0}, 0},
        {"<F2>", {kKeyF2, 0}, 0},
        {"<F9>", {kKeyF9, 0}, 0},
        {"<S-F1>", {kKeyShiftF1, 0}, 0},
        {"<C-F10>", {103, 0}, 0},
        {"<A-F1>", {kKeyAltF1, 0}, 0},
        {"<C-PrtSc>", {kKeyCtrlPrtSc, 0}, 0},
        {"<C-Left>", {kKeyCtrlLeft, 0}, 0},
        {"<C-Right>", {kKeyCtrlRight, 0}, 0},
        {"<Home>", {kKeyHome, 0}, 0},
        {"<PgDn>", {kKeyPgDn, 0}, 0},
        {"<Del>", {kKeyDel, 0}, 0},
        {"<Tab>", {kKeyTab, 0}, 0},
        {"<S-Tab>", {kKeyShiftTab, 0}, 0},
        {"<BS>", {kKeyBackspace, 0}, 0},
        {"<C-BS>", {kKeyCtrlBackspace, 0}, 0},
        {"<Enter>", {kKeyEnter, 0}, 0},
        {"<C-l>", {kKeyCtrlL, 0}, 0},
        {"<C-m>z", {kKeyChar, 'z'}, 0},  // Ctrl+M prints the screen, no key
        {"<A-q>", {kKeyAlt, 'Q'}, 0},
        {"<A-m>", {kKeyAlt, 'M'}, 0},
        {"\xC3\x91", {kKey165, 0}, 0},  // character 165 of code page 437
        {"<rclick>", {kKeyF1, 0}, 0},    // right button is help
        {"<click:5,5>", {kKeyEnter, 0}, 0},  // left button outside click mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        KeyRig rig(c.script);
        Key k = get_key(rig.ui, false);
        EXPECT_EQ(k.code, c.expected.code);
        EXPECT_EQ(k.ch, c.expected.ch);
        EXPECT_EQ(rig.ui.beeps, c.beeps);
        EXPECT_EQ(rig.dev->remaining(), 0u);
    }
}

TEST(GetKey, HooksTakeKeys) {
    {
        KeyRig rig("<A-q><A-w>");
        std::string offered;
        rig.ui.hooks.gadget_hot_key = [&](Ui&, int letter) {
            offered.push_back(char(letter));
            return letter == 'Q';
        };
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyAlt, 0}));    // a gadget took Q
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyAlt, 'W'}));  // none took W
        push_key_back(rig.ui, kKeyAlt, 'Q');                      // queued keys are offered too
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyAlt, 0}));
        EXPECT_EQ(offered, "QWQ");
    }
    {
        KeyRig rig("<Enter><Enter>");
        int presses = 0;
        rig.ui.hooks.gadget_default_button = [&](Ui&) { return ++presses == 1; };
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyAlt, 0}));  // the default button acted
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyEnter, 0}));
    }
    {
        KeyRig rig("<C-m>a<C-Break>b");
        int prints = 0, breaks = 0;
        rig.ui.hooks.print_screen = [&](Ui&) { ++prints; };
        rig.ui.hooks.on_break = [&](Ui&) { ++breaks; };
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'a'}));
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'b'}));
        EXPECT_EQ(prints, 1);
        EXPECT_EQ(breaks, 1);
    }
    {
        // No break hook: the default handler beeps and the wait goes on.
        KeyRig rig("<C-Break>c");
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'c'}));
        EXPECT_EQ(rig.ui.beeps, 1);
    }
}

TEST(GetKey, ClicksInClickMode) {
    {
        KeyRig rig("<click:7,12>");
        set_click_mode(rig.ui, true);
        int row = 0, col = 0;
        rig.ui.hooks.click = [&](Ui&, int r, int c) {
            row = r;
            col = c;
            return true;
        };
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyAlt, 0}));
        EXPECT_EQ(row, 7);
        EXPECT_EQ(col, 12);
    }
    {
        // A taker that queued a key of its own: that key comes back instead.
        KeyRig rig("<click:3,3>");
        set_click_mode(rig.ui, true);
        rig.ui.hooks.click = [&](Ui& u, int, int) {
            push_key_front(u, kKeyEnter, 0);
            return true;
        };
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyEnter, 0}));
    }
    {
        // Nobody takes the click: it is dropped and the next key is returned.
        KeyRig rig("<click:3,3>q");
        set_click_mode(rig.ui, true);
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'q'}));
    }
}

TEST(GetKey, AHeldButtonActsOnce) {
    // In click mode the taker sees the press once, however often the
    // program polls before the hand lets go.
    {
        KeyRig rig("<press:7,12><release:7,12>q");
        set_click_mode(rig.ui, true);
        int taken = 0;
        rig.ui.hooks.click = [&](Ui&, int, int) { return ++taken, true; };
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyAlt, 0}));
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'q'}));
        EXPECT_EQ(taken, 1);
    }
    // Outside click mode a press is one Enter, and a screen that comes up
    // while the button is still held gets nothing from it.
    {
        KeyRig rig("<press:5,5><release:5,5>q");
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyEnter, 0}));
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'q'}));
    }
    {
        KeyRig rig("<press:5,5><release:5,5>q");
        set_click_mode(rig.ui, true);
        rig.ui.hooks.click = [](Ui&, int, int) { return true; };
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyAlt, 0}));
        set_click_mode(rig.ui, false);  // the next screen, the button still down
        rig.ui.hooks.click = nullptr;
        EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'q'}));
    }
}

TEST(KeyQueue, OrderAndLimits) {
    KeyRig rig("d");
    push_key_back(rig.ui, kKeyChar, 'b');
    push_key_front(rig.ui, kKeyChar, 'a');
    push_key_back(rig.ui, kKeyChar, 'c');
    EXPECT_TRUE(key_waiting(rig.ui));
    std::string got;
    for (int i = 0; i < 4; ++i) got.push_back(char(get_key(rig.ui, false).ch));
    EXPECT_EQ(got, "abcd");  // the queue before the keyboard
    EXPECT_FALSE(key_waiting(rig.ui));

    // Full at the end: the oldest key makes room.
    for (int i = 0; i < kKeyQueueSize; ++i) push_key_back(rig.ui, kKeyChar, i);
    EXPECT_EQ(rig.ui.beeps, 0);
    push_key_back(rig.ui, kKeyChar, 1000);
    EXPECT_EQ(rig.ui.beeps, 1);
    EXPECT_EQ(rig.ui.keys.queue.size(), size_t(kKeyQueueSize));
    EXPECT_EQ(rig.ui.keys.queue.front().ch, 1);
    EXPECT_EQ(rig.ui.keys.queue.back().ch, 1000);
    // Full at the front: the key is not queued.
    push_key_front(rig.ui, kKeyChar, 2000);
    EXPECT_EQ(rig.ui.beeps, 2);
    EXPECT_EQ(rig.ui.keys.queue.size(), size_t(kKeyQueueSize));
    EXPECT_EQ(rig.ui.keys.queue.front().ch, 1);
}

TEST(KeyQueue, FlushDiscardsQueuedAndTyped) {
    KeyRig rig("xyz");
    push_key_back(rig.ui, kKeyChar, 'q');
    flush_keys(rig.ui);
    EXPECT_TRUE(rig.ui.keys.queue.empty());
    EXPECT_EQ(rig.dev->remaining(), 0u);
    EXPECT_FALSE(key_waiting(rig.ui));
}

TEST(Indicator, CapsAndNumLock) {
    // Each wait on the empty script types one "k", so get_key waits first
    // and draws the indicator while it does.
    HeadlessOptions o;
    o.on_exhausted = [](HeadlessDevice& d) {
        std::string e;
        d.add_script("k", e);
    };
    KeyRig rig("", o);
    put_str(rig.ui, 25, 75, 0x1F, "XXXXXX");
    set_num_lock(rig.ui, true);
    EXPECT_EQ(get_key(rig.ui, true), (Key{kKeyChar, 'k'}));
    // The headless device cannot tell Caps Lock: lower case is shown.
    EXPECT_EQ(read_text(rig.ui, 25, 75, 6), "lc 123");
    EXPECT_EQ(read_attr(rig.ui, 25, 75), role_attr(rig.ui, kRoleBackground));
    set_num_lock(rig.ui, false);
    EXPECT_EQ(get_key(rig.ui, true), (Key{kKeyChar, 'k'}));
    EXPECT_EQ(read_text(rig.ui, 25, 75, 6), "lc <->");

    // Without the indicator asked for, row 25 is left alone.
    put_str(rig.ui, 25, 75, 0x1F, "XXXXXX");
    EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'k'}));
    EXPECT_EQ(read_text(rig.ui, 25, 75, 6), "XXXXXX");
}

TEST(Mouse, PixelToCell) {
    struct Case {
        int x, y, height, row, col;
    };
    const Case cases[] = {
        {0, 0, 8, 1, 1},     {7, 7, 8, 1, 1},     {8, 8, 8, 2, 2},
        {639, 199, 8, 25, 80}, {0, 13, 14, 1, 1}, {0, 14, 14, 2, 1},
        {320, 349, 14, 25, 41},
    };
    for (const Case& c : cases) {
        Ui ui;
        ui.screen.cell_height = c.height;
        int row = 0, col = 0;
        pixel_to_cell(ui, c.x, c.y, row, col);
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    }
}

TEST(Mouse, PointerStateRoundTrip) {
    KeyRig rig("");
    ASSERT_TRUE(has_pointer(rig.ui));
    EXPECT_EQ(pointer_state(rig.ui, 4 | 8), 0);
    EXPECT_TRUE(rig.dev->pointer_shown());
    EXPECT_TRUE(rig.ui.keys.click_mode);
    EXPECT_EQ(pointer_state(rig.ui, 0), 4 | 8);
    EXPECT_FALSE(rig.dev->pointer_shown());
    EXPECT_FALSE(rig.ui.keys.click_mode);
    EXPECT_EQ(pointer_state(rig.ui, 8), 0);
    EXPECT_EQ(pointer_state(rig.ui, 0), 8);
}

}  // namespace
}  // namespace orvek
