/*
 * Turns the calls of the UserIo interface into drawing on one Ui, mostly by handing text to the
 * box, prompt and dialog helpers. Count-downs are lazy: progress_count stores a number and marks
 * it undrawn, and draw_counts puts it on the screen later. Methods that open a box, prompt or
 * status message call draw_counts first, so a pending number lands before new content does. A
 * count-down runs from progress_begin through progress_count to progress_end. In between,
 * counting_ decides where the numbers go and window_ holds the handle of an open window.
 */
#include "ui/screen_io.h"

#include <algorithm>

#include "ui/field_editor.h"
#include "ui/file_dialogs.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/pause.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "util/amounts.h"

namespace orvek {

namespace {

uint8_t interior(const Ui& ui) { return role_attr(ui, kRoleInterior); }

// Splits the free columns evenly and gives an odd one to the right. On 80 columns a text of 31
// starts at (80 - 31) / 2 + 1 = 25, with 24 free columns before it and 25 after. A text wider than
// the screen would give a column below 1, hence the lower bound.
void put_centred(Ui& ui, int row, uint8_t attr, std::string_view text) {
    const int col = (kScreenCols - static_cast<int>(text.size())) / 2 + 1;
    put_str(ui, row, std::max(col, 1), attr, text);
}

// The clamp comes before the cast because format_int is given a 16-bit value: 40000 would
// otherwise wrap to -25536, while here it shows as 32767.
std::string counter(long remaining, const char* picture) {
    return format_int(static_cast<int16_t>(std::clamp<long>(remaining, -32768, 32767)), picture);
}

// A validation stage: title on row 10, counter label on row 11, both in the
// background colour, over a cleared screen.
struct StageLayout {
    const char* title;
    int title_col;
    const char* label;
    int label_col;
};

// Returns null for a kind that is not a validation stage, and callers use that as the test for
// one. The layouts are static, so the pointer stays valid after the return.
const StageLayout* stage_layout(ProgressKind kind) {
    // The colon is the 14th character, so a label placed at column 30 has it at column 43. The
    // count that draw_counts puts at column 45 then falls on the trailing blanks. Moving the label
    // means moving that column too.
    static constexpr const char* kToGo = " Number to go:       ";
    static constexpr StageLayout kCrossLinks{" Checking for cross links. ", 27, kToGo, 30};
    static constexpr StageLayout kPass1{" Checking cell dependents - Pass 1. ", 23, kToGo, 30};
    static constexpr StageLayout kPass2{" Checking cell dependents - Pass 2. ", 23, kToGo, 30};
    // From column 19 this label runs to column 50. The forms count at column 41 falls in the gap
    // before "Lines:", and the lines count at column 52 stands just past the end.
    static constexpr StageLayout kForms{" Checking form cell references. ", 22, " Number to go Forms:     Lines: ", 19};
    static constexpr StageLayout kUnreferenced{" Checking for unreferenced cells. ", 24, kToGo, 30};
    switch (kind) {
        case ProgressKind::CheckingCrossLinks: return &kCrossLinks;
        case ProgressKind::CheckingDependentsPass1: return &kPass1;
        case ProgressKind::CheckingDependentsPass2: return &kPass2;
        case ProgressKind::CheckingFormReferences: return &kForms;
        case ProgressKind::CheckingUnreferencedCells: return &kUnreferenced;
        default: return nullptr;
    }
}

}  // namespace

// The pending count is drawn before the box opens. Left for later, it would be written over
// whatever stands at that place by then. The other message methods keep the same order.
void ScreenIo::error(std::string_view text) {
    draw_counts();
    error_box(ui, text);
}
void ScreenIo::warning(std::string_view text) {
    draw_counts();
    warning_box(ui, text);
}
void ScreenIo::note(std::string_view text) {
    draw_counts();
    note_box(ui, text);
}
void ScreenIo::internal_error(std::string_view text) {
    draw_counts();
    // The member hides the free function of the same name, so the namespace has to be spelled out.
    // An unqualified call would find the member, which takes one argument.
    orvek::internal_error(ui, text);
}
bool ScreenIo::caution(std::string_view text) {
    draw_counts();
    return caution_box(ui, text);
}

Answer ScreenIo::yes_no(const YesNoQuestion& q) {
    draw_counts();
    int special = 0;
    // The two extra buttons travel as bits, so neither, one or both can be offered. The one chosen
    // comes back in special.
    const int extras = (q.offer_backup ? kExtraBackup : 0) | (q.offer_cancel ? kExtraCancel : 0);
    const bool yes = yes_no_box(ui, q.yes_default ? kYesDefault : 0, q.text, extras, &special);
    // The extras are tested before the yes/no result, because a bool cannot tell Cancel or Backup
    // from a plain answer.
    if (special == kExtraCancel) return Answer::Cancel;
    if (special == kExtraBackup) return Answer::Backup;
    return yes ? Answer::Yes : Answer::No;
}

bool ScreenIo::ask_text(const TextQuestion& q, std::string& text) {
    draw_counts();
    AskString ask;
    // A row of 0 or less means that no place was asked for: AskString keeps its own default row
    // and column, and q.col is ignored.
    if (q.row > 0) {
        ask.row = q.row;
        ask.col = q.col;
    }
    ask.prompt = q.prompt;
    ask.help = q.help;
    ask.default_text = q.default_text;
    ask.max_length = q.max_length;
    ask.allow_empty = q.allow_empty;
    ask.numeric = q.numeric;
    return ask_string(ui, ask, text);
}

FileOutcome ScreenIo::locate_file(FileRequest& request) {
    draw_counts();
    return orvek::locate_file(ui, request);
}

bool ScreenIo::choose_new_file_place(std::string& directory, std::string_view name, int64_t offset) {
    draw_counts();
    return orvek::choose_new_file_place(ui, directory, name, offset);
}

void ScreenIo::progress_begin(ProgressKind kind) {
    // This must come before counting_ changes, since draw_counts places a pending number by the
    // old kind.
    draw_counts();
    counting_ = kind;
    switch (kind) {
        case ProgressKind::ReadingCells:
        case ProgressKind::Recalculating:
            window_ = open_window(ui, 10, 2, 29, 21, 0);
            // With window_ at 0 the count-down runs without display: draw_counts skips its numbers
            // and progress_end has nothing to close.
            if (window_ == 0) return;
            window_write(ui, window_, 1, 1, interior(ui),
                         kind == ProgressKind::ReadingCells ? " Reading data cells. " : " Recalculating cells ");
            window_write(ui, window_, 2, 1, interior(ui), " Number to go:       ");
            return;
        case ProgressKind::UpdatingPrintFormats:
            clear_screen(ui);
            put_str(ui, 10, 22, interior(ui), "    Updating printing format.   ");
            put_str(ui, 11, 19, interior(ui), " Number to go Forms:     Lines: ");
            return;
        case ProgressKind::CopyingFormText:  // over the screen as it stands
            put_str(ui, 10, 30, role_attr(ui, kRoleBackground), "  Copying form text. ");
            put_str(ui, 11, 30, role_attr(ui, kRoleBackground), "  Lines to go:       ");
            return;
        case ProgressKind::CloningCells:
            clear_screen(ui);
            put_str(ui, 10, 30, role_attr(ui, kRoleBackground), " Cloning data cells. ");
            put_str(ui, 11, 30, role_attr(ui, kRoleBackground), " Number to go:       ");
            return;
        case ProgressKind::UpdatingDependents:
            clear_screen(ui);
            put_str(ui, 10, 28, role_attr(ui, kRoleBackground), " Updating cell dependents.");
            put_str(ui, 11, 28, role_attr(ui, kRoleBackground), "   Number to go:          ");
            return;
        default:
            // Kinds without a case above arrive here. Those that have no stage layout either draw
            // nothing.
            if (const StageLayout* stage = stage_layout(kind)) {
                // The pointer stays hidden from the first stage to the last.
                if (kind == ProgressKind::CheckingCrossLinks) validation_pointer_ = pointer_state(ui, 0);
                clear_screen(ui);
                const uint8_t normal = role_attr(ui, kRoleBackground);
                put_str(ui, 10, stage->title_col, normal, stage->title);
                put_str(ui, 11, stage->label_col, normal, stage->label);
            }
            return;
    }
}

void ScreenIo::progress_count(ProgressKind kind, int field, long remaining) {
    // There are two counters. Field 0 is the first, and any other value means the second, so the
    // array index stays in range.
    const int f = field == 0 ? 0 : 1;
    // A count may arrive for a kind that progress_begin did not announce. What is pending still
    // belongs to the old kind and is drawn at its place before the switch.
    if (kind != counting_) {
        draw_counts();
        counting_ = kind;
    }
    count_[f] = remaining;
    undrawn_[f] = true;
    // Most count-downs count every cell, and the screen reaches the
    // terminal only when it is flushed: the counts are drawn when something
    // else is, and, so that a long run shows them moving, shown every
    // kProgressShowMs or so (the clock is read every kProgressClockEvery
    // counts, which keeps the drawing a sliver of the run).
    if (++counts_since_clock_ < kProgressClockEvery) return;
    counts_since_clock_ = 0;
    const auto now = std::chrono::steady_clock::now();
    // When it is too early to show, the numbers stay pending. The count since the last look at the
    // clock has already been reset, so the next look comes kProgressClockEvery counts later.
    if (now - last_shown_ < std::chrono::milliseconds(kProgressShowMs)) return;
    last_shown_ = now;
    draw_counts();
    // Drawing alone does not reach the terminal, so a count-down that should be seen moving needs
    // the flush. Without a device there is nothing to flush.
    if (ui.device) ui.device->flush();
}

// Draws the latest value of each field that changed since the last call and clears its mark, so
// repeated calls cost almost nothing. Values overwritten in between are never shown.
void ScreenIo::draw_counts() {
    for (int f = 0; f < 2; ++f) {
        if (!undrawn_[f]) continue;
        // The mark is cleared even when the kind has no window to draw in. Such a number is
        // dropped and not kept for a later window.
        undrawn_[f] = false;
        const long remaining = count_[f];
        switch (counting_) {
            case ProgressKind::ReadingCells:
                if (window_) window_write(ui, window_, 2, 15, interior(ui), counter(remaining, "#####"));
                break;
            case ProgressKind::Recalculating:
                if (window_) window_write(ui, window_, 2, 16, interior(ui), counter(remaining, "#####"));
                break;
            case ProgressKind::CopyingFormText:
                put_str(ui, 11, 45, role_attr(ui, kRoleStatus), counter(remaining, "#####"));
                break;
            case ProgressKind::CloningCells:
                put_str(ui, 11, 45, role_attr(ui, kRoleStatus), counter(remaining, "####"));
                break;
            case ProgressKind::UpdatingDependents:
                put_str(ui, 11, 44, role_attr(ui, kRoleStatus), counter(remaining, "#####"));
                break;
            case ProgressKind::UpdatingPrintFormats:
                // Two numbers share this row: field 0 is the forms count with two digits, field 1
                // the lines count with four.
                if (f == 0)
                    put_str(ui, 11, 41, interior(ui), counter(remaining, "##"));
                else
                    put_str(ui, 11, 52, interior(ui), counter(remaining, "####"));
                break;
            case ProgressKind::CheckingFormReferences:
                if (f == 0)
                    put_str(ui, 11, 41, role_attr(ui, kRoleStatus), counter(remaining, "##"));
                else
                    put_str(ui, 11, 52, role_attr(ui, kRoleStatus), counter(remaining, "####"));
                break;
            default:
                // The remaining validation stages share one column. A kind without a layout has no
                // place for a number and draws none.
                if (stage_layout(counting_)) put_str(ui, 11, 45, role_attr(ui, kRoleStatus), counter(remaining, "####"));
                break;
        }
    }
}

// The last count is drawn first, while its window or labels are still there. What follows depends
// on the kind: stages leave their screen, two kinds clear it, copying and cloning leave it as it
// stands, and the rest close the window.
void ScreenIo::progress_end(ProgressKind kind) {
    draw_counts();
    if (stage_layout(kind)) {  // the next stage clears the screen
        // Only the last stage gives the pointer back. Setting the state to -1 afterwards keeps a
        // second end from restoring it again.
        if (kind == ProgressKind::CheckingUnreferencedCells && validation_pointer_ >= 0) {
            pointer_state(ui, validation_pointer_);
            validation_pointer_ = -1;
        }
        return;
    }
    if (kind == ProgressKind::UpdatingPrintFormats || kind == ProgressKind::UpdatingDependents) {
        clear_screen(ui);
        return;
    }
    if (kind == ProgressKind::CopyingFormText || kind == ProgressKind::CloningCells) return;
    // A window that never opened has handle 0 and is not closed. Resetting the handle also stops
    // draw_counts from writing into a closed window.
    if (window_ != 0) close_window(ui, window_, true);
    window_ = 0;
}

void ScreenIo::busy_begin(std::string_view text) {
    draw_counts();
    busy_open(ui, text);
}
void ScreenIo::busy_end() {
    draw_counts();
    busy_close(ui);
}
void ScreenIo::status(std::string_view text) {
    draw_counts();
    status_message(ui, text);
}
void ScreenIo::status_clear() {
    draw_counts();
    clear_status(ui, kStatusRow);
}

void ScreenIo::scene(Scene scene, std::string_view text) {
    draw_counts();
    switch (scene) {
        case Scene::Clear:
            clear_screen(ui);
            return;
        case Scene::ProceedWithoutRegister: {
            clear_screen(ui);
            const uint8_t normal = role_attr(ui, kRoleBackground);
            put_centred(ui, 8, normal, " If you proceed without making TELMIR.REG available you will ");
            put_centred(ui, 10, normal, " be able to use the tax calculation capability, however you will not ");
            put_centred(ui, 12, normal, " be able to pick up budget or actual amounts from the TELMIR categories. ");
            put_centred(ui, 14, role_attr(ui, kRoleHighlight), " Strike <Escape> to quit ORVEK. ");
            return;
        }
        // This does not clear the screen. Row 16 lies below the rows 8 to 14 used by the scene
        // above, so the line can be added to that text.
        case Scene::RegisterYear:
            put_centred(ui, 16, role_attr(ui, kRoleFrame), text);
            return;
    }
}

bool ScreenIo::key_waiting() { return orvek::key_waiting(ui); }

void ScreenIo::flush_keys() { orvek::flush_keys(ui); }

int ScreenIo::choose(std::string_view text, const std::vector<std::string>& entries, std::string_view cancel_row) {
    draw_counts();
    ChoiceMenu menu;
    menu.title = std::string(text);
    menu.entries = entries;
    menu.initial = 1;
    // A cancel row brings two things with it: quitting as a way out of the menu, and the help text
    // built from its wording. An empty one switches the row off, and neither is set.
    if (!cancel_row.empty()) {
        menu.exits = kExitQuit;
        menu.help = std::string(cancel_row) + ";";
    } else {
        menu.cancel_row = false;
    }
    return choice_menu(ui, menu).entry;
}

int ScreenIo::choose_button(std::string_view text, const std::vector<std::string>& buttons) {
    draw_counts();
    return message_box(ui, 0, "", text, buttons);
}

void ScreenIo::screen_text(int row, int col, std::string_view text, bool highlight) {
    // A position off the screen is ignored without a message. The check also keeps the room
    // computed below at 1 or more, so the conversion to size_t cannot wrap.
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
    // Cuts the text at the right edge. On 80 columns a text at column 75 keeps at most 80 - 75 + 1
    // = 6 characters.
    text = text.substr(0, std::min<size_t>(text.size(), size_t(kScreenCols - col + 1)));
    put_str(ui, row, col, role_attr(ui, highlight ? kRoleHighlight : kRoleNormal), text);
}

// Returns false only when the pause ended with the quit command.
bool ScreenIo::wait_for_space(std::string_view text) {
    draw_counts();
    return pause_for_key(ui, text, kPauseQuit).command != kPauseQuit;
}

}  // namespace orvek
