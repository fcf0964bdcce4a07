// The calculator's screen: row 25, its field, the click area over the whole
// screen and the pastes in and out. The arithmetic is equations/calculator.
#include "calculator/calculator_screen.h"

#include <algorithm>
#include <cstdio>

#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/screen_io.h"
#include "util/amounts.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kRow = 25;
constexpr int kFieldCol = 9;
constexpr int kLabelCol = 56;
constexpr int kResultCol = 61;
constexpr int kPasteInsertWidth = 15;  // fields this wide take the paste at the cursor
constexpr int kPickedLength = 15;
constexpr std::string_view kNumberChars = "-1234567890$.";

// The test for 0 matters because pick_screen_number's at() gives '\0' outside the line, which is
// how its scans stop at either end.
bool in(std::string_view set, char c) { return c != 0 && set.find(c) != std::string_view::npos; }

void show_result(Ui& ui, const CalculatorScreen& cs) {
    if (cs.calc.error_code != kCalcOk)
        put_str(ui, kRow, kResultCol, role_attr(ui, kRoleStatus), "**error** ");
    else
        put_str(ui, kRow, kResultCol, role_attr(ui, kRoleFrame), format_calc_result(cs.calc.last_result));
}

// p.attr is the colour read before the number was inverted. The text and position stay in
// cs.picked, so on must be tested before they are used.
void unmark(Ui& ui, CalculatorScreen& cs) {
    PickedNumber& p = cs.picked;
    if (p.on && p.length > 0) repaint(ui, p.row, p.row, p.first, p.first + p.length - 1, p.attr);
    p.on = false;
}

// Whether text fits into the innermost field at its cursor (mode 3) or in
// place of its text (mode 1); a paste cut to fit would be a different number.
bool paste_fits(Ui& ui, int mode, std::string_view text) {
    // In mode 3 with a 15-character field holding "12.5" and four blanks, cursor at 6, kept is 6
    // and at most 9 characters fit. In mode 1 or an untouched field nothing is kept. With no field
    // open the answer is false, without a message.
    EditStack& st = edit_stack(ui);
    if (st.levels.empty()) return false;
    const EditLevel& e = st.levels.back();
    int kept = 0;  // what stays of the field's text; blanks after the cursor may go
    if (mode == 3 && !e.untouched)
        kept = std::max(static_cast<int>(trim_right(e.text).size()),
                        std::min(e.cursor, static_cast<int>(e.text.size())));
    if (kept + static_cast<int>(text.size()) <= e.max_length) return true;
    error_box(ui, "Too many characters.");
    return false;
}

void import_picked(Ui& ui, CalculatorScreen& cs) {
    std::string text = trim(cs.picked.text);
    unmark(ui, cs);
    text.erase(std::remove(text.begin(), text.end(), '$'), text.end());
    paste_operand(ui, cs, text);
}

// The result as the field shows it untouched: "%10.2f", trimmed.
std::string result_text(double v) {
    // The buffer is sized for %f, which writes a very large double in full, over 300 digits.
    // 1234.5 gives "1234.50" after trimming.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%10.2f", v);
    return trim(buf);
}

// F1 in the expression field: quit, or paste the result into the field
// the calculator was opened from. on_result: the field still showed the
// last result untouched, which is then pasted as it is rather than read
// back from its two-decimal text.
void help_menu(Ui& ui, CalculatorScreen& cs, bool field_under, bool on_result) {
    ChoiceMenu menu;
    menu.help = std::string("Q-quit calculator;") + std::string(kCalculatorHelp);
    menu.exits = kExitQuit;
    menu.initial = 0;
    if (field_under) menu.entries = {"Paste result"};
    ChoiceResult r = choice_menu(ui, menu);
    if (r.exit == kExitQuit) {
        // The calculator is not closed from here: the Esc waits in the key queue for the loop's
        // next edit_field, whose quit exit ends the loop.
        push_key_back(ui, kKeyEsc, 0);
        return;
    }
    if (r.entry != 1 || !field_under) return;
    double value = cs.calc.last_result;
    if (!on_result) {
        ScreenIo io(ui);
        CalcOutcome out = evaluate_calc_expression(cs.calc, cs.expression, io);
        if (out.error != kCalcOk) {
            // The menu closes without pasting, and the loop offers the expression again with the
            // cursor at the reported column, or at 1 when there is none.
            cs.cursor = cs.calc.error_column > 0 ? cs.calc.error_column : 1;
            return;
        }
        if (!out.evaluated) return;
        value = out.value;
    }
    std::string text;
    if (!calc_paste_text(value, text)) {
        error_box(ui, calc_error_message(kCalcTooLarge));
        return;
    }
    // Relies on the calculator's own edit_field having returned, so that the innermost level is
    // the field underneath. field_under has already ruled out an empty stack.
    const EditLevel& under = edit_stack(ui).levels.back();
    int mode = under.max_length >= kPasteInsertWidth ? 3 : 1;
    if (!paste_fits(ui, mode, text)) return;
    paste_into_field(ui, mode, text, kKeyEsc);
}

}  // namespace

void clear_calculator_row(Ui& ui) { clear_status(ui, kRow); }

// Both hooks hold cs by reference, so it must live as long as they are installed on ui.
void install_calculator(Ui& ui, CalculatorScreen& cs) {
    ui.hooks.calculator = [&cs](Ui& u) { calculator(u, cs); };
    ui.hooks.calculator_result = [&cs](Ui&) { return cs.calc.last_result; };
}

// Runs until Esc, or Enter on an empty field. Once active is set, each way out passes through the
// code after the loop, which restores the gadgets, pointer state and Num Lock; a return added
// inside the loop would skip that and leave the calculator marked active.
void calculator(Ui& ui, CalculatorScreen& cs) {
    if (cs.active) {
        error_box(ui, "Calculator already active - hit <Esc> to end.");
        return;
    }
    cs.active = true;
    // Must be taken before the loop opens the calculator's own field, which would otherwise be
    // counted.
    const bool field_under = edit_depth(ui) > 0;
    const int gadgets = save_gadget_list(ui);
    const bool num_lock = ui.keys.num_lock;
    set_num_lock(ui, true);
    clear_calculator_row(ui);
    put_str(ui, kRow, 1, role_attr(ui, kRoleStatus), "EXPRSN:");
    put_str(ui, kRow, kLabelCol, role_attr(ui, kRoleStatus), "RSLT:");
    cs.expression.clear();
    cs.cursor = 1;
    // Only the error is reset; last_result survives, so the row opens with the result of the
    // previous use.
    cs.calc.error_code = kCalcOk;
    cs.picked = PickedNumber{};
    const int pointer = pointer_state(ui, 4 | 8);
    const int area = create_gadget(ui, 1, kScreenRows, 1, kScreenCols, kPositionArea,
                                   [&cs](Ui& u, int reason, int pr, int pc, int r, int c, int) {
                                       if (reason != kGadgetMouseRelease) return;
                                       // The positions arrive counted from 0 within the area,
                                       // which starts at row 1, column 1; adding 1 makes them
                                       // screen positions.
                                       pick_screen_number(u, cs, pr + 1, pc + 1, r + 1, c + 1);
                                   });

    ScreenIo io(ui);
    for (;;) {
        show_result(ui, cs);
        FieldEdit f;
        f.row = kRow;
        f.col = kFieldCol;
        f.colour = role_attr(ui, kRoleStatus);
        f.max_length = kCalcExpressionLength;
        f.exits = kExitQuit | kExitHelp;
        f.help = std::string(kCalculatorHelp);
        // Runs while the field is still open, so the variable chosen from the list goes into the
        // expression being typed.
        f.key_callback = [&cs](Ui& u, Key& k) {
            if (k.code != kKeyCtrlL) return false;
            list_calc_variables(u, cs);
            return true;
        };
        // A result too long for the field is not offered as its text: cut,
        // it would read back as another number.
        const std::string shown = result_text(cs.calc.last_result);
        const bool on_result = calc_result_is_default(cs.calc) && shown.size() <= kCalcExpressionLength;
        if (on_result) {
            f.default_text = shown;
        } else {
            f.initial = cs.expression;
            // cs.cursor counts from 1 and the field's cursor from 0: error column 5 becomes 4. The
            // upper bound lets the cursor stand just behind the last character.
            f.cursor = std::clamp(cs.cursor - 1, 0, static_cast<int>(cs.expression.size()));
        }
        std::string text;
        int exit = edit_field(ui, f, text);
        if (exit == kExitNone) {
            if (text.empty()) break;
            cs.expression = text;
            CalcOutcome out = evaluate_calc_expression(cs.calc, text, io);
            if (out.error != kCalcOk) cs.cursor = cs.calc.error_column > 0 ? cs.calc.error_column : 1;
            continue;
        }
        if (exit == kExitHelp) {
            cs.expression = text;
            // A result of 2/3 shows as "0.67"; if that text is unchanged, help_menu takes the
            // value from last_result, otherwise it evaluates what was typed.
            help_menu(ui, cs, field_under, on_result && text == f.default_text);
            continue;
        }
        break;
    }

    unmark(ui, cs);
    if (area > 0) free_gadget(ui, area, false);
    pointer_state(ui, pointer);
    set_num_lock(ui, num_lock);
    cs.active = false;
    if (gadgets > 0) reactivate_gadget_list(ui, gadgets);
}

void paste_operand(Ui& ui, CalculatorScreen& cs, std::string_view operand) {
    EditStack& st = edit_stack(ui);
    if (st.levels.empty()) return;
    const EditLevel& e = st.levels.back();
    // An untouched field counts as empty, so the operand replaces the shown result instead of
    // joining it.
    std::string expression = e.untouched ? std::string() : e.text;
    int cursor = e.untouched ? 0 : e.cursor;
    std::string insert = calc_operand_insert(expression, cursor, operand);
    cs.picked.on = false;
    // The check is made on the text really inserted, which calc_operand_insert may have made
    // different from the operand.
    if (!paste_fits(ui, 3, insert)) return;
    paste_into_field(ui, 3, insert, 0);
}

void list_calc_variables(Ui& ui, CalculatorScreen& cs) {
    ChoiceMenu menu;
    menu.help = "Paste previously defined variables.";
    menu.entries = calc_variable_entries(cs.calc);
    menu.initial = 1;
    ChoiceResult r = choice_menu(ui, menu);
    if (r.entry < 1 || r.entry > static_cast<int>(menu.entries.size())) return;
    // Entry n stands for variables[n - 1], so the menu entries must keep the order of the
    // variables. The name is pasted, not the value.
    paste_operand(ui, cs, cs.calc.variables[r.entry - 1].name);
}

void pick_screen_number(Ui& ui, CalculatorScreen& cs, int press_row, int press_col, int release_row,
                        int release_col) {
    // Press and release may lie up to 10 columns apart on one row, and their middle counts: 10 and
    // 16 give 13. Wider drags are ignored.
    if (press_row != release_row || std::abs(press_col - release_col) > 10) return;
    const int row = press_row;
    const int c = (press_col + release_col) / 2;
    PickedNumber& p = cs.picked;
    // Picking takes two clicks: the first highlights a number, the second, on the highlight,
    // pastes it.
    if (p.on && row == p.row && c >= p.first && c <= p.end) {
        import_picked(ui, cs);
        return;
    }
    // Remembered because unmark clears on. A click elsewhere that merely removes a highlight
    // should not beep as well.
    const bool had = p.on;
    unmark(ui, cs);
    const std::string line = read_text(ui, row, 1, kScreenCols);
    auto at = [&line](int col) { return col >= 1 && col <= static_cast<int>(line.size()) ? line[col - 1] : '\0'; };
    if (in(kNumericChars, at(c + 1))) {
        int first = c + 1;
        if (in(kNumberChars, at(c))) {
            first = c;
            while (in(kNumberChars, at(first - 1))) --first;
        }
        // first is now the leftmost character, and last ends one past the rightmost. With "125.50"
        // at columns 7 to 12, first is 7, last 13 and the text six characters long.
        int last = first;
        while (in(kNumberChars, at(last))) ++last;
        std::string text = line.substr(first - 1, last - first);
        if (static_cast<int>(text.size()) > kPickedLength) text.resize(kPickedLength);
        if (!text.empty() && is_numeric_text(text)) {
            p.on = true;
            p.row = row;
            p.first = first;
            p.length = static_cast<int>(text.size());
            p.end = first + p.length;
            p.text = text;
            // Read after unmark has restored the old highlight, so an inverted colour is not saved
            // as the normal one.
            p.attr = read_attr(ui, row, c);
            repaint(ui, row, row, first, first + p.length - 1, inverse_attr(p.attr));
            return;
        }
        if (!had) beep(ui);
        return;
    }
    if (had) return;
    // Columns 56 to 60 hold the "RSLT:" label; a click there acts as Enter and evaluates the
    // expression.
    if (row == kRow && c >= kLabelCol && c <= kLabelCol + 4) {
        push_key_front(ui, kKeyEnter, 0);
        return;
    }
    beep(ui);
}

}  // namespace orvek
