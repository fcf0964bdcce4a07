// Tax Forms / Create New Form, Delete Form and clone Form: the questions
// around the form operations.
#pragma once


#include "editing/form_editor.h"
#include "ui/ui.h"

namespace orvek {

void create_form_command(Ui& ui, FormEditorEnv& env);
void delete_form_command(Ui& ui, FormEditorEnv& env);
void clone_form_command(Ui& ui, FormEditorEnv& env);

}  // namespace orvek
