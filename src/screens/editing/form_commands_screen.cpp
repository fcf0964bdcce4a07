/*
 * Carries out creating, deleting and cloning a form: each command asks its questions first and
 * changes the tax file after the last one is answered. Deleting and cloning start from
 * choose_form, which makes the chosen form current.
 */
#include "editing/form_commands_screen.h"

#include <string>

#include "editing/form_chooser_screen.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/screen_io.h"

namespace orvek {

void create_form_command(Ui& ui, FormEditorEnv& env) {
    ScreenIo io(ui);
    Session& s = *env.session;
    std::string name;
    if (!ask_new_form_name(s.tax, io, "Enter name of form to create: ", name)) return;
    const int p = create_form(s, name);
    if (p == 0) return;
    // The slot is reset so that the editor does not open the new form at a position left there
    // before.
    s.file.editor_positions[static_cast<size_t>(p)] = EditorPosition{};
    open_form_editor(ui, env, EditMode::CellInsDel);
}

void delete_form_command(Ui& ui, FormEditorEnv& env) {
    Session& s = *env.session;
    const TaxFile& tf = s.tax;
    const FormChoice choice = choose_form(ui, s, env.memory->chooser, false, "Which form to delete?");
    if (choice.cancelled || choice.position == 0) return;
    const int p = choice.position;
    // The line count comes from tf.current, which is the chosen form because choose_form made it
    // current.
    const std::string about = "Form: " + tf.forms[p].name + " contains " + std::to_string(tf.current.line_count) +
                              " lines and " + std::to_string(cells_on_form(tf, p)) + " cells.";
    if (!yes_no_box(ui, kYesDefault, about + " DELETE it?", 0)) return;
    if (!yes_no_box(ui, kYesDefault, about + " This is the last chance to change your mind. DELETE it?", 0)) return;
    status_message(ui, "Updating tax file for all deleted items");
    delete_form(s, p);
    // The remembered cursors move with the forms.
    auto& positions = s.file.editor_positions;
    // Deleting form 2 moves slot 3 to 2, slot 4 to 3 and so on; the last slot has no successor and
    // is cleared below.
    for (int q = p; q < kMaxForms; ++q) positions[static_cast<size_t>(q)] = positions[static_cast<size_t>(q + 1)];
    positions[kMaxForms] = EditorPosition{};
    int& remembered = env.memory->chooser.remembered;
    if (remembered == p)
        remembered = 0;
    else if (remembered > p)
        --remembered;
    clear_status(ui, kStatusRow);
}

void clone_form_command(Ui& ui, FormEditorEnv& env) {
    ScreenIo io(ui);
    Session& s = *env.session;
    TaxFile& tf = s.tax;
    const FormChoice choice = choose_form(ui, s, env.memory->chooser, false, "Which form to clone?");
    if (choice.cancelled || choice.position == 0) return;
    const int p = choice.position;
    const long bytes = 100L * clone_budget(tf, p);
    // A negative disk_space skips this check.
    if (tf.file.disk_space >= 0 && tf.file.disk_space < bytes) {
        error_box(ui, "Insufficient free space on disk for cloning form.");
        return;
    }
    // Copied before the cloning, and used in both the caution and the name prompt.
    const std::string source = tf.forms[p].name;
    if (!caution_box(ui, "Cloning form '" + source + "' will increase the tax file length by about " +
                             std::to_string(bytes) + " bytes."))
        return;
    std::string name;
    if (!ask_new_form_name(tf, io, "Name for copy of " + source + ": ", name)) return;
    clone_form(s, p, name);
    clear_screen(ui);
}

}  // namespace orvek
