// Shared parts of the register editors.
#include "register/editor_screens.h"

#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "util/text.h"

#include <algorithm>

namespace orvek {

int edit_cell_in_place(Ui& ui, ScrollBox& box, const CellEditRequest& request, std::string& text,
                       std::string_view help_after) {
    // Taken off the queue to see how the edit starts. Enter is used up here, as the field would
    // read it as the end of the edit; another key is put back to become the first input.
    Key key = get_key(ui, false);
    FieldEdit field;
    field.row = request.row;
    field.col = request.col;
    field.numeric = request.numeric;
    field.max_length = request.max_length;
    field.exits = kExitQuit | request.extra_exits;
    field.help = request.prompt;
    text.clear();
    if (key.code == kKeyEnter) {
        text = request.initial;
        field.initial = text;
        field.cursor = static_cast<int>(text.size());
    } else {
        push_key_front(ui, key.code, key.ch);
    }
    show_help_line(ui, box, request.prompt);
    int exit = edit_field(ui, field, text);
    // Put back after a cancel as well, so the prompt never outlives the edit.
    show_help_line(ui, box, help_after);
    return exit == kExitQuit ? -1 : exit;
}

EditorButtons make_editor_buttons(Ui& ui, int row) {
    EditorButtons b;
    // Saved before the first button is created, so that the new ones do not join the list
    // underneath.
    b.saved_list = save_gadget_list(ui);
    // The buttons push keys instead of acting, so a click takes the same path through the box as
    // the key itself.
    b.del = create_button(ui, row, 17, 0, "Delete", 0,
                          [](Ui& u, int, int, int, int, int, int) { push_key_front(u, kKeyDel, 0); });
    b.ins = create_button(ui, row, 36, 0, "Insert", 0,
                          [](Ui& u, int, int, int, int, int, int) { push_key_front(u, kKeyIns, 0); });
    b.quit = create_button(ui, row, 55, 0, "Quit", 0,
                           [](Ui& u, int, int, int, int, int, int) { push_key_front(u, kKeyEsc, 0); });
    return b;
}

void free_editor_buttons(Ui& ui, EditorButtons& b) {
    for (int g : {b.del, b.ins, b.quit})
        if (g) free_gadget(ui, g, true);
    if (b.saved_list) reactivate_gadget_list(ui, b.saved_list);
    // Clears the numbers too, so a second call finds nothing to free or reactivate.
    b = EditorButtons{};
}

void clear_area(Ui& ui, int top, int rows) {
    // Both ends are clipped to the screen: top 0 with 5 rows blanks rows 1 to 4.
    for (int r = std::max(1, top); r < top + rows && r <= kScreenRows; ++r)
        put_str(ui, r, 1, role_attr(ui, kRoleBackground), blanks(kScreenCols));
}

bool run_editor_box(Ui& ui, ScrollBox& box, const EditorRun& run, bool& stop, bool& done) {
    const int slot = open_scroll_box(ui, box);
    if (slot == 0) {
        internal_error(ui, "No scroll box free for the " + std::string(run.name) + ".");
        // The save is used up on this path too, so the caller must not restore it again after
        // false.
        if (run.saved) scr_restore(ui, run.saved, true);
        return false;
    }
    put_status_text(ui, box, -2, 1, role_attr(ui, kRoleNormal), run.status1);
    put_status_text(ui, box, -1, 1, role_attr(ui, kRoleNormal), run.status2);
    show_help_line(ui, box, run.help);
    // The last row but one of the editor's area: top 1 with 24 rows gives row 23.
    EditorButtons buttons = make_editor_buttons(ui, run.top + run.rows - 2);
    run_scroll_box(ui, slot, stop, done);
    // Before the screen is put back, so that removing the buttons cannot draw over the restored
    // rows.
    free_editor_buttons(ui, buttons);
    if (scroll_box_in_slot(ui, slot) == &box) close_scroll_box(ui, slot);
    if (run.saved)
        scr_restore(ui, run.saved, true);
    else
        clear_area(ui, run.top, run.rows);
    return true;
}

}  // namespace orvek
