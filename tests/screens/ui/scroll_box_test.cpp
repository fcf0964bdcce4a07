/*
 * Drives scroll boxes, and the list windows built on them, over a headless screen and checks the
 * cursor, the visible rows, the drawn characters and colours, and the beeps. A Grid holds the
 * screen and one box whose callbacks draw cells, forbid cells and record edits. Opening comes
 * first, because it fills in the interior position that srow and scol add to. After that a test
 * sends keys straight to the box or lets a script feed the run loop. The list tests use a Grid
 * only for its screen and keep their own state in a ListWindow.
 */
#include "ui/scroll_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "support/headless_ui.h"

namespace orvek {
namespace {

// A grid of three 4-wide columns whose cells read "RRc " (row number and
// column letter), with cells the owner may forbid.
struct Grid : test::HeadlessUi {
    ScrollBox box;
    // Looked up each time the box asks about a cell, so a test may fill these sets after the Grid
    // is built.
    std::set<std::pair<int, int>> forbidden;
    std::set<int> forbidden_rows;
    int cells_drawn = 0;
    std::string typed;
    bool done = false, stop = false;
    int menu_bits = -1;

    explicit Grid(int total, int shown, std::string_view script = "")
        : HeadlessUi(script, {.colour_set = 1, .mouse = true, .clear = true,
                              .options = test::snap_and_enter_when_waiting()}) {
        box.flags = kBoxIsCurrent;
        box.top = 2;
        box.left = 10;
        box.width = 14;
        box.total_rows = total;
        box.rows_shown = shown;
        box.columns = 3;
        box.col_starts = {1, 6, 11};
        box.col_widths = {4, 4, 4};
        // The callbacks capture this, so they work on the Grid's live fields. A copy of the box,
        // as in FourBoxesAtMost, still draws and counts through this Grid, which therefore has to
        // stay at its address while any such box is in use.
        box.cb.cell_draw = [this](Ui& u, ScrollBox&, int row, int col, int sr, int sc, uint8_t colour) {
            ++cells_drawn;
            char text[8];
            // Row 5, column 1 gives "05a ": two digits, a letter and a blank fill the 4-wide cell.
            // The remainder by 100 keeps larger row numbers to two digits.
            std::snprintf(text, sizeof text, "%02d%c ", row % 100, char('a' + col - 1));
            put_str(u, sr, sc, colour, text);
        };
        box.cb.cell_allowed = [this](Ui&, ScrollBox&, int row, int col) {
            return !forbidden.count({row, col}) && !forbidden_rows.count(row);
        };
        // Stands in for a cell editor by taking one key. Esc sets done, which ends the run loop,
        // and reports no change; any other key is logged in typed, with Enter as '#', and reports
        // a new text.
        box.cb.cell_edit = [this](Ui& u, ScrollBox&, int, int, std::string& work) {
            Key k = get_key(u, false);
            if (k.code == kKeyEsc) {
                done = true;
                return false;
            }
            typed += k.code == kKeyEnter ? '#' : char(k.ch);
            work = "ED";
            return true;
        };
        box.cb.command_menu = [this](Ui&, ScrollBox&, int bits) { menu_bits = bits; };
    }
    // Hands one key to the box without the run loop, so no script is needed and the state can be
    // checked after every key.
    void key(int code, int ch = 0) { scroll_box_key(ui, box, Key{code, ch}, stop); }
    std::string text_at(int row, int col, int len) const { return read_text(ui, row, col, len); }
    // Screen position of a content cell while it is visible.
    int srow(int row) const { return box.interior_row + row - box.first_row + 1; }
    // Content columns count from 1 and col_starts from 0: column 3 begins at interior_col + 11.
    int scol(int col) const { return box.interior_col + box.col_starts[col - 1]; }
};

TEST(ScrollBox, FewerRowsThanAskedAndNoBar) {
    Grid g(5, 10);
    g.box.scroll_bar = kBarWhenNeeded;
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    EXPECT_EQ(g.box.rows_shown, 5);
    EXPECT_EQ(g.box.scroll_bar_handle, 0);
    // Ten rows were asked for but five exist, so the height is 5 rows plus 2 border rows.
    EXPECT_EQ(g.box.frame_height, 7);
    EXPECT_EQ(g.box.frame_width, 16);  // no bar column
    EXPECT_EQ(g.text_at(g.srow(5), g.scol(1), 3), "05a");
    EXPECT_EQ(read_char(g.ui, 2, 10), 201);  // current box: double line
}

TEST(ScrollBox, ScrollBarWhenRowsAreHidden) {
    Grid g(20, 5);
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    EXPECT_NE(g.box.scroll_bar_handle, 0);
    EXPECT_EQ(g.box.frame_width, 17);
    // The bar takes the column just past the 14 of content, which is why the frame is 14 + 2 + 1 =
    // 17 wide. Characters 24 and 25 are the up and down arrows of code page 437, drawn at its two
    // ends.
    int bar = g.box.interior_col + g.box.width + 1;
    EXPECT_EQ(read_char(g.ui, g.srow(1), bar), 24);
    EXPECT_EQ(read_char(g.ui, g.srow(5), bar), 25);
    close_scroll_box(g.ui, 1);
}

TEST(ScrollBox, PagingKeys) {
    Grid g(20, 5);
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    struct Step {
        int code;
        int first, cursor, beeps;
    };
    // Each step starts from the state the one before it left, and beeps is the running total. With
    // 20 rows and 5 shown the last window starts at 20 - 5 + 1 = 16, so a third PgDn reaches it.
    // Home from row 20, the fifth line of the window, gives row 5; End from row 1, the first line,
    // gives row 16.
    const Step steps[] = {
        {kKeyPgDn, 6, 6, 0},   {kKeyPgDn, 11, 11, 0}, {kKeyPgDn, 16, 16, 0},
        {kKeyPgDn, 16, 20, 0},  // last page: cursor to the last visible row
        {kKeyPgDn, 16, 20, 1},  // and then a beep
        {kKeyHome, 1, 5, 1},    // cursor keeps its place in the window
        {kKeyPgUp, 1, 1, 1},    // first page: cursor to the first visible row
        {kKeyPgUp, 1, 1, 2},
        {kKeyEnd, 16, 16, 2},
        {kKeyEnd, 16, 20, 2},
        {kKeyPgUp, 11, 15, 2},
    };
    for (const Step& s : steps) {
        g.key(s.code);
        EXPECT_EQ(g.box.first_row, s.first) << s.code;
        EXPECT_EQ(g.box.cursor_row, s.cursor) << s.code;
        EXPECT_EQ(g.ui.beeps, s.beeps) << s.code;
    }
    EXPECT_EQ(g.text_at(g.srow(11), g.scol(1), 3), "11a");
    EXPECT_EQ(read_attr(g.ui, g.srow(15), g.scol(1)), role_attr(g.ui, kRoleHighlight));
}

TEST(ScrollBox, ScrollByOneDrawsOnlyTheNewRow) {
    Grid g(20, 5);
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    g.box.cursor_row = 5;
    // The cursor field was written directly, so a redraw is needed to bring the highlight to row 5
    // before the counting starts.
    redraw_scroll_box(g.ui, g.box, -1);
    // Must be read before the scroll: srow depends on first_row, which the next key changes.
    int old_cell_row = g.srow(5);
    g.cells_drawn = 0;
    g.key(kKeyDown);
    EXPECT_EQ(g.box.first_row, 2);
    EXPECT_EQ(g.box.cursor_row, 6);
    EXPECT_EQ(g.text_at(g.srow(2), g.scol(1), 3), "02a");
    EXPECT_EQ(g.text_at(g.srow(6), g.scol(3), 3), "06c");
    EXPECT_LE(g.cells_drawn, 5);  // the new row's three cells and the highlight moves
    EXPECT_EQ(read_attr(g.ui, g.srow(6), g.scol(1)), role_attr(g.ui, kRoleHighlight));
    EXPECT_EQ(read_attr(g.ui, old_cell_row - 1, g.scol(1)), role_attr(g.ui, kRoleNormal));  // row 5, now one up
    // The window now starts at row 2, so the cursor is on its top line and Up has to scroll.
    g.box.cursor_row = 2;
    g.key(kKeyUp);
    EXPECT_EQ(g.box.first_row, 1);
    EXPECT_EQ(g.box.cursor_row, 1);
    EXPECT_EQ(g.text_at(g.srow(1), g.scol(1), 3), "01a");
}

TEST(ScrollBox, RowGroupsScrollInSteps) {
    Grid g(40, 8);
    g.box.row_group = 4;
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    // Row 8 is the last visible row. Down moves the window by a whole group of 4, from rows 1 to 8
    // to rows 5 to 12, although the cursor goes only one row on.
    move_cursor(g.ui, g.box, 8, 1);
    g.key(kKeyDown);
    EXPECT_EQ(g.box.first_row, 5);
    EXPECT_EQ(g.box.cursor_row, 9);
    EXPECT_EQ(g.text_at(g.srow(5), g.scol(1), 3), "05a");
    move_cursor(g.ui, g.box, 5, 1);
    g.key(kKeyUp);
    EXPECT_EQ(g.box.first_row, 1);
}

TEST(ScrollBox, CursorSkipsForbiddenCells) {
    Grid g(10, 10);
    // Column 2 is closed in every row and row 3 in every column, so sideways moves have to jump a
    // column and vertical ones a row.
    for (int r = 1; r <= 10; ++r) g.forbidden.insert({r, 2});
    g.forbidden_rows = {3};
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    struct Step {
        int code;
        int row, col, beeps;
    };
    // Right from column 1 jumps to 3, and Tab then finds no allowed cell further on, so it beeps
    // and stays. Down from row 2 lands on 4, and Up from 4 returns to 2. The beeps add up over the
    // steps.
    const Step steps[] = {
        {kKeyRight, 1, 3, 0}, {kKeyTab, 1, 3, 1},   {kKeyLeft, 1, 1, 1},  {kKeyShiftTab, 1, 1, 2},
        {kKeyDown, 2, 1, 2},  {kKeyDown, 4, 1, 2},  {kKeyUp, 2, 1, 2},    {kKeyUp, 1, 1, 2},
        {kKeyUp, 1, 1, 3},
    };
    for (const Step& s : steps) {
        g.key(s.code);
        EXPECT_EQ(g.box.cursor_row, s.row) << s.code;
        EXPECT_EQ(g.box.cursor_col, s.col) << s.code;
        EXPECT_EQ(g.ui.beeps, s.beeps) << s.code;
    }
    // A cursor left on a forbidden cell moves to the nearest allowed one, below first.
    g.box.cursor_row = 3;
    // Redrawing is enough to correct the cursor; no key is involved.
    redraw_scroll_box(g.ui, g.box, -1);
    EXPECT_EQ(g.box.cursor_row, 4);
    EXPECT_EQ(g.box.cursor_col, 1);
}

TEST(ScrollBox, FourBoxesAtMost) {
    Grid g(3, 3);
    ScrollBox more[4];
    for (int i = 0; i < 4; ++i) {
        more[i] = g.box;
        // Three rows and two borders make each frame 5 high, so tops of 2, 7, 12 and 17 stack the
        // four boxes without overlap.
        more[i].top = 2 + 5 * i;
        EXPECT_EQ(open_scroll_box(g.ui, more[i]), i + 1);
    }
    // A fifth box is refused with 0, which is no slot number, and the fourth stays current.
    EXPECT_EQ(open_scroll_box(g.ui, g.box), 0);
    // Slots count from 1 but current counts from 0, so 3 means slot 4.
    EXPECT_EQ(g.ui.boxes.current, 3);
    close_scroll_box(g.ui, 4);  // the one before it becomes current again
    EXPECT_EQ(g.ui.boxes.current, 2);
    // The flag and frame position are read from the test's own array: an open box keeps its state
    // in the caller's object, which must stay in place until the box is closed.
    EXPECT_TRUE(more[2].flags & kBoxIsCurrent);
    EXPECT_EQ(read_char(g.ui, more[2].frame_top, more[2].frame_left), 201);
    EXPECT_EQ(read_char(g.ui, more[1].frame_top, more[1].frame_left), 218);  // not current: single line
    // The slot freed by the close is given out again.
    EXPECT_EQ(open_scroll_box(g.ui, g.box), 4);
}

TEST(ScrollBox, ViewStateScrollsWithoutHighlight) {
    Grid g(20, 5);
    g.box.state = kViewState;
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    EXPECT_EQ(read_attr(g.ui, g.srow(1), g.scol(1)), role_attr(g.ui, kRoleNormal));
    // With no cursor to move, each Down shifts the window at once: two of them bring first_row
    // from 1 to 3.
    g.key(kKeyDown);
    g.key(kKeyDown);
    EXPECT_EQ(g.box.first_row, 3);
    // A sideways key has nothing to act on here, so it beeps.
    g.key(kKeyRight);
    EXPECT_EQ(g.ui.beeps, 1);
    g.key(kKeyEsc);
    EXPECT_TRUE(g.stop);
}

TEST(ScrollBox, RunLoopHandsKeysToOwner) {
    // Down and Right move to row 2, column 2. The x and the Enter each start an edit, and
    // cell_edit still reads the key that started it, which gives "x#". F1 goes to the menu
    // callback, and Esc reaches cell_edit and sets done.
    Grid g(20, 5, "<Down><Right>x<F1><Enter><Esc>");
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    run_scroll_box(g.ui, 1, g.stop, g.done);
    EXPECT_TRUE(g.done);
    EXPECT_EQ(g.typed, "x#");
    EXPECT_EQ(g.box.cursor_row, 2);
    EXPECT_EQ(g.box.cursor_col, 2);
    EXPECT_EQ(g.menu_bits, kMenuPgDn | kMenuEnd);  // only downward is live on the first page
    // The loop ended through done, not by running past the end of the script.
    EXPECT_EQ(g.dev->exhausted_waits(), 0);
    // Not closed (no close flag), only left.
    EXPECT_EQ(g.ui.boxes.current, -1);
    EXPECT_NE(scroll_box_in_slot(g.ui, 1), nullptr);
}

TEST(ScrollBox, KeyFilterSwallows) {
    Grid g(20, 5, "<Down><Down><Esc>");
    g.box.flags |= kBoxCloseAtEnd;
    int swallowed = 0;
    // A false return drops the key before the box acts on it. Only the first Down is dropped, so
    // two Downs move the cursor one row.
    g.box.cb.key_filter = [&](Ui&, ScrollBox&, Key k) {
        if (k.code == kKeyDown && swallowed == 0) {
            ++swallowed;
            return false;
        }
        return true;
    };
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    run_scroll_box(g.ui, 1, g.stop, g.done);
    EXPECT_EQ(g.box.cursor_row, 2);
    EXPECT_EQ(scroll_box_in_slot(g.ui, 1), nullptr);  // closed at the end
}

TEST(ScrollBox, MouseClicks) {
    Grid g(20, 5);
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    set_click_mode(g.ui, true);
    // The script is built after opening because the cell positions are known only then. The first
    // click lands on the second character of the cell, showing that the whole cell width counts,
    // not just its start.
    std::string script = "<click:" + std::to_string(g.srow(3)) + "," + std::to_string(g.scol(3) + 1) + ">";
    script += "<click:" + std::to_string(g.srow(3)) + "," + std::to_string(g.scol(3)) + "><Esc>";
    std::string error;
    ASSERT_TRUE(g.dev->add_script(script, error)) << error;
    run_scroll_box(g.ui, 1, g.stop, g.done);
    EXPECT_EQ(g.box.cursor_row, 3);
    EXPECT_EQ(g.box.cursor_col, 3);
    EXPECT_EQ(g.typed, "#");  // the second click on the cursor cell acts as Enter
}

TEST(ScrollBox, WheelOverTheBoxIsUpAndDown) {
    Grid g(20, 5);
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    auto at = [](const char* dir, int row, int col) {
        return std::string("<wheel-") + dir + ":" + std::to_string(row) + "," + std::to_string(col) + ">";
    };
    // These stay valid for the whole script: the cursor gets no lower than row 4 of the 5 visible,
    // so the window never scrolls.
    const int row = g.srow(2), col = g.scol(2);
    std::string script = at("down", row, col) + at("down", row, col) + at("down", 2, 10);  // the frame is the box's
    // The frame covers screen rows 2 to 8, so row 9 is just below it even though column 12 lies
    // within its width.
    script += at("down", 20, 50) + at("up", 9, 12);  // off the box: nothing
    script += at("up", row, col);
    // F1 opens the owner's menu, which waits for its own key: the wheel
    // there is not the box's.
    std::string menu_keys;
    g.box.cb.command_menu = [&](Ui& u, ScrollBox&, int) { menu_keys += char(get_key(u, false).ch); };
    script += "<F1>" + at("down", row, col) + "y<Esc>";
    std::string error;
    ASSERT_TRUE(g.dev->add_script(script, error)) << error;
    run_scroll_box(g.ui, 1, g.stop, g.done);
    EXPECT_EQ(g.box.cursor_row, 3);  // three steps down, one up
    // The wheel pointed at column 2, yet the cursor stays in column 1: a wheel step changes the
    // row only.
    EXPECT_EQ(g.box.cursor_col, 1);
    EXPECT_EQ(menu_keys, "y");
    // The step made while the menu waited was dropped, not kept for the box to act on later.
    EXPECT_TRUE(g.ui.keys.queue.empty());
    EXPECT_EQ(g.ui.beeps, 0);
}

// A click can open a screen from inside the box's own wait for a key (a
// button of its owner, say): the wheel while that screen waits is not the box's.
TEST(ScrollBox, WheelIsNotTheBoxsWhileAScreenOpenedByAClickWaits) {
    Grid g(20, 5);
    std::string clicked_keys;
    // Stands for a screen opened by the click: it waits for a key of its own and returns true to
    // say the click was dealt with. The first wheel step arrives during that wait, the second
    // after it.
    g.ui.hooks.click = [&](Ui& u, int, int) {
        clicked_keys += char(get_key(u, false).ch);
        return true;
    };
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    set_click_mode(g.ui, true);
    const std::string cell = std::to_string(g.srow(2)) + "," + std::to_string(g.scol(2));
    std::string error;
    ASSERT_TRUE(g.dev->add_script("<click:20,70><wheel-down:" + cell + ">y<wheel-down:" + cell + "><Esc>", error))
        << error;
    run_scroll_box(g.ui, 1, g.stop, g.done);
    EXPECT_EQ(clicked_keys, "y");
    EXPECT_EQ(g.box.cursor_row, 2) << "only the step after the click's screen closed";
}

TEST(ScrollBox, SavedScreenComesBack) {
    Grid g(4, 4);
    // The text must be on the screen before the box opens, since that is when the area beneath is
    // saved. Row 3, column 12 lies inside the frame.
    put_str(g.ui, 3, 12, 0x07, "underneath");
    g.box.flags |= kBoxSaveScreen;
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    EXPECT_NE(g.text_at(3, 12, 10), "underneath");
    close_scroll_box(g.ui, 1);
    EXPECT_EQ(g.text_at(3, 12, 10), "underneath");
    EXPECT_TRUE(g.ui.screen.saves.empty());
}

TEST(ScrollBox, StatusRowsAndHelpLine) {
    Grid g(10, 4);
    g.box.status_above = 2;
    g.box.status_below = 1;
    g.box.title = " Grid ";
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    // Frame row 2, status rows 3 and 4, separator 5, rows 6..9, separator 10, status 11.
    EXPECT_EQ(g.box.interior_row, 5);
    EXPECT_EQ(g.box.frame_height, 11);
    // Negative lines count upwards from the separator, so -1 is row 4 and -2 is row 3; positive
    // ones count down from the lower separator. Column 1 is the first inside the frame, screen
    // column 11.
    put_status_text(g.ui, g.box, -1, 1, 0x1E, "nearest");
    put_status_text(g.ui, g.box, -2, 1, 0x1E, "upper");
    put_status_text(g.ui, g.box, 1, 2, 0x1E, "below");
    EXPECT_EQ(g.text_at(4, 11, 7), "nearest");
    EXPECT_EQ(g.text_at(3, 11, 5), "upper");
    EXPECT_EQ(g.text_at(11, 12, 5), "below");
    EXPECT_EQ(read_char(g.ui, 5, 10), 198);
    // Hidden rows add a bar, so the frame is 17 wide and the 6-character title starts at 10 + (17
    // - 6) / 2 = 15. The help line is centred the same way on the bottom border, row 12.
    EXPECT_EQ(g.text_at(2, 15, 6), " Grid ");
    show_help_line(g.ui, g.box, "F1-help");
    EXPECT_EQ(g.text_at(12, 15, 7), "F1-help");
}

TEST(ScrollBox, AddressingErrors) {
    Grid g(10, 4);
    g.box.top = 14;  // below the message boxes, which are read off the screen
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    g.box.cursor_col = 9;
    // A column out of range is reported and answered with the first column, so the caller still
    // gets a position inside the box. Rows are treated alike below: 7 is outside the visible 1 to
    // 4.
    EXPECT_EQ(screen_column_of_cursor(g.ui, g.box), g.box.interior_col + 1);
    EXPECT_TRUE(g.dumps_show("Trying to address column outside of scroll box."));
    g.box.cursor_row = 7;
    EXPECT_EQ(screen_row_of_cursor(g.ui, g.box), g.box.interior_row + 1);
    EXPECT_TRUE(g.dumps_show("Trying to address line outside of scroll box (7)."));
}

TEST(ScrollBox, NextFieldCallbackMovesCursor) {
    Grid g(10, 4);
    int asked = 0;
    // The callback places the cursor itself and returns false. The box then scrolls just far
    // enough to show row 9 as the last of 4 rows, so first_row is 9 - 4 + 1 = 6.
    g.box.cb.next_field = [&](Ui&, ScrollBox& b, int key) {
        ++asked;
        b.cursor_row = 9;  // the owner's next field lies below the window
        b.cursor_col = 2;
        return false;
    };
    ASSERT_EQ(open_scroll_box(g.ui, g.box), 1);
    g.key(kKeyTab);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g.box.cursor_row, 9);
    EXPECT_EQ(g.box.first_row, 6);
    EXPECT_EQ(read_attr(g.ui, g.srow(9), g.scol(2)), role_attr(g.ui, kRoleHighlight));
}

}  // namespace
}  // namespace orvek

#include "ui/list_window.h"

namespace orvek {
namespace {

// Accounts, incomes and expenses with numbering continued across the kinds.
ListWindow combined_list() {
    // Items are numbered 1 to 4, 5 to 7 and 8 to 12, while positions restart at 1 in each block:
    // item 9 is base 7 plus position 2, "Exp2". The undefined income is item 6.
    ListWindow lw;
    lw.numbered = true;
    lw.title = " Items ";
    lw.top = 1;
    lw.width = 40;  // two columns of 15
    const char* kinds[] = {"Acct", "Inc", "Exp"};
    const int counts[] = {4, 3, 5};
    int base = 0;
    for (int k = 0; k < 3; ++k) {
        ListBlock b;
        b.heading = kinds[k];
        b.count = counts[k];
        b.item_base = base;
        b.number_base = base;
        std::string prefix = kinds[k];
        b.name = [prefix](int pos) { return prefix + std::to_string(pos); };
        // Captures k by value, because the function is called long after the loop has ended.
        b.defined = [k](int pos) { return !(k == 1 && pos == 2); };  // one income left undefined
        base += counts[k];
        lw.blocks.push_back(b);
    }
    return lw;
}

TEST(ListWindow, LayoutAndNumbering) {
    Grid g(1, 1);
    ListWindow lw = combined_list();
    ASSERT_TRUE(open_list_window(g.ui, lw));
    EXPECT_EQ(lw.columns, 2);
    EXPECT_EQ(lw.box.total_rows, 10);  // 1 + 2, 1 + 2 and 1 + 3 rows
    struct Case {
        int item;
        int row, col;
        const char* text;
    };
    // Items fill a block column by column below its heading. The four accounts take rows 2 and 3,
    // so item 4 is at row 3, column 2; the expenses take rows 8 to 10, so item 12, their fifth, is
    // at row 9, column 2.
    const Case cases[] = {
        {1, 2, 1, "  1 Acct1"},  {4, 3, 2, "  4 Acct4"}, {5, 5, 1, "  5 Inc1"},
        {7, 5, 2, "  7 Inc3"},   {8, 8, 1, "  8 Exp1"},  {12, 9, 2, " 12 Exp5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        int row = 0, col = 0;
        ASSERT_TRUE(list_cell_of_item(lw, c.item, row, col));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
        std::string text = c.text;
        EXPECT_EQ(g.text_at(lw.box.interior_row + row, lw.box.interior_col + lw.box.col_starts[col - 1],
                            int(text.size())),
                  text);
    }
    EXPECT_EQ(g.text_at(lw.box.interior_row + 4, lw.box.interior_col + 1, 4), " Inc");  // heading
    int block = 0, pos = 0;
    EXPECT_FALSE(list_item_at(lw, 4, 1, block, pos));  // a heading holds no item
    // There are only two columns, so column 3 holds nothing.
    EXPECT_FALSE(list_item_at(lw, 9, 3, block, pos));
    close_list_window(g.ui, lw);
    EXPECT_TRUE(g.ui.screen.saves.empty());
}

TEST(ListWindow, TypeAheadAndSelect) {
    Grid g(1, 1, "EZ<BS><BS><BS><Enter>");
    ListWindow lw = combined_list();
    ASSERT_TRUE(open_list_window(g.ui, lw));
    std::vector<std::string> typed;
    int chosen = -1;
    std::string chosen_name;
    run_list_window(
        g.ui, lw,
        [&](int item, const std::string& name) {
            chosen = item;
            chosen_name = name;
            return true;
        },
        [&](const std::string& text) {
            typed.push_back(text);
            // The typed text reaches the finder with a leading blank. A result of 0 means no match
            // and leaves the highlight where it was, on item 9.
            return text == " E" ? 9 : 0;
        },
        10);
    // Backspace shortens the text without asking the finder again, so only the two letters show up
    // here.
    EXPECT_EQ(typed, (std::vector<std::string>{" E", " EZ"}));
    EXPECT_EQ(chosen, 9);
    EXPECT_EQ(chosen_name, "Exp2");
    // Z found nothing, and the third Backspace had only the blank left.
    EXPECT_EQ(g.ui.beeps, 2);
    EXPECT_EQ(lw.slot, 0);
    EXPECT_EQ(scroll_box_in_slot(g.ui, 1), nullptr);
}

TEST(ListWindow, WheelMovesTheHighlightAsTheArrowsDo) {
    // Plays a script in a fresh window and returns the item Enter picks, so keys and wheel can be
    // compared from the same start.
    auto chosen_after = [](const std::string& script) {
        Grid g(1, 1, script + "<Enter>");
        ListWindow lw = combined_list();
        EXPECT_TRUE(open_list_window(g.ui, lw));
        int chosen = -1;
        run_list_window(
            g.ui, lw,
            [&](int item, const std::string&) {
                chosen = item;
                return true;
            },
            nullptr, 10);
        return chosen;
    };
    // Acct2, Inc1, Exp1 (past the undefined Inc2 and a heading), back to Inc1.
    EXPECT_EQ(chosen_after("<Down><Down><Down><Up>"), 5);
    EXPECT_EQ(chosen_after("<wheel-down:3,20><wheel-down:3,20><wheel-down:3,20><wheel-up:3,20>"), 5);
}

TEST(ListWindow, CursorSkipsHeadingsAndUndefinedItems) {
    Grid g(1, 1, "<Esc>");
    ListWindow lw = combined_list();
    lw.initial_item = 4;
    ASSERT_TRUE(open_list_window(g.ui, lw));
    EXPECT_EQ(current_list_item(lw), 4);
    struct Step {
        int code;
        int item, beeps;
    };
    // The cursor starts on item 4 at row 3, column 2, and vertical moves keep to their column.
    // From item 7 at row 5, Down passes the empty cell at row 6 and the heading at row 7 to reach
    // item 11 at row 8.
    const Step steps[] = {
        {kKeyDown, 7, 0},   // over the incomes heading
        {kKeyDown, 11, 0},  // over an empty cell and the expenses heading
        {kKeyDown, 12, 0},
        {kKeyDown, 12, 1},  // nothing below
        {kKeyLeft, 9, 1},
        {kKeyUp, 8, 1},
        {kKeyUp, 5, 1},     // over the heading and the undefined income 2
        {kKeyRight, 7, 1},
    };
    bool stop = false;
    for (const Step& s : steps) {
        scroll_box_key(g.ui, lw.box, Key{s.code, 0}, stop);
        EXPECT_EQ(current_list_item(lw), s.item) << s.code;
        EXPECT_EQ(g.ui.beeps, s.beeps) << s.code;
    }
    run_list_window(g.ui, lw, nullptr, nullptr, 10);  // Esc closes
    EXPECT_EQ(lw.slot, 0);
    EXPECT_TRUE(g.ui.screen.saves.empty());
}

}  // namespace
}  // namespace orvek
