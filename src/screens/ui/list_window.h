// List windows: a scroll box of named items laid out down columns, in
// blocks with headings (accounts, incomes, expenses), with a highlight moved
// by the cursor keys, the mouse or by typing the beginning of a name. The
// owner supplies the items; this layer knows nothing of where they come from.
#pragma once


#include <functional>
#include <string>
#include <vector>

#include "ui/scroll_box.h"

namespace orvek {

struct ListBlock {
    std::string heading;  // shown on the block's first row when the window has several blocks
    int count = 0;        // positions 1..count
    int item_base = 0;    // item number = item_base + position
    int number_base = 0;  // number shown = number_base + position (numbered lists)
    std::function<std::string(int position)> name;   // 10 characters
    std::function<bool(int position)> defined;       // may the highlight stand on it
    std::function<std::string(int position)> extra;  // the extra column (for example a balance)
};

struct ListWindow {
    std::vector<ListBlock> blocks;
    bool numbered = false;
    int extra_width = 0;  // 10 with a balance column
    std::string title;
    int top = 1, height = 20, left = 1, width = 80;  // rows shown at most; centred in width
    int initial_item = 0;

    // Run-time state.
    ScrollBox box;
    int slot = 0;
    int column_width = 12;
    int columns = 1;
    std::vector<int> block_first_row;  // first content row of each block
    std::vector<int> block_rows;       // rows of each block, heading included
    std::string typed;                 // a leading blank, then what was typed
    int max_typed = 10;
    bool close = false;
    std::function<bool(int item, const std::string& name)> select;
    std::function<int(const std::string& typed)> type_ahead;
};

// Lays out and opens the window; false when no scroll box could be opened.
bool open_list_window(Ui& ui, ListWindow& lw);
// Runs until Esc or the select callback asks to close. select gets the item
// number and the trimmed name (0 and "" for an empty cell); type_ahead gets
// the typed text and gives the item to highlight or 0.
void run_list_window(Ui& ui, ListWindow& lw, std::function<bool(int, const std::string&)> select,
                     std::function<int(const std::string&)> type_ahead, int max_typed);
int current_list_item(const ListWindow& lw);
void close_list_window(Ui& ui, ListWindow& lw);

// Block and position of a content cell; false for headings and empty cells.
bool list_item_at(const ListWindow& lw, int row, int col, int& block, int& position);
// Cell of an item number; false when no block holds it.
bool list_cell_of_item(const ListWindow& lw, int item, int& row, int& col);
// Moves the highlight to an item (scrolling as needed); false when no block holds it.
bool highlight_list_item(Ui& ui, ListWindow& lw, int item);

}  // namespace orvek
