/*
 * Shows eight loans or savings plans as two groups of four columns in one scroll box, and lets the
 * user edit their terms. analysis_screen computes all entries first, then hands the box callbacks
 * that share one AnalysisScreen: drawing goes through cell_text, editing through edit_cell and
 * set_loan_field, and cursor keys through next_field and key_filter. Each callback turns a box row
 * into a group and an item with group_of and item_of. The loans are saved once the box has
 * finished.
 */
#include "register/loan_screens.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "register/register_file.h"
#include "session/session.h"
#include "ui/field_editor.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/scroll_box.h"
#include "util/amounts.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr const char* kReadOnlyRefusal = "The TELMIR.REG file was not opened for writing. Editing not allowed.";
constexpr const char* kAmountPicture = "$$######.##";
constexpr const char* kCountPicture = "       ####";
constexpr const char* kMadePicture = "      #####";

// Rows within a group of four entries.
enum Item {
    // The values are row numbers within a group and start at 1, so the order here is the order on
    // the screen. The assertions below tie them to the layout constants in the header; adding or
    // moving a row means changing both.
    kSpecHeading = 1,
    kName,
    kOriginalDate,
    kPrincipal,
    kTermOrDeposit,
    kRate,
    kPerYear,
    kStatusDate,
    kResultsHeading,
    kPaymentEach,
    kPaymentsMade,
    kPaymentsTotal,
    kInterestTotal,
    kInterestYear,
    kBalance,
};
static_assert(kBalance == kAnalysisRowsPerGroup);
static_assert(kName == kAnalysisFirstInputRow && kStatusDate == kAnalysisLastInputRow);

const char* label(bool savings, int item) {
    switch (item) {
    case kName: return savings ? "Account Name" : "Loan Name";
    case kOriginalDate: return "Original Date";
    case kPrincipal: return "Original Principal";
    case kTermOrDeposit: return savings ? "Payment Amount" : "Term (# of payments)";
    case kRate: return "Interest (% annual)";
    case kPerYear: return "# Payments per year";
    case kStatusDate: return "Date";
    case kPaymentEach: return "Payment (each)";
    case kPaymentsMade: return "# payments made";
    case kPaymentsTotal: return savings ? "Payments (to date)" : "Payments (total)";
    case kInterestTotal: return savings ? "Interest (to date)" : "Interest (total)";
    case kInterestYear: return "Interest (this year)";
    case kBalance: return "Balance (as of Date)";
    default: return "";
    }
}

const char* heading(bool savings, int item) {
    if (item == kSpecHeading)
        return savings ? "-------------- Savings Specification -------------"
                       : "--------------- Loan Specification ---------------";
    return "--------------- Calculation Results ---------------";
}

const char* prompt(bool savings, int item) {
    switch (item) {
    case kName: return "Enter any 1-10 character name.";
    case kOriginalDate:
        return savings ? "Date on which original principal was deposited." : "Date on which loan started.";
    case kPrincipal: return "Original balance of account.";
    case kTermOrDeposit:
        return savings ? "Amount of regular payment into savings account." : "Life of the loan in months.";
    case kRate: return "Annual interest rate in per cent.";
    case kPerYear: return "Number of payments per year; e.g. 12 for monthly.";
    case kStatusDate: return "Date on which you want to see account status.";
    default: return "";
    }
}

bool is_input(int item) { return item >= kAnalysisFirstInputRow && item <= kAnalysisLastInputRow; }
bool is_date(int item) { return item == kOriginalDate || item == kStatusDate; }
bool blank_name(const LoanEntry& e) { return e.name.find_first_not_of(' ') == std::string::npos; }

// Box rows count from 1 to 30 over both groups. Row 17 gives group (17 - 1) / 15 = 1 and item 16 %
// 15 + 1 = 2, the name row of the second group.
int group_of(int row) { return (row - 1) / kAnalysisRowsPerGroup; }
int item_of(int row) { return (row - 1) % kAnalysisRowsPerGroup + 1; }

struct AnalysisScreen {
    Session& session;
    // A reference to the session's own register data, so results computed here and terms set
    // through the session are seen by the next draw.
    RegisterData& reg;  // read for drawing; the entries' results are computed in place
    const AnalysisEnv& env;
    LoanKind kind;
    ScrollBox box;
    bool done = false, stop = false;
    // Set when a field is left other than by quitting it, even if its text did not change. It
    // becomes the result of the whole screen.
    bool edited = false;

    bool savings() const { return kind == LoanKind::Savings; }
    // Row 17, column 3 is in group 1 and so is entry 1 * 4 + 3 = 7 of this kind; loan_entry_number
    // maps that to the index in the shared entries array.
    LoanEntry& entry(int row, int col) {
        return reg.loans.entries[loan_entry_number(kind, group_of(row) * 4 + col)];
    }
};

// Day 0 stands for no date and shows as an empty cell.
std::string date_text(DateContext& dates, int day) {
    if (day == 0) return "";
    return format_date(dates, static_cast<DayNumber>(day), 13);
}

// The shown value of an input cell, not yet cut to the cell.
std::string input_value(AnalysisScreen& s, const LoanEntry& e, int item) {
    switch (item) {
    case kName: return pad_or_cut(e.name, kNameLength);
    case kOriginalDate: return date_text(s.session.dates, e.original_date);
    case kPrincipal: return format_cents(e.principal, kAmountPicture);
    case kTermOrDeposit:
        // The same row holds the regular payment of a savings plan and the number of payments of a
        // loan, so the kind decides both the source and the picture.
        return s.savings() ? format_cents(e.payment, kAmountPicture)
                           : format_int(static_cast<int16_t>(e.term), kCountPicture);
    case kRate: return format_double(e.rate, "", "%10.3f", "");
    case kPerYear: return format_int(static_cast<int16_t>(e.payments_per_year), kCountPicture);
    case kStatusDate: return date_text(s.session.dates, e.status_date);
    default: return "";
    }
}

std::string result_value(const LoanEntry& e, int item) {
    switch (item) {
    case kPaymentEach: return format_cents(e.payment, kAmountPicture);
    case kPaymentsMade: return format_long(e.payments_made, kMadePicture);
    case kPaymentsTotal: return format_cents(e.payments_total, kAmountPicture);
    case kInterestTotal: return format_cents(e.interest_total, kAmountPicture);
    case kInterestYear: return format_cents(e.interest_this_year, kAmountPicture);
    case kBalance: return format_cents(e.balance, kAmountPicture);
    default: return "";
    }
}

// An entry with a blank name counts as unused and its terms are hidden, except in the cell under
// the cursor, where the user can see what is stored. Results appear once loan_entry_complete
// accepts the entry. Padding to the full cell width wipes whatever longer text stood there.
std::string cell_text(AnalysisScreen& s, int row, int col, bool under_cursor) {
    LoanEntry& e = s.entry(row, col);
    int item = item_of(row);
    std::string text;
    if (is_input(item)) {
        if (!blank_name(e) || under_cursor) text = input_value(s, e, item);
    } else if (loan_entry_complete(e)) {
        text = result_value(e, item);
    }
    return pad_or_cut(text, kAnalysisCellWidth);
}

// Clears the full width first, then writes the pieces over it. The layout columns count from 1,
// hence base: with screen_col 5, base is 4 and the labels start at screen column 4 + 2 = 6.
void draw_row(AnalysisScreen& s, Ui& ui, int row, int screen_row, int screen_col, uint8_t colour) {
    int item = item_of(row);
    int base = screen_col - 1;  // screen column of interior column 0
    put_str(ui, screen_row, screen_col, colour, blanks(kAnalysisWidth));
    if (item == kSpecHeading || item == kResultsHeading) {
        put_str(ui, screen_row, base + kAnalysisEntryColumns[0], colour, heading(s.savings(), item));
        return;
    }
    put_str(ui, screen_row, base + kAnalysisLabelColumn, colour, label(s.savings(), item));
    for (int col = 1; col <= 4; ++col)
        put_str(ui, screen_row, base + kAnalysisEntryColumns[col - 1], colour, cell_text(s, row, col, false));
}

// The field's prompt on the status row, as it is (no trailing dots).
void status_line(Ui& ui, std::string_view text) {
    clear_status(ui, kStatusRow);
    put_str(ui, kStatusRow, 2, role_attr(ui, kRoleStatus), text);
}

// A name keeps its leading blanks, which may be part of it. The other values lose the padding on
// both sides that their pictures add, so the user edits just the digits or the date.
std::string initial_text(AnalysisScreen& s, const LoanEntry& e, int item) {
    if (item == kName) return trim_right(e.name);
    return trim(input_value(s, e, item));
}

// The term an input row edits.
LoanField field_of(int item) {
    switch (item) {
    case kName: return LoanField::Name;
    case kOriginalDate: return LoanField::OriginalDate;
    case kPrincipal: return LoanField::Principal;
    case kTermOrDeposit: return LoanField::TermOrDeposit;
    case kRate: return LoanField::Rate;
    case kPerYear: return LoanField::PerYear;
    default: return LoanField::StatusDate;
    }
}

// Takes the key that starts the edit and runs one field over the cell. Escape is handled before
// the read-only test, so a register that refuses editing can still be left without the error box.
// False is returned on every path; leaving the screen goes through s.done.
bool edit_cell(AnalysisScreen& s, Ui& ui, ScrollBox& box, int screen_row, int screen_col) {
    Key key = get_key(ui, false);
    if (key.code == kKeyEsc) {
        s.done = true;
        return false;
    }
    if (s.reg.register_read_only) {
        error_box(ui, kReadOnlyRefusal);
        return false;
    }
    const int item = item_of(box.cursor_row);
    const LoanEntry& e = s.entry(box.cursor_row, box.cursor_col);

    FieldEdit field;
    field.row = screen_row;
    field.col = screen_col;
    field.numeric = !(item == kName || is_date(item));
    field.max_length = item == kName ? kNameLength : kAnalysisCellWidth;
    field.exits = kExitQuit;
    field.help = prompt(s.savings(), item);
    std::string text;
    // Enter edits the current text with the cursor at its end. With another key the text starts
    // empty and that key replaces the old value, so typing 5 over 12 gives 5, not 125.
    if (key.code == kKeyEnter) {
        text = initial_text(s, e, item);
        field.initial = text;
        field.cursor = static_cast<int>(text.size());
    } else {
        push_key_front(ui, key.code, key.ch);  // the typed character starts an empty field
    }
    status_line(ui, field.help);
    int exit = edit_field(ui, field, text);
    clear_status(ui, kStatusRow);
    // Quitting the field skips the store, so the entry keeps its old value.
    if (exit != kExitQuit) {
        s.edited = true;
        set_loan_field(s.session, s.env.clock, s.kind, group_of(box.cursor_row) * 4 + box.cursor_col, field_of(item), text,
                       s.env.today);
    }
    // One changed term can alter the results further down the column, and a new name can reveal
    // the hidden terms, so the whole box is drawn again and not just this cell.
    redraw_scroll_box(ui, box, -1);
    return false;
}

// Moves between entries on the same item row. Going right from column 4 of row 3 leads to column 1
// of row 18, the same field of entry 5; going left from there leads back. The first and the last
// entry stop with a beep instead of wrapping round.
bool next_field(AnalysisScreen& s, Ui& ui, ScrollBox& box, int key) {
    bool forward = key == kKeyRight || key == kKeyTab;
    int group = group_of(box.cursor_row);
    if (forward) {
        if (box.cursor_col < 4) {
            ++box.cursor_col;
        } else if (group == 0) {
            box.cursor_col = 1;
            box.cursor_row += kAnalysisRowsPerGroup;
        } else {
            beep(ui);
        }
    } else {
        if (box.cursor_col > 1) {
            --box.cursor_col;
        } else if (group == 1) {
            box.cursor_col = 4;
            box.cursor_row -= kAnalysisRowsPerGroup;
        } else {
            beep(ui);
        }
    }
    return false;
}

// Up and Down stay among the seven input rows of the group shown; PgDn and
// PgUp change to the other four entries, the cursor on the same field.
bool key_filter(AnalysisScreen& s, Ui& ui, ScrollBox& box, Key key) {
    int item = item_of(box.cursor_row);
    int group = group_of(box.cursor_row);
    switch (key.code) {
    case kKeyUp:
        if (item > kAnalysisFirstInputRow) return true;
        beep(ui);
        return false;
    case kKeyDown:
        if (item < kAnalysisLastInputRow) return true;
        beep(ui);
        return false;
    case kKeyPgDn:
    case kKeyPgUp: {
        int target = key.code == kKeyPgDn ? 1 : 0;
        if (group == target)
            beep(ui);
        else
            move_cursor(ui, box, box.cursor_row + (target - group) * kAnalysisRowsPerGroup, box.cursor_col);
        return false;
    }
    case kKeyHome:
    case kKeyEnd:
        beep(ui);
        return false;
    default: return true;
    }
}

bool analysis_screen(Ui& ui, Session& session, const AnalysisEnv& env, LoanKind kind) {
    RegisterData& reg = session.reg;
    reg.loans.kind = kind;
    // Drawing reads the stored results and does not compute them, so all eight entries have to be
    // brought up to today before the box opens.
    for (int index = 1; index <= 8; ++index) compute_entry(reg.loans.entries[loan_entry_number(kind, index)], env.today);

    // The callbacks below capture s by reference, and the box they belong to lives inside s. It
    // must stay in this frame until the box has been run and closed.
    AnalysisScreen s{session, reg, env, kind, ScrollBox{}};
    ScrollBox& box = s.box;
    box.flags = kBoxIsCurrent | kBoxSaveScreen | kBoxCloseAtEnd;
    box.title = kind == LoanKind::Savings ? " Savings Analysis " : " Loan Analysis ";
    box.width = kAnalysisWidth;
    box.total_rows = 2 * kAnalysisRowsPerGroup;
    box.rows_shown = kAnalysisRowsPerGroup;
    box.row_group = kAnalysisRowsPerGroup;
    box.columns = 4;
    box.col_starts.assign(std::begin(kAnalysisEntryColumns), std::end(kAnalysisEntryColumns));
    box.col_widths.assign(4, kAnalysisCellWidth);
    // The cursor starts on the name, the first row that cell_allowed accepts; row 1 is a heading.
    box.cursor_row = kName;
    box.cursor_col = 1;
    box.cb.row_draw = [&s](Ui& u, ScrollBox&, int row, int sr, int sc, uint8_t colour) {
        draw_row(s, u, row, sr, sc, colour);
    };
    box.cb.cursor_draw = [&s](Ui& u, ScrollBox&, int row, int col, int sr, int sc, bool on) {
        put_str(u, sr, sc, role_attr(u, on ? kRoleHighlight : kRoleNormal), cell_text(s, row, col, on));
    };
    box.cb.cell_allowed = [](Ui&, ScrollBox&, int row, int) { return is_input(item_of(row)); };
    box.cb.cell_edit = [&s](Ui& u, ScrollBox& b, int sr, int sc, std::string&) {
        return edit_cell(s, u, b, sr, sc);
    };
    box.cb.next_field = [&s](Ui& u, ScrollBox& b, int key) { return next_field(s, u, b, key); };
    box.cb.key_filter = [&s](Ui& u, ScrollBox& b, Key key) { return key_filter(s, u, b, key); };

    int slot = open_scroll_box(ui, box);
    // Nothing has been edited yet at this point, so the early return skips the save.
    if (slot == 0) {
        internal_error(ui, "No scroll box free for the analysis screen.");
        return false;
    }
    run_scroll_box(ui, slot, s.stop, s.done);
    // The box may have left its slot during the run, so it is closed here just when the slot still
    // holds this very box; otherwise another box could be closed in its place.
    if (scroll_box_in_slot(ui, slot) == &box) close_scroll_box(ui, slot);

    save_loans(session);
    return s.edited;
}

}  // namespace

bool loan_analysis(Ui& ui, Session& s, const AnalysisEnv& env) { return analysis_screen(ui, s, env, LoanKind::Loan); }

bool savings_analysis(Ui& ui, Session& s, const AnalysisEnv& env) {
    return analysis_screen(ui, s, env, LoanKind::Savings);
}

}  // namespace orvek
