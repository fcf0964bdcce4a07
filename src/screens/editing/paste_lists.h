// Ctrl-L: the names that can be used in equations (cells, tax tables,
// forms, the special @functions, and the register file's categories,
// accounts, loans and savings plans). Inside a cell's content the chosen
// name is pasted into the text being edited; elsewhere the lists are shown.
#pragma once

#include <string>
#include <vector>

#include "ui/ui.h"

namespace orvek {

struct RegisterData;
struct TaxFile;

enum PasteEntry {
    kPasteCells = 1,
    kPasteTables,
    kPasteForms,
    kPasteFunctions,
    kPasteCategories,
    kPasteAccounts,
    kPasteLoans,
    kPasteSavings,
};

struct PasteLists {
    TaxFile* tax = nullptr;
    // Register data; only consulted while they are loaded.
    const RegisterData* reg = nullptr;
    int last_entry = kPasteCells;  // pre-selected in "Which items to list?"
};

// The entries of "Which items to list?": four without register data.
std::vector<std::string> paste_menu_entries(const PasteLists& lists);
// The twelve templates as listed, and a template as pasted (its trailing
// bracketed remark dropped, trimmed).
const std::vector<std::string>& function_templates();
std::string template_to_paste(const std::string& listed);
// Named cells of a form, in cell-number order.
std::vector<std::string> named_cells(const TaxFile& tf, int form_id);
// A cell name as pasted into a cell of form_being_edited.
std::string cell_reference(const TaxFile& tf, int form_id, const std::string& cell, int form_being_edited);

// paste: called from a content edit, with the field's text and cursor
// (changed when something was pasted; the return says so). Without paste
// the lists are only shown (the form editor outside any field), and text
// and cursor may be null.
bool show_paste_list(Ui& ui, PasteLists& lists, bool paste, std::string* text, int* cursor);

// Sets ui.hooks.paste_list to paste from these lists and ui.hooks.show_lists
// to show them (lists must outlive ui's use).
void install_paste_lists(Ui& ui, PasteLists& lists);

}  // namespace orvek
