/*
 * Builds a stacked list of accounts, incomes and expenses from the register tables, runs it as a
 * window, and translates between item numbers and a kind with a position. open_register_list
 * stores the register pointer and the flags in the RegisterList; the later calls work out the
 * block offsets from these again through shown_kinds, so opening has to come first. The register
 * is held by pointer and must outlive the window.
 */
#include "register/list_window_screen.h"

#include "register/lookups.h"
#include "register/register_file.h"
#include "ui/field_editor.h"
#include "ui/keyboard.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "util/amounts.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr const char* kPasteText =
    "To paste an item highlight it and strike <Enter>. Use mouse, cursor keys or type name to highlight an item.";

// The callbacks look names up in the register each time they are called, so the block follows its
// contents, but count is taken once, here.
ListBlock block_of(const RegisterData& reg, int kind, int item_base, int number_base, bool balances) {
    ListBlock b;
    b.heading = kind == kKindIncome ? "Incomes" : kind == kKindExpense ? "Expenses" : "Accounts";
    b.count = used_count(reg, kind);
    b.item_base = item_base;
    b.number_base = number_base;
    const RegisterData* r = &reg;
    b.name = [r, kind](int p) { return name_at_position(*r, kind, p); };
    b.defined = [r, kind](int p) { return defined_at_position(*r, kind, p); };
    if (balances) {
        b.extra = [r](int p) {
            const int rec = account_at_position(*r, p);
            // The blanks are as wide as the picture "$######.##", ten characters, which is also
            // the extra_width that open_register_list sets, so the column stays aligned.
            if (p >= r->header.accounts_used || !defined_at_position(*r, kKindAccount, p)) return std::string(10, ' ');
            return format_cents(current_balance(*r, rec), "$######.##");
        };
    }
    return b;
}

// Kinds in block order with their item offsets.
struct Shown {
    int kind;
    int base;
};
// With 5 accounts and 3 incomes, all kinds shown, incomes get base 5 and expenses base 8, so the
// first expense is item 9. A kind left out adds nothing: without accounts the expenses get base 3.
// Asking for balances brings in the accounts block too.
std::vector<Shown> shown_kinds(const RegisterData& reg, int flags) {
    std::vector<Shown> out;
    int base = 0;
    if (flags & (kKindAccount | kKindBalance)) {
        out.push_back({kKindAccount, 0});
        base += reg.header.accounts_used;
    }
    if (flags & kKindIncome) {
        out.push_back({kKindIncome, base});
        base += reg.header.incomes_used;
    }
    if (flags & kKindExpense) out.push_back({kKindExpense, base});
    return out;
}

}  // namespace

bool register_command_menu(Ui& ui, int live, std::string_view explanation, std::string_view quit_label) {
    ChoiceMenu menu;
    menu.help = std::string(explanation) + " Q-" + std::string(quit_label) + ";";
    int exits = kExitQuit;
    if (live & 32) exits |= kExitPrevScreen;
    if (live & 64) exits |= kExitNextScreen;
    if (live & 128) exits |= kExitFirstScreen;
    if (live & 256) exits |= kExitLastScreen;
    menu.exits = exits;
    menu.initial = 0;
    ChoiceResult r = choice_menu(ui, menu);
    if (r.exit == kExitQuit) return true;
    // A scroll key picked in the menu goes back to the front of the key queue, where the next read
    // finds it as if it had been typed.
    if (r.exit != 0 && r.key != 0) push_key_front(ui, r.key, 0);
    return false;
}

bool open_register_list(Ui& ui, RegisterList& list, const RegisterData& reg, int flags, int top, int height,
                        int left, int width, int initial_item, std::string title) {
    list.reg = &reg;
    list.flags = flags;
    ListWindow& lw = list.lw;
    lw = ListWindow{};
    const bool continued = (flags & kListContinued) != 0;
    lw.numbered = (flags & (kListNumbered | kListContinued)) != 0;
    const bool balances = (flags & kKindBalance) != 0;
    lw.extra_width = balances ? 10 : 0;
    // Item offsets run on across the blocks in either case. The number offset does so just for a
    // continued list; otherwise it is 0 for each block.
    for (const Shown& s : shown_kinds(reg, flags))
        lw.blocks.push_back(block_of(reg, s.kind, s.base, continued ? s.base : 0, balances && s.kind == kKindAccount));
    lw.title = std::move(title);
    lw.top = top;
    lw.height = height;
    lw.left = left;
    lw.width = width;
    lw.initial_item = initial_item;
    if (!open_list_window(ui, lw)) return false;
    return true;
}

void run_register_list(Ui& ui, RegisterList& list, std::function<bool(int, const std::string&)> select,
                       std::function<int(const std::string&)> type_ahead, int max_typed) {
    // Has to be read before select is moved from below, as a moved-from function need not keep its
    // target.
    list.pasting = static_cast<bool>(select);
    ListWindow* lw = &list.lw;
    const bool pasting = list.pasting;
    // The callback keeps a pointer into list, so list must stay where it is while the window runs.
    lw->box.cb.command_menu = [lw, pasting](Ui& u, ScrollBox&, int live) {
        if (register_command_menu(u, live, pasting ? kPasteText : "", pasting ? "quit paste" : "close list window"))
            lw->close = true;
    };
    run_list_window(ui, list.lw, std::move(select), std::move(type_ahead), max_typed);
}

// Gives 0 when the window does not show the kind; real items start at 1. The position itself is
// not checked against the count.
int register_list_item(const RegisterList& list, int kind, int position) {
    if (kind == kKindBalance) kind = kKindAccount;
    for (const Shown& s : shown_kinds(*list.reg, list.flags))
        if (s.kind == kind) return s.base + position;
    return 0;
}

// Undoes register_list_item. With 5 accounts and 3 incomes, item 7 is past the accounts but is
// position 2 of the incomes. When no block fits, kind and position are left untouched.
bool register_list_position(const RegisterList& list, int item, int& kind, int& position) {
    for (const Shown& s : shown_kinds(*list.reg, list.flags)) {
        const int p = item - s.base;
        if (p >= 1 && p <= used_count(*list.reg, s.kind)) {
            kind = s.kind;
            position = p;
            return true;
        }
    }
    return false;
}

int find_visible_category(Ui& ui, const RegisterList& list, int kind, std::string_view typed) {
    // Typed text starts with a blank, which no name does.
    const std::string text = trim(typed);
    const ListWindow& lw = list.lw;
    const std::vector<Shown> kinds = shown_kinds(*list.reg, list.flags);
    const bool several = lw.blocks.size() > 1;
    for (size_t i = 0; i < kinds.size() && i < lw.block_first_row.size(); ++i) {
        if (kinds[i].kind != kind) continue;
        // With several blocks the first row of each is its heading, so the names start one row
        // lower and take one row less.
        const int first = lw.block_first_row[i] + (several ? 1 : 0);
        const int rows = lw.block_rows[i] - (several ? 1 : 0);
        const int shown_first = std::max(first, lw.box.first_row);
        const int shown_last = std::min(first + rows - 1, lw.box.first_row + lw.box.rows_shown - 1);
        for (int row = shown_first; row <= shown_last; ++row) {
            for (int col = 1; col <= lw.columns; ++col) {
                // Positions run down each column before going on to the next: with 4 rows, the
                // second row of column 2 is position 2 + 4 = 6. The search goes across the rows
                // instead, so the match nearest the top wins, not the lowest position. Short last
                // columns are why p can pass the count.
                const int p = row - first + 1 + rows * (col - 1);
                if (p > used_count(*list.reg, kind) || !defined_at_position(*list.reg, kind, p)) continue;
                if (register_name_matches(text, name_at_position(*list.reg, kind, p))) return kinds[i].base + p;
            }
        }
    }
    return 0;
}

}  // namespace orvek
