/*
 * Checks the text-screen layer by comparing the shadow buffers, read through read_char, read_attr
 * and row(), with the cells the headless device holds and with the message boxes caught as dumps.
 * Tests that draw start from a fresh ScreenRig, so dumps, beeps and window numbers do not carry
 * over. Rows run from 1 to 25 and columns from 1 to 80. Opening a window saves the region under it
 * and closing restores that region, so windows are expected to close in reverse order, the last
 * opened first.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_ui.h"

namespace orvek {
namespace {

// A cleared screen on the headless device; message boxes are snapped and
// closed with Enter.
struct ScreenRig : test::HeadlessUi {
    // The key script is empty because the option supplies the keys when a box waits, so a test
    // need not know beforehand how many boxes will open.
    ScreenRig() : HeadlessUi("", {.clear = true, .options = test::snap_and_enter_when_waiting()}) {}
    // Counts dumps, not open windows, so a box that has already been closed still counts.
    int boxes_shown() const { return static_cast<int>(dev->dumps().size()); }
    // Screen text from the shadow buffers, one string per row.
    std::string row(int r) const { return std::string(reinterpret_cast<const char*>(&ui.screen.chars[r][1]), 80); }
};

TEST(PutStr, RangeChecksAndClipping) {
    struct Case {
        int row, col;
        const char* text;
        const char* message;  // nullptr: none expected
        int at_row, at_col;   // where the text lands
        int written;          // characters written
    };
    // A position off the screen is reported, then moved to the nearest edge, and the text is still
    // written: row 0 lands on row 1 and column 81 on column 80. Text that is too long loses its
    // tail: from column 76 there is room for 80 - 76 + 1 = 5 of the six characters.
    const Case cases[] = {
        {25, 80, "A", nullptr, 25, 80, 1},                        // the last cell
        {25, 80, "AB", "put_str() output too long.", 25, 80, 1},  // only the first fits
        {1, 75, "123456", nullptr, 1, 75, 6},                     // exactly to column 80
        {1, 76, "123456", "put_str() output too long.", 1, 76, 5},
        {0, 5, "X", "put_str() row out of range.", 1, 5, 1},
        {26, 5, "X", "put_str() row out of range.", 25, 5, 1},
        {3, 0, "Y", "put_str() column out of range.", 3, 1, 1},
        {3, 81, "Y", "put_str() column out of range.", 3, 80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col) + " " + c.text);
        ScreenRig rig;
        put_str(rig.ui, c.row, c.col, 0x1F, c.text);
        if (c.message) {
            EXPECT_TRUE(rig.dumps_show(c.message));
        } else {
            EXPECT_EQ(rig.boxes_shown(), 0);
            EXPECT_EQ(rig.ui.beeps, 0);
        }
        for (int i = 0; i < c.written; ++i) {
            EXPECT_EQ(read_char(rig.ui, c.at_row, c.at_col + i), uint8_t(c.text[i]));
            EXPECT_EQ(read_attr(rig.ui, c.at_row, c.at_col + i), 0x1F);
            // The device shows what the shadow buffer holds.
            EXPECT_EQ(rig.dev->char_at(c.at_row, c.at_col + i), uint8_t(c.text[i]));
            EXPECT_EQ(rig.dev->attr_at(c.at_row, c.at_col + i), 0x1F);
        }
        // Nothing spills past the part that fits.
        if (c.at_col + c.written <= 80) {
            // The guard keeps this read on the row: six characters from column 75 end at column
            // 80, and the next cell would be column 81.
            EXPECT_EQ(read_char(rig.ui, c.at_row, c.at_col + c.written), ' ');
        }
    }
}

TEST(PutStr, TextEndsAtNul) {
    ScreenRig rig;
    // The length is passed explicitly because a view made from the literal alone would already end
    // at the NUL, and put_str would never see the CD it has to drop.
    put_str(rig.ui, 2, 1, 0x07, std::string_view("AB\0CD", 5));
    EXPECT_EQ(rig.row(2).substr(0, 4), "AB  ");
}

TEST(Attributes, InverseAndBlink) {
    struct Case {
        uint8_t a, inverse, blink;
    };
    // The inverse moves the low three bits into the background and the whole high half into the
    // low half: 0x4E gives 6 and 4, so 0x64. Blink only sets the top bit, so 0x4E becomes 0xCE and
    // 0x8F, which has it already, stays the same.
    const Case cases[] = {
        {0x07, 0x70, 0x87},
        {0x70, 0x07, 0xF0},
        {0x1F, 0x71, 0x9F},  // white on blue -> blue (bright dropped) on white
        {0x4E, 0x64, 0xCE},
        {0x8F, 0x78, 0x8F},  // the formula moves the blink bit into the intensity
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inverse_attr(c.a), c.inverse) << int(c.a);
        EXPECT_EQ(blink_attr(c.a), c.blink) << int(c.a);
    }
}

TEST(ColourSets, RolesAndDerivedAttributes) {
    struct Case {
        int set;
        uint8_t background, frame, normal, highlight, status;
        uint8_t solid, thumb;
    };
    // In these rows solid repeats the high digit of the background in both halves, so 0x6F gives
    // 0x66, where text and ground have the same colour. The high digit of thumb is the
    // background's text colour without its intensity bit: 0x0B gives 3, hence 0x3E.
    const Case cases[] = {
        {0, 0x07, 0x70, 0x07, 0x0F, 0x0F, 0x00, 0x7F},
        {1, 0x0B, 0x1F, 0x1B, 0x1E, 0x0E, 0x00, 0x3E},
        {2, 0x6F, 0x1B, 0x1F, 0x1E, 0x6E, 0x66, 0x7E},
        {3, 0x5F, 0x1F, 0x1F, 0x1E, 0x5E, 0x55, 0x7E},
        {7, 0x07, 0x70, 0x07, 0x0F, 0x0F, 0x00, 0x7F},  // unknown set falls back to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // A new Ui for each case, so a role that a set failed to fill could not pass with the
        // value left by the set before it.
        Ui ui;
        apply_colour_set(ui, c.set);
        EXPECT_EQ(role_attr(ui, kRoleBackground), c.background);
        EXPECT_EQ(role_attr(ui, kRoleFrame), c.frame);
        EXPECT_EQ(role_attr(ui, kRoleNormal), c.normal);
        EXPECT_EQ(role_attr(ui, kRoleHighlight), c.highlight);
        EXPECT_EQ(role_attr(ui, kRoleStatus), c.status);
        EXPECT_EQ(ui.screen.solid_attr, c.solid);
        EXPECT_EQ(ui.screen.thumb_attr, c.thumb);
    }
    Ui ui;
    apply_colour_set(ui, 1);
    EXPECT_EQ(role_attr(ui, 2), 0x13);
    EXPECT_EQ(role_attr(ui, 17), 0x0C);
}

TEST(ColourSets, NoColorKeepsTheMonochromeSet) {
    struct Row {
        const char* value;
        bool monochrome;
    } rows[] = {{nullptr, false}, {"", false}, {"1", true}, {"0", true}, {"no", true}};
    // Even "0" and "no" ask for monochrome: the text is not interpreted as a yes or no.
    for (const Row& r : rows) EXPECT_EQ(no_color_requested(r.value), r.monochrome) << (r.value ? r.value : "unset");

    ScreenRig rig;
    apply_colour_set(rig.ui, 0);
    // The roles of set 0 are copied before monochrome_only is turned on, as the reference for the
    // loop. With the flag on, asking for sets 1 to 3 must leave both the set number and all twenty
    // roles as they are here.
    const std::vector<uint8_t> mono(rig.ui.screen.roles, rig.ui.screen.roles + 20);
    rig.ui.screen.monochrome_only = true;
    for (int set = 0; set <= 3; ++set) {
        apply_colour_set(rig.ui, set);
        EXPECT_EQ(rig.ui.screen.colour_set, 0) << set;
        EXPECT_EQ(std::vector<uint8_t>(rig.ui.screen.roles, rig.ui.screen.roles + 20), mono) << set;
        // Black, grey and white only: nothing a colour terminal would tint.
        for (uint8_t a : mono) {
            // Masking with 7 drops the intensity bit from the text colour and the blink bit from
            // the ground, so bright white 0x0F counts as 7 on 0 and passes.
            int fg = a & 7, bg = (a >> 4) & 7;
            EXPECT_TRUE((fg == 0 || fg == 7) && (bg == 0 || bg == 7)) << int(a);
        }
    }
    clear_screen(rig.ui);
    // The last set asked for was 3, whose background is 0x5F; the device showing 0x07 proves that
    // the flag reaches what is drawn.
    EXPECT_EQ(rig.dev->attr_at(12, 40), 0x07);
}

TEST(Screen, ClearAndReadBack) {
    ScreenRig rig;
    apply_colour_set(rig.ui, 2);
    put_str(rig.ui, 5, 10, 0x1F, "x");
    // The cursor is moved away first, so that finding it at row 1, column 1 below shows that
    // clear_screen put it there.
    set_cursor(rig.ui, 9, 9);
    clear_screen(rig.ui);
    EXPECT_EQ(read_char(rig.ui, 5, 10), ' ');
    // The far corner shows that the fill covers the whole screen, and 0x6F is the background role
    // of set 2, not a fixed attribute.
    EXPECT_EQ(read_attr(rig.ui, 25, 80), 0x6F);
    EXPECT_EQ(rig.dev->attr_at(1, 1), 0x6F);
    EXPECT_EQ(rig.dev->cursor_row(), 1);
    EXPECT_EQ(rig.dev->cursor_col(), 1);

    std::string line = "a";
    line += char(177);
    line += "b";
    put_str(rig.ui, 4, 79, 0x07, "ZZ");
    put_str(rig.ui, 4, 1, 0x07, line);
    EXPECT_EQ(read_text(rig.ui, 4, 1, 3), "a b");  // shading reads as a blank
    // read_char returns the stored byte, so code that must tell shading from a real blank has to
    // use it instead of read_text.
    EXPECT_EQ(read_char(rig.ui, 4, 2), 177);
    EXPECT_EQ(read_text(rig.ui, 4, 79, 5), "ZZ");  // stops at the row's end
    EXPECT_EQ(read_attrs(rig.ui, 4, 1, 2), std::string("\x07\x07"));
}

TEST(Screen, RepaintAndWriteRow) {
    ScreenRig rig;
    put_str(rig.ui, 3, 1, 0x07, "hello world");
    // The arguments are first and last row, then first and last column, both ends included.
    // Columns 7 to 11 hold "world"; its attributes change while the characters stay, and the blank
    // in column 6 keeps 0x07.
    repaint(rig.ui, 3, 3, 7, 11, 0x4E);
    EXPECT_EQ(rig.row(3).substr(0, 11), "hello world");
    EXPECT_EQ(read_attr(rig.ui, 3, 6), 0x07);
    EXPECT_EQ(read_attr(rig.ui, 3, 7), 0x4E);
    EXPECT_EQ(rig.dev->attr_at(3, 11), 0x4E);

    // The second string carries one attribute byte per character, so 'c' in column 3 takes 0x03.
    write_row(rig.ui, 6, "abc", std::string("\x01\x02\x03", 3));
    EXPECT_EQ(read_attr(rig.ui, 6, 3), 0x03);
    EXPECT_EQ(rig.dev->char_at(6, 2), 'b');
}

TEST(Frames, FrameAndBoxCharacters) {
    ScreenRig rig;
    // Top, height, left and width describe the outer edge here: 4 rows from row 2 end at row 5,
    // and 6 columns from column 3 end at column 8. open_window differs, as its sizes are those of
    // the inside.
    draw_frame(rig.ui, 2, 4, 3, 6, 0x70, true, 0x00);
    EXPECT_EQ(read_char(rig.ui, 2, 3), 213);
    EXPECT_EQ(read_char(rig.ui, 2, 4), 205);
    EXPECT_EQ(read_char(rig.ui, 2, 8), 184);
    EXPECT_EQ(read_char(rig.ui, 3, 3), 179);
    EXPECT_EQ(read_char(rig.ui, 5, 3), 212);
    EXPECT_EQ(read_char(rig.ui, 5, 8), 190);
    EXPECT_EQ(read_attr(rig.ui, 3, 5), 0x00);  // inside in the fill attribute
    EXPECT_EQ(read_attr(rig.ui, 3, 8), 0x70);

    struct Case {
        int style;
        uint8_t tl, br, v, h;
    };
    const Case cases[] = {{0, ' ', ' ', ' ', ' '}, {1, 218, 217, 179, 196}, {2, 201, 188, 186, 205}};
    for (const Case& c : cases) {
        // The row is filled with X first, so that the blanks of style 0 are seen to be written and
        // not merely left from the cleared screen.
        put_str(rig.ui, 10, 1, 0x07, "XXXXXXXXXXXXXXXX");
        draw_box(rig.ui, 10, 3, 1, 5, c.style, 0x07);
        EXPECT_EQ(read_char(rig.ui, 10, 1), c.tl) << c.style;
        EXPECT_EQ(read_char(rig.ui, 10, 2), c.h) << c.style;
        EXPECT_EQ(read_char(rig.ui, 11, 1), c.v) << c.style;
        EXPECT_EQ(read_char(rig.ui, 12, 5), c.br) << c.style;
    }
}

TEST(Windows, FrameClippedAtScreenEdges) {
    struct Case {
        int top, height, left, width;
        int ftop, fbottom, fleft, fright;  // frame as drawn
    };
    // The frame lies one cell outside the given area and is then cut to the screen. In the second
    // case the bottom would be 24 + 3 = 27 and the right side 75 + 10 = 85, so they become 25 and
    // 80, while the top and left fit at 23 and 74.
    const Case cases[] = {
        {1, 3, 1, 10, 1, 4, 1, 11},       // frame would start on row 0 and column 0
        {24, 3, 75, 10, 23, 25, 74, 80},  // frame would run past row 25 and column 80
        {5, 3, 10, 10, 4, 8, 9, 20},      // fits: one cell around the inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        ScreenRig rig;
        put_str(rig.ui, 12, 1, 0x07, "keep this text");
        // Slot 0 stays unused so that the index is the row number.
        std::string before[26];
        for (int r = 1; r <= 25; ++r) before[r] = rig.row(r);
        int w = open_window(rig.ui, c.top, c.height, c.left, c.width, 0);
        ASSERT_EQ(w, 1);
        EXPECT_EQ(rig.boxes_shown(), 0);  // no range errors
        EXPECT_EQ(read_char(rig.ui, c.ftop, c.fleft), 213);
        EXPECT_EQ(read_char(rig.ui, c.ftop, c.fright), 184);
        EXPECT_EQ(read_char(rig.ui, c.fbottom, c.fleft), 212);
        EXPECT_EQ(read_char(rig.ui, c.fbottom, c.fright), 190);
        EXPECT_EQ(read_attr(rig.ui, c.ftop, c.fleft), role_attr(rig.ui, kRoleFrame));
        EXPECT_EQ(read_attr(rig.ui, c.ftop + 1, c.fleft + 1), role_attr(rig.ui, kRoleInterior));
        close_window(rig.ui, w, true);
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), before[r]) << "row " << r;
        // A window owns one saved region, and closing must release it as well as put the text
        // back; a leftover would upset the numbering of later saves.
        EXPECT_TRUE(rig.ui.screen.saves.empty());
    }
}

TEST(Windows, CentredWriteAndCut) {
    ScreenRig rig;
    // A top or left of -1 asks for centring in that direction.
    int w = open_window(rig.ui, -1, 3, -1, 10, 0);
    ASSERT_EQ(w, 1);
    // Window numbers start at 1, so window 1 sits in slot 0. This leaves 0 free as the result of a
    // failed open.
    const Window& win = rig.ui.screen.windows[0];
    EXPECT_EQ(win.top, 12);  // (25 - 3) / 2 + 1
    EXPECT_EQ(win.left, 36);  // (80 - 10) / 2 + 1
    window_write(rig.ui, w, 1, 8, 0x1F, "abcdef");  // cut at the right edge
    // row() strings count from 0, so index 42 is column 43, where position 8 of a window starting
    // at column 36 falls. Columns 43 to 45 take "abc", and column 46 must still hold the frame.
    EXPECT_EQ(rig.row(12).substr(42, 4), std::string("abc") + char(179));
    window_write_centred(rig.ui, w, 2, 0x1F, "mid");
    // Ten columns less three characters leave seven blanks; the odd one goes to the right, giving
    // three before and four after.
    EXPECT_EQ(rig.row(13).substr(35, 10), "   mid    ");
    window_write(rig.ui, w, -1, 1, 0x1F, "no");  // negative position: nothing
    window_write(rig.ui, 7, 1, 1, 0x1F, "no");   // no such window: nothing
    EXPECT_EQ(rig.row(11).find("no"), std::string::npos);
    close_window(rig.ui, w, true);
    EXPECT_EQ(rig.boxes_shown(), 0);
}

TEST(Windows, OutOfOrderCloseReportsAndStillRestores) {
    ScreenRig rig;
    // The 25 rows get different letters, b to z, so text restored to the wrong row would show up.
    for (int r = 1; r <= 25; ++r) put_str(rig.ui, r, 1, 0x07, std::string(80, char('a' + r % 26)));
    std::string before[26];
    for (int r = 1; r <= 25; ++r) before[r] = rig.row(r);
    int w1 = open_window(rig.ui, 3, 4, 3, 20, 0);
    // The frames cover rows 2 to 7 and 11 to 16, so restoring the lower save cannot overwrite the
    // window that is still open.
    int w2 = open_window(rig.ui, 12, 4, 40, 20, 0);
    ASSERT_EQ(w1, 1);
    ASSERT_EQ(w2, 2);
    close_window(rig.ui, w1, true);
    EXPECT_TRUE(rig.dumps_show("Restoring buffer #1"));
    EXPECT_TRUE(rig.dumps_show("Top buffer=2"));
    EXPECT_EQ(rig.row(4), before[4]);            // w1's region is back
    EXPECT_EQ(read_char(rig.ui, 12, 40), ' ');    // w2 still open
    // Dumps accumulate over the life of the rig, so the count is taken here to show that the next
    // close adds none.
    size_t reports = rig.dev->dumps().size();
    close_window(rig.ui, w2, true);
    EXPECT_EQ(rig.dev->dumps().size(), reports);  // w2 is now the top: no more reports
    // Row 25 gained the key indicator of the message boxes' key waits.
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(rig.row(r), before[r]) << "row " << r;
    EXPECT_TRUE(rig.ui.screen.windows.empty());
    EXPECT_TRUE(rig.ui.screen.saves.empty());
}

TEST(Windows, TextsOnAFrameOutliveARedrawOfTheFrames) {
    ScreenRig rig;
    const int w = open_window(rig.ui, 5, 3, 11, 30, 0);
    ASSERT_EQ(w, 1);
    window_write_centred(rig.ui, w, 0, 0x1F, " Title ");
    // Position 0 is the top frame line and height + 1 the bottom one, here 4, which is screen row
    // 5 + 4 - 1 = 8.
    window_write(rig.ui, w, 4, 2, 0x1F, " help ");  // the bottom frame line
    window_write(rig.ui, w, 2, 2, 0x1F, "inside");
    const std::string top = rig.row(4), bottom = rig.row(8);
    ASSERT_NE(top.find(" Title "), std::string::npos) << top;
    // A second window over the first one's top corner only: closing it
    // redraws every open window's frame.
    const int over = open_window(rig.ui, 2, 2, 5, 8, 0);
    // The frame of this window spans rows 1 to 4 and columns 4 to 13, so restoring it touches row
    // 4 from column 10 on. The title survives only if the window remembers the texts written on
    // its frame and draws them again.
    close_window(rig.ui, over, true);
    EXPECT_EQ(rig.row(4), top);
    EXPECT_EQ(rig.row(8), bottom);
    // A later text on the same frame row takes the earlier one's place.
    window_write_centred(rig.ui, w, 0, 0x1F, " New ");
    const int again = open_window(rig.ui, 2, 2, 5, 8, 0);
    // The new text was already visible after the write; only the redraw shows which of the two
    // texts the window has kept.
    close_window(rig.ui, again, true);
    EXPECT_NE(rig.row(4).find(" New "), std::string::npos) << rig.row(4);
    EXPECT_EQ(rig.row(4).find("Title"), std::string::npos) << rig.row(4);
    close_window(rig.ui, w, true);
}

TEST(Windows, IllegalNumbers) {
    ScreenRig rig;
    close_window(rig.ui, 5, true);
    EXPECT_TRUE(rig.dumps_show("Trying to close illegal window: 5"));
    // With no saves held, buffer 3 is both out of order against a top of 0 and illegal, and both
    // messages are expected. Nothing may be removed from the empty list.
    scr_restore(rig.ui, 3, true);
    EXPECT_TRUE(rig.dumps_show("Restoring buffer #3"));
    EXPECT_TRUE(rig.dumps_show("Top buffer=0"));
    EXPECT_TRUE(rig.dumps_show("Trying to restore screen with illegal buffer."));
    EXPECT_TRUE(rig.ui.screen.saves.empty());
}

TEST(Saves, RestoreWithoutRedrawTouchesOnlyShadow) {
    ScreenRig rig;
    put_str(rig.ui, 2, 2, 0x07, "orig");
    // The arguments are top, height, left and width: one row of four cells starting at column 2,
    // exactly the text above.
    int s = scr_save(rig.ui, 2, 1, 2, 4);
    ASSERT_EQ(s, 1);
    put_str(rig.ui, 2, 2, 0x1F, "new!");
    scr_restore(rig.ui, s, false);
    EXPECT_EQ(rig.row(2).substr(1, 4), "orig");
    EXPECT_EQ(read_attr(rig.ui, 2, 2), 0x07);
    EXPECT_EQ(rig.dev->char_at(2, 2), 'n');  // the caller repaints
}

TEST(Saves, OversizeAndExhausted) {
    ScreenRig rig;
    int s = scr_save(rig.ui, 1, 26, 1, 80);  // 4160 bytes
    EXPECT_TRUE(rig.dumps_show("Out of range memory allocation in scr_save"));
    ASSERT_EQ(s, 1);
    // A cell takes two bytes, character and attribute, so 26 rows of 80 need 4160, while a full
    // screen of 25 needs 4000. The save is reported and cut down, not refused, and its number
    // remains valid for a restore.
    EXPECT_LE(rig.ui.screen.saves[0].rows * rig.ui.screen.saves[0].cols * 2, 4000);
    scr_restore(rig.ui, s, false);

    // The hook receives the number of saves already held and answers whether one more may be made,
    // so the third window is the first to fail.
    rig.ui.hooks.save_memory = [](int held) { return held < 2; };
    EXPECT_EQ(open_window(rig.ui, 5, 2, 5, 10, 0), 1);
    EXPECT_EQ(open_window(rig.ui, 8, 2, 5, 10, 0), 2);
    EXPECT_EQ(open_window(rig.ui, 11, 2, 5, 10, 0), 0);
    // The size includes the frame: a 2 by 10 inside becomes 4 by 12, and 48 cells of two bytes
    // make 96.
    EXPECT_TRUE(rig.dumps_show("Could not allocate memory for windowing: bytes=96"));
    EXPECT_EQ(rig.ui.screen.windows.size(), 2u);
    close_window(rig.ui, 2, true);
    close_window(rig.ui, 1, true);
    EXPECT_TRUE(rig.ui.screen.saves.empty());
}

TEST(Saves, RedrawAfterRestoreHookRuns) {
    ScreenRig rig;
    int calls = 0;
    rig.ui.hooks.redraw_after_restore = [&](Ui&) { ++calls; };
    int s = scr_save(rig.ui, 1, 1, 1, 1);
    // The hook belongs to the redraw, so a caller that restores only the shadow buffers must do
    // its own repainting without it.
    scr_restore(rig.ui, s, false);
    EXPECT_EQ(calls, 0);
    s = scr_save(rig.ui, 1, 1, 1, 1);
    scr_restore(rig.ui, s, true);
    EXPECT_EQ(calls, 1);
}

TEST(StatusRows, MessagesAndMarker) {
    ScreenRig rig;
    status_message(rig.ui, "Recalculating");
    // One blank, 13 letters and the six characters of " . . ." fill columns 1 to 20, so the
    // blinking marker follows in column 21.
    EXPECT_EQ(rig.row(23).substr(0, 20), " Recalculating . . .");
    EXPECT_EQ(read_char(rig.ui, 23, 21), 177);
    EXPECT_EQ(read_attr(rig.ui, 23, 21), blink_attr(role_attr(rig.ui, kRoleStatus)));
    EXPECT_EQ(read_attr(rig.ui, 23, 2), role_attr(rig.ui, kRoleStatus));

    status_message(rig.ui, std::string(90, 'x'));  // cut to 78, marker in column 80
    EXPECT_EQ(read_char(rig.ui, 23, 79), 'x');
    EXPECT_EQ(read_char(rig.ui, 23, 80), 177);
    // Without the cut the long text would run past column 80 and put_str would open a box.
    EXPECT_EQ(rig.boxes_shown(), 0);

    pause_message(rig.ui, "");
    // This prompt starts in column 1, without the leading blank of the status row, so its 34
    // characters put the marker in column 35.
    EXPECT_EQ(rig.row(24).substr(0, 34), "Strike SPACE BAR to continue . . .");
    EXPECT_EQ(read_char(rig.ui, 24, 35), 177);
    clear_status(rig.ui, 24);
    EXPECT_EQ(rig.row(24), std::string(80, ' '));
    // The cleared row goes back to the background role, not the status role the messages use.
    EXPECT_EQ(read_attr(rig.ui, 24, 1), role_attr(rig.ui, kRoleBackground));
}

TEST(BusyBox, CentredAndClosed) {
    ScreenRig rig;
    busy_open(rig.ui, "Loading forms");
    // 35 wide, 2 rows high, centred: inside at row 12, column 23.
    EXPECT_EQ(rig.row(12).substr(22, 35), "          Please wait ...          ");
    EXPECT_EQ(rig.row(13).substr(22, 35), "           Loading forms           ");
    EXPECT_EQ(read_char(rig.ui, 11, 22), 213);
    busy_close(rig.ui);
    EXPECT_EQ(rig.row(12), std::string(80, ' '));
    EXPECT_TRUE(rig.ui.screen.windows.empty());

    busy_open(rig.ui, std::string(40, 'w') + " end");  // two lines of text: 3 rows
    // The 44 characters do not fit a width of 35, so they take two rows below the "Please wait"
    // row.
    EXPECT_EQ(rig.ui.screen.windows.at(0).height, 3);
    busy_close(rig.ui);
}

TEST(Setup, GraphicsRefusedAndBreakHandler) {
    ScreenRig rig;
    EXPECT_FALSE(screen_setup(rig.ui, true));
    EXPECT_TRUE(rig.dumps_show("Graphics mode requires a color (256K) EGA or VGA card. (3)"));
    EXPECT_TRUE(has_pointer(rig.ui));  // the headless device has a mouse
    // The break handler is installed even though graphics was refused.
    EXPECT_TRUE(static_cast<bool>(rig.ui.hooks.on_break));

    ScreenRig quiet;
    EXPECT_FALSE(screen_setup(quiet.ui, false));
    EXPECT_EQ(quiet.boxes_shown(), 0);
}

TEST(Break, RepairsEchoedCells) {
    ScreenRig rig;
    put_str(rig.ui, 1, 1, 0x70, "Menu");
    const uint8_t echo[2] = {'^', 'C'}, attrs[2] = {7, 7};
    // Writing straight to the device bypasses the shadow buffers, which still hold "Menu"; that
    // copy is what handle_break can repair the cells from.
    rig.dev->write_cells(1, 1, echo, attrs, 2);
    set_cursor(rig.ui, 10, 10);
    handle_break(rig.ui);
    EXPECT_EQ(rig.dev->char_at(1, 1), 'M');
    EXPECT_EQ(rig.dev->char_at(1, 2), 'e');
    EXPECT_EQ(rig.dev->attr_at(1, 1), 0x70);
    EXPECT_EQ(rig.dev->cursor_row(), 1);
    EXPECT_EQ(rig.dev->cursor_col(), 1);
    EXPECT_EQ(rig.ui.beeps, 1);
    EXPECT_EQ(rig.dev->beep_count(), 1);
}

TEST(Screen, ScrollRegionMovesCells) {
    ScreenRig rig;
    // Each row's attribute equals its number, so a moved cell shows where its attribute came from
    // as well as its text.
    for (int r = 5; r <= 8; ++r) put_str(rig.ui, r, 1, uint8_t(r), "row" + std::to_string(r));
    // A count of -1 moves the four rows up by one: rows 5 to 7 take the cells of rows 6 to 8.
    scroll_region(rig.ui, 5, 4, 1, 4, -1);
    EXPECT_EQ(rig.row(5).substr(0, 4), "row6");
    EXPECT_EQ(rig.row(7).substr(0, 4), "row8");
    EXPECT_EQ(rig.row(8).substr(0, 4), "row8");  // uncovered row left for the caller
    EXPECT_EQ(read_attr(rig.ui, 5, 1), 6);
    EXPECT_EQ(rig.dev->char_at(6, 4), '7');
    // Moving down from rows that read 6, 7, 8, 8 gives 6, 6, 7, 8: the first scroll overwrote
    // "row5", so the second does not undo it.
    scroll_region(rig.ui, 5, 4, 1, 4, 1);
    EXPECT_EQ(rig.row(6).substr(0, 4), "row6");
    EXPECT_EQ(rig.row(8).substr(0, 4), "row8");
}

}  // namespace
}  // namespace orvek
