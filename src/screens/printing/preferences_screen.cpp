/*
 * Runs the preferences form and puts the resulting values into effect. Session holds the editing
 * state: each field shows a string in texts, and leaving a field parses that string into the
 * caller's Preferences at once, so the buttons decide what happens to changes already made. Quit
 * therefore copies back the values kept from the start. A new colour scheme or a Restore ends the
 * form with rebuild set, and run() then opens it again in the new colours at the same field.
 * edit_preferences applies whatever values stand at the end, whichever button was used.
 */
#include "printing/preferences_screen.h"

#include <array>
#include <vector>

#include "ui/input_form.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/screen_io.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kValueCol = 27;       // where the values of the left column start
constexpr int kRightValueCol = 71;  // fields 1, 3 and 5
// Counted like FieldRow::row: the general fields use rows 1 to 6 and the printer fields 10 to 19,
// so the heading falls in the gap.
constexpr int kHeadingRow = 8;

// Numeric and YesNo set a flag on the field in build_form, and leave() checks the first letter of
// a YesNo field. Text and Choice get no flag of their own.
enum class Kind { Text, Numeric, YesNo, Choice };

// The fixed layout and help of one field; label, length and value come from the preferences
// functions by field number.
struct FieldRow {
    int row;
    Kind kind;
    const char* help;
    std::vector<std::string> choices;
};

// Entry f describes field f, so the order must follow the kPref numbers. Moving a line here
// without renumbering would give a field another one's row, kind and help.
const std::array<FieldRow, kPreferenceCount>& field_rows() {
    static const std::array<FieldRow, kPreferenceCount> rows = {{
        {1, Kind::Numeric, "Select either monochrome or one of the color schemes.",
         {"0 - monochrome", "1 - color set 1", "2 - color set 2", "3 - color set 3"}},
        {1, Kind::YesNo, "If user input for a category matches more than one category force clarification.",
         {"Yes", "No"}},
        {2, Kind::Choice, "Month first format: 12/31/87 or Day first format: 31.12.87", {"Month first", "Day first"}},
        {2, Kind::YesNo, "YES if you want special occasions displayed when TELMIR starts.", {}},
        {3, Kind::Text, "Symbol (character) to use when printing bar plots using <Ctrl-m>; eg. X or <88>.", {}},
        {3, Kind::YesNo, "Request verification before exiting from TELMIR.", {}},
        {4, Kind::Text, "Drive (and optionally path) for TELMIR.REG.", {}},
        {5, Kind::Text, "Drive (and optionally path) for TELMIR.TAX.", {}},
        {6, Kind::Text, "Drive (and optionally path) for TELMIR.OCC and TELMIR.NAM.", {}},
        {10, Kind::Choice, "Where 'printer' output should be sent.", {"Printer", "File", "Screen", "Query each time"}},
        {11, Kind::Choice, "Either (Da)isy-wheel, (Do)t-matrix or (C)ustom.",
         {"dOt Matrix (132-column)", "dAisy wheel (80-column)", "Custom"}},
        {12, Kind::Text, "String to reset printer; use <nnn> for non alphabetic characters.", {}},
        {13, Kind::Numeric, "Number of columns to move printout to the right.", {}},
        {14, Kind::YesNo, "YES if program should pause after each form-feed.", {}},
        {15, Kind::Numeric, "Lines per page including inaccessible lines at top.", {}},
        {16, Kind::Choice, "Normally 'Both'; if printing is double-spaced try ONLY <LF> or <CR>.",
         {"Both <CR> and <LF>", "<LF> Only", "<CR> Only"}},
        {17, Kind::YesNo, "YES if the printer can display 132 columns.", {}},
        {18, Kind::Text, "String for enabling 132-column mode; use <nnn> for non alphabetic characters.", {}},
        {19, Kind::Text, "String for disabling 132-column mode; use <nnn> for non alphabetic characters.", {}},
    }};
    return rows;
}

// These three fields share rows 1 to 3 with a field of the left column, so they need the second
// value column.
bool right_column(int field) {
    return field == kPrefUniqueCategory || field == kPrefOccasions || field == kPrefVerifyExit;
}

// Values passed to press(); the order on screen comes from the button() calls in build_form.
enum Button { kSave, kUse, kList, kTest, kRestore, kQuit };

// The form's fields point into texts and its callbacks hold this, so a Session must stay where it
// was built while the form is in use.
struct Session {
    Ui& ui;
    PreferencesScreen& screen;
    Preferences& prefs;
    ScreenIo io;
    Preferences kept;  // the values as the form opened
    std::array<std::string, kPreferenceCount> texts;
    bool changed = false;
    bool rebuild = false;  // colours changed or restored: clear and draw the form again
    InputForm form;

    // Dereferences s.prefs, which edit_preferences has checked for null. The copy in kept has to
    // be taken here, before a field can write to prefs.
    Session(Ui& u, PreferencesScreen& s) : ui(u), screen(s), prefs(*s.prefs), io(u), kept(*s.prefs) {}

    void fill_texts() {
        for (int f = 0; f < kPreferenceCount; ++f) texts[f] = preference_text(prefs, f);
    }
    // For changes that can alter other fields too. Before the form is open only the strings are
    // filled; with it open every field is redrawn and the number of shown fields is set again,
    // since that number depends on the preferences.
    void refresh_fields() {
        fill_texts();
        if (form.slot) {
            for (int f = 0; f < kPreferenceCount; ++f) redraw_field(ui, form, f);
            set_shown_fields(ui, form, shown_field_count(prefs));
        }
    }
    // The frame is drawn here rather than by the toolkit: 19 field rows and
    // a row of buttons three rows tall need every row down to 23, so the
    // help row below stands in for the bottom frame line.
    void draw_frame_and_heading() {
        const uint8_t frame = role_attr(ui, kRoleFrame);
        const int left = form.col, right = form.col + form.width - 1;
        std::string top(form.width, char(205));
        top.front() = char(213);
        top.back() = char(184);
        put_str(ui, form.row, left, frame, top);
        // Centres the title over the line just drawn: 18 characters in a width of 78 leave 30 on
        // the left, so with left at 2 it starts in column 32.
        put_str(ui, form.row, left + (form.width - int(form.title.size())) / 2, role_attr(ui, kRoleHighlight),
                form.title);
        for (int r = form.row + 1; r < form.row + form.height; ++r) {
            put_char(ui, r, left, frame, 179);
            put_char(ui, r, right, frame, 179);
        }
        // Field 0 lies on row 1, so its screen row plus 8 less 1 is the screen row of form row 8.
        // Taking it from the field keeps the heading in place if the form moves.
        const int row = field_screen_row(form, 0) + kHeadingRow - 1;
        const std::string line(form.width - 2, char(196));
        put_str(ui, row, left + 1, frame, centre_into(line, " Printer Preferences "));
    }
    // Ends the running form without a button. rebuild tells run() to open it again instead of
    // returning.
    void start_over() {
        rebuild = true;
        form.done = true;
    }

    // Takes over a field's text when the cursor leaves it. False refuses the leave; true accepts
    // it, also where a bad entry has been replaced by the old value. Text that is accepted is
    // rewritten from the stored value, so the field shows its standard form.
    bool leave(int field) {
        std::string& text = texts[field];
        text = trim(text);
        const FieldRow& row = field_rows()[field];
        switch (field) {
        case kPrefColour: {
            // Only the first character counts, so both "2" and the list entry "2 - color set 2"
            // select scheme 2. Empty text becomes '\0' and falls outside the range.
            const char c = text.empty() ? '\0' : text.front();
            if (c < '0' || c > '3') {
                warning_box(ui, "Please enter a number between 0 and 3 inclusive.");
                text = preference_text(prefs, field);
                return true;
            }
            if (c - '0' != prefs.colour_scheme) {
                prefs.colour_scheme = c - '0';
                changed = true;
                start_over();
            }
            text = preference_text(prefs, field);
            return true;
        }
        case kPrefPrinterType: {
            const int before = prefs.printer_type;
            // Text that matches none of the three leaves the type as it was, and refresh_fields
            // then shows that type again.
            if (prefix_match(text, "DO"))
                prefs.printer_type = kDotMatrix;
            else if (prefix_match(text, "DA"))
                prefs.printer_type = kDaisyWheel;
            else if (prefix_match(text, "C"))
                prefs.printer_type = kCustomPrinter;
            // The defaults are applied even if the type stayed the same. They work on the whole of
            // prefs, which is why all fields are refreshed and not just this one.
            apply_printer_defaults(prefs);
            if (prefs.printer_type != before) changed = true;
            refresh_fields();
            return true;
        }
        case kPrefIndent:
        case kPrefLinesPerPage: {
            int& value = field == kPrefIndent ? prefs.indent : prefs.lines_per_page;
            int number = 0;
            bool negative = !text.empty() && text.front() == '-';
            // Characters other than digits are skipped: "1a2" gives 12 and empty text gives 0.
            // "-0" passes as 0, while "-5" is refused below with the value set to 0.
            for (char c : text.substr(negative ? 1 : 0))
                if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
            if (negative && number > 0) {
                warning_box(ui, "Numbers less than 0 are not permitted.");
                value = 0;
                text = "0";
                changed = true;
                return false;
            }
            if (number != value) changed = true;
            value = number;
            text = preference_text(prefs, field);
            return true;
        }
        default:
            break;
        }
        if (row.kind == Kind::YesNo) {
            const char c = text.empty() ? '\0' : upper_char(text.front());
            if (c != 'Y' && c != 'N') {
                error_box(ui, "Please enter at least the first letter of 'Yes' or 'No'.");
                return false;
            }
        }
        // The old text serves twice: it goes back into the field if parsing fails, and comparing
        // it with the new text shows whether anything changed.
        const std::string before = preference_text(prefs, field);
        const bool mode_before = prefs.mode_132;
        if (!parse_preference(prefs, field, text, io)) {
            // The other fields go back to their old value without a message.
            if (field == kPrefRegisterLocation || field == kPrefTaxLocation || field == kPrefListLocation)
                warning_box(ui, "Cannot find that drive or directory.");
            text = before;
            return true;
        }
        if (preference_text(prefs, field) != before) changed = true;
        // These settings can affect other fields or how many are shown. The 132-column field needs
        // a refresh only if its answer really changed, the others get one each time.
        if (field == kPref132Mode && prefs.mode_132 != mode_before) refresh_fields();
        else if (field == kPrefDestination || field == kPrefResetString || field == kPref132On ||
                 field == kPref132Off)
            refresh_fields();
        text = preference_text(prefs, field);
        return true;
    }

    // Called once per Session; a rebuild opens the same form again with its fields and buttons.
    void build_form() {
        form = InputForm{};
        form.title = " User Preferences ";
        form.row = 1;
        form.height = 23;
        form.col = 2;
        form.width = 78;
        form.row_offset = 1;  // inside the frame drawn by draw_frame_and_heading
        form.col_offset = 1;
        form.flags = kFormSaveScreen;
        form.button_layout = kButtonsBottom;
        for (int f = 0; f < kPreferenceCount; ++f) {
            const FieldRow& r = field_rows()[f];
            FieldDescriptor d;
            d.flags = kFieldActive | kFieldCallOnLeave;
            if (r.kind == Kind::Numeric) d.flags |= kFieldNumeric;
            if (r.kind == Kind::YesNo) d.flags |= kFieldYesNo;
            d.row = r.row;
            d.label = preference_label(f);
            d.label_col = -(right_column(f) ? kRightValueCol : kValueCol);
            d.max_length = preference_max_length(f);
            d.value = &texts[f];
            d.help = r.help;
            d.choices = r.choices;
            // Reasons other than leaving the field are let through without a check.
            d.handler = [this](Ui&, InputForm&, int field, int reason) {
                return reason != kFieldLeft || leave(field);
            };
            form.fields.push_back(std::move(d));
        }
        // which is captured by value because the callback runs long after this call has returned.
        auto button = [this](const char* label, int role, Button which) {
            FormButton b;
            b.label = label;
            b.role = role;
            b.callback = [this, which](Ui&, InputForm&, int) { return press(which); };
            form.buttons.push_back(std::move(b));
        };
        button("Save", kButtonEnter, kSave);
        button("Use", 0, kUse);
        button("List", kButtonList, kList);
        button("Printer Test", 0, kTest);
        button("Restore", 0, kRestore);
        button("Quit", kButtonEsc, kQuit);
    }

    // True ends the form, false keeps it open. Save passes on the result of save_preferences, so
    // the form closes only if that is true.
    bool press(Button which) {
        switch (which) {
        case kSave: return save_preferences(prefs, io, screen.directory);
        case kUse: return true;
        case kList: field_choice_list(ui, form); return false;
        case kTest:
            if (screen.printer_test)
                screen.printer_test(ui);
            else
                beep(ui);
            return false;
        case kRestore:
            if (!yes_no_box(ui, 0, "Restore preferences from TELMIR.CFG disk file?", 0)) return false;
            load_preferences(prefs, io, screen.directory);
            // The values now come from the file, so Quit has no unsaved changes to ask about.
            changed = false;
            // The strings alone are enough here, as start_over has the whole form drawn again.
            fill_texts();
            start_over();
            return false;
        case kQuit:
            if (changed && !yes_no_box(ui, 0, "Discard all changes?", 0)) return false;
            // Fields have written straight to prefs, so leaving without the changes means copying
            // the opening values back.
            prefs = kept;
            return true;
        }
        return false;
    }

    // One pass per opening of the form. The field number is carried over, so after a colour change
    // the user is back at the same field.
    void run() {
        fill_texts();
        build_form();
        int current = 0;
        for (;;) {
            rebuild = false;
            form.current = current;
            if (!open_input_form(ui, form)) return;
            set_shown_fields(ui, form, shown_field_count(prefs));
            // Drawn after opening, so that the frame and heading lie on top of the form.
            draw_frame_and_heading();
            run_input_form(ui, form);
            current = form.current;
            close_input_form(ui, form);
            if (!rebuild) break;
            apply_colour_set(ui, prefs.colour_scheme);
            clear_screen(ui);
        }
    }
};

}  // namespace

// Does nothing without preferences. The colours are compared once more because Quit can bring back
// a scheme the screen no longer shows: opened with 1, switched to 2, then Quit leaves prefs at 1
// and the screen at 2.
void edit_preferences(Ui& ui, PreferencesScreen& screen) {
    if (!screen.prefs) return;
    Session session(ui, screen);
    session.run();
    Preferences& prefs = *screen.prefs;
    apply_preferences(prefs);
    if (prefs.colour_scheme != ui.screen.colour_set) {
        apply_colour_set(ui, prefs.colour_scheme);
        clear_screen(ui);
    }
    if (screen.applied) screen.applied(ui, prefs);
}

}  // namespace orvek
