// Input forms: a window of labelled fields described by a table of field
// descriptors, with buttons, field-to-field movement, per-field help, choice
// lists and validation handlers.
#pragma once


#include <functional>
#include <string>
#include <vector>

#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/ui.h"

namespace orvek {

struct InputForm;

enum FieldFlags {
    kFieldActive = 1,
    kFieldNumeric = 2,
    kFieldYesNo = 4,        // choices "Yes" and "No" unless the field has its own
    kFieldCallOnEntry = 8,
    kFieldCallOnLeave = 16,
};

enum FieldReason {
    kFieldEntered = 32,
    kFieldLeft = 64,
};

// Returns true to accept the value, false to make the user edit it again.
using FieldHandler = std::function<bool(Ui&, InputForm&, int field, int reason)>;
using ChoiceCallback = std::function<void(Ui&, InputForm&, int field)>;

struct FieldDescriptor {
    int flags = kFieldActive;
    int row = 1;           // within the field area, 1-based
    int label_col = 1;     // > 0: label column; -c: label and ": " end just before column c
    int prev = -1, next = -1;  // overrides; -1: found by position
    std::string label;
    int col = 0;           // computed at open: label column + label length + 2
    int max_length = 1;
    int rows = 1;
    int gadget = 0;
    std::string* value = nullptr;  // the caller's text
    std::string help;
    // Heads the field's F1 menus, above help; the help row shows help alone.
    std::string menu_title;
    std::vector<std::string> choices;
    ChoiceCallback choice_callback;
    FieldHandler handler;
};

enum ButtonRole {
    kButtonEnter = 1,
    kButtonEsc = 2,
    kButtonList = 4,
};

// Returns true to end the form.
using ButtonCallback = std::function<bool(Ui&, InputForm&, int button)>;

struct FormButton {
    std::string label;
    int role = 0;
    ButtonCallback callback;
    int gadget = 0;
    bool stays_active = false;  // stays usable while a field is edited
};

enum FormFlags {
    kFormActive = 1,
    kFormFramed = 2,
    kFormSaveScreen = 4,
};

enum ButtonLayout {
    kButtonsRight = 1,
    kButtonsBottom = 3,
    kButtonsTopRight = 4,
};

struct InputForm {
    int flags = kFormFramed;
    int pending_choice = -1;
    int shown = -1;  // fields shown; -1: all
    std::vector<FieldDescriptor> fields;
    std::string title;
    std::vector<FormButton> buttons;
    int enter_button = -1, esc_button = -1, list_button = -1;  // -1: from the roles
    int button_layout = kButtonsBottom;
    int row = -1, height = 10, col = -1, width = 60;  // the box including its frame
    int row_offset = 0, col_offset = 0;                // of the field area
    int current = 0;

    // Run-time state, set by the toolkit.
    int slot = 0;
    int window = 0;
    int save = 0;
    int inner_top = 0, inner_left = 0, inner_height = 0, inner_width = 0;
    int result = -1;         // button that ended the form
    bool done = false;
    bool editing = false;
    int pressed_button = -1;
    int clicked_field = -1;
    bool skip_leave_handler = false;
    int help_row = 0, help_save = 0;
    int prev_pointer = 0;
};

constexpr int kMaxInputForms = 4;

struct FormTable {
    InputForm* slots[kMaxInputForms] = {};
    int active = -1;  // slot index
};

// All state of the input layer; one per Ui.
struct InputToolkit {
    GadgetTable gadgets;
    EditStack edits;
    FormTable forms;
    int menu_depth = 0;
};

InputToolkit& input_toolkit(Ui& ui);

// Takes one of 4 slots and draws the form; returns the slot (1..4) or 0.
int open_input_form(Ui& ui, InputForm& form);
// Runs until a button ends the form; returns that button's index, -1 if none.
int run_input_form(Ui& ui, InputForm& form);
void close_input_form(Ui& ui, InputForm& form);
void set_shown_fields(Ui& ui, InputForm& form, int count);
void redraw_field(Ui& ui, InputForm& form, int field);
// Makes a field current (calling the leave handler of the old one); false when refused.
bool set_current_field(Ui& ui, InputForm& form, int field);
// The choice list of the current field (Ctrl-L or the list button).
void field_choice_list(Ui& ui, InputForm& form);

// Screen position of a field's value.
int field_screen_row(const InputForm& form, int field);
int field_screen_col(const InputForm& form, int field);
// Field-to-field movement, without side effects.
int next_field(const InputForm& form, int from);
int prev_field(const InputForm& form, int from);
int field_above(const InputForm& form, int from);
int field_below(const InputForm& form, int from);
int first_field(const InputForm& form);
int last_field(const InputForm& form);

}  // namespace orvek
