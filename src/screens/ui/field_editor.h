// The field editor: edits one line of text in place, inside nested edit
// levels, and ends on Enter or on one of the exit commands the caller permits.
#pragma once


#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace orvek {

// Keys by which the caller lets the user leave a field, a lettered menu or a form.
enum ExitCommand : int {
    kExitNone = 0,
    kExitBackup = 1,        // Tab
    kExitDelete = 2,        // Del
    kExitQuit = 4,          // Esc
    kExitHelp = 8,          // F1 given back to the caller
    kExitInsert = 16,       // Ins
    kExitPrevScreen = 32,   // PgUp
    kExitNextScreen = 64,   // PgDn
    kExitFirstScreen = 128, // Home
    kExitLastScreen = 256,  // End
    kExitCalculator = 512,  // F2
    kExitList = 1024,       // Ctrl-L
    kExitFinish = 2048,     // finish request from the program (a button pressed meanwhile)
    kExitFields = 4096,     // Tab / Shift-Tab given back for field-to-field movement
    kExitCancel = 8192,     // Esc after confirmation; the caller restores the text
    kExitUpDown = 16384,    // Up / Down given back
};

// The eleven commands that have a letter and a help-menu row, in menu order.
struct ExitCommandInfo {
    int bit;
    char letter;
    const char* label;
    const char* key_text;
    int key;  // key code that stands for it
};
const std::vector<ExitCommandInfo>& exit_command_table();
const ExitCommandInfo* find_exit_command(int bit);

constexpr int kMaxEditLevels = 4;

struct EditLevel {
    std::string text;
    std::string original;
    std::string default_text;
    int cursor = 0;
    int max_length = 0;
    int row = 0, col = 0;
    int width = 0;   // columns shown (the field is cut at the screen edge)
    int offset = 0;  // first character shown
    uint8_t colour = 0;
    bool numeric = false;
    bool untouched = false;
    int mark_start = -1, mark_end = -1;  // marked region [start, end)
    int gadget = 0;
    bool finish_requested = false;
};

struct EditStack {
    std::vector<EditLevel> levels;
    std::string last_deleted;
};

EditStack& edit_stack(Ui& ui);
int edit_depth(Ui& ui);

// The key callback sees each key first; true when it consumed the key.
using FieldKeyCallback = std::function<bool(Ui&, Key&)>;

struct FieldEdit {
    int row = 1, col = 1;
    uint8_t colour = 0;   // 0: the field colour (inverse of the normal-text role)
    int cursor = 0;       // 0-based
    std::string initial;
    std::string default_text;  // non-empty: the field starts untouched with it
    bool numeric = false;
    int max_length = 1;
    int exits = 0;        // ExitCommand bits
    std::string help;
    std::string help_title;  // above the help in the F1 menu; none when empty
    FieldKeyCallback key_callback;
};

// Returns the exit command that ended the edit (0 for Enter); the text is left in target.
int edit_field(Ui& ui, const FieldEdit& request, std::string& target);

// Puts text into the innermost open field. mode 1 replace, 2 append, 3 insert
// at the cursor, 0 nothing. key != 0 is queued afterwards; key 5 means no redraw.
void paste_into_field(Ui& ui, int mode, std::string_view text, int key);

// Runs the paste-list hook (ui.hooks.paste_list) on the text and cursor of
// the innermost open field and puts the result back into it; false when no
// field is open, there is no hook or nothing was pasted.
bool paste_list_into_field(Ui& ui);

// Asks the innermost field to end with kExitFinish at its next key.
void request_field_finish(Ui& ui);

// Colours used by the field editor and the forms.
uint8_t field_colour(const Ui& ui);
uint8_t region_colour(const Ui& ui);

constexpr const char* kNumericChars = "$, 1234567890./+-*'";

}  // namespace orvek
