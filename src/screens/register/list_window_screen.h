// The category and account list window over the register tables, and the
// command menu the register screens share.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/list_window.h"

namespace orvek {

struct RegisterData;

// Flags of open_register_list beyond the kinds of register/lookups.h.
enum RegisterListFlags { kListNumbered = 0x100, kListContinued = 0x200 };

struct RegisterList {
    const RegisterData* reg = nullptr;
    int flags = 0;
    ListWindow lw;
    bool pasting = false;  // a select callback was given
};

// Lays out the kinds of flags (accounts, incomes, expenses stacked in that
// order) and opens the window; false when no scroll box was free.
bool open_register_list(Ui& ui, RegisterList& list, const RegisterData& reg, int flags, int top, int height,
                        int left, int width, int initial_item, std::string title);
// Runs it until Escape, Q on the command menu or the select callback asks
// to close. Item numbers carry the numbering offsets of the kinds shown.
void run_register_list(Ui& ui, RegisterList& list, std::function<bool(int, const std::string&)> select,
                       std::function<int(const std::string&)> type_ahead, int max_typed);
// The first defined item among the rows of the kind's block now shown whose
// name matches, as an item number; 0 when none.
int find_visible_category(Ui& ui, const RegisterList& list, int kind, std::string_view text);
// Item number of a kind's display position in this window.
int register_list_item(const RegisterList& list, int kind, int position);
// Kind and position of an item number; false when no block holds it.
bool register_list_position(const RegisterList& list, int item, int& kind, int& position);

// F1 in a register screen: the lettered menu with the explanation, the
// scroll directions that are live and the Q row. True when Q was chosen.
bool register_command_menu(Ui& ui, int live, std::string_view explanation, std::string_view quit_label);

}  // namespace orvek
