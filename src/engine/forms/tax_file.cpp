/*
 * Finds forms in the model's table and vets the names of new ones, leaving the model unchanged.
 * Positions start at 1, so 0 means not found, which form_name_of turns into an empty name and
 * rounds_off into false. A new name must pass check_name and then match nothing in form_by_name
 * before the caller receives it.
 */
#include "forms/tax_file.h"

#include "forms/names.h"

namespace orvek {

int form_by_id(const TaxFile& tf, int form_id) {
    // The cap keeps the index inside the forms array when the header's count is too large; a
    // negative count finds nothing.
    int count = form_count(tf) < kMaxForms ? form_count(tf) : kMaxForms;
    // Positions equal ids until the first form is deleted.
    if (form_id >= 1 && form_id <= count && tf.forms[form_id].form_id == form_id) return form_id;
    // With ids 1 and 3 at positions 1 and 2, id 3 exceeds the count, so this scan finds it and
    // returns 2.
    for (int i = 1; i <= count; ++i)
        if (tf.forms[i].form_id == form_id) return i;
    return 0;
}

int form_by_name(const TaxFile& tf, std::string_view name) {
    int count = form_count(tf) < kMaxForms ? form_count(tf) : kMaxForms;
    for (int i = 1; i <= count; ++i)
        if (same_name(tf.forms[i].name, name)) return i;
    return 0;
}

std::string form_name_of(const TaxFile& tf, int form_id) {
    int position = form_by_id(tf, form_id);
    return position > 0 ? tf.forms[position].name : std::string();
}

const char* cell_type_name(CellType type) {
    switch (type) {
        case CellType::DollarAmount: return "Dollar amount";
        case CellType::Number: return "Number";
        case CellType::Text: return "Text";
        case CellType::YesNo: return "Yes/No";
        case CellType::CheckMark: return "Check Mark";
    }
    // Reached because cell_type casts the record's byte unchecked.
    return "";
}

bool rounds_off(const TaxFile& tf, int form_id) {
    const int position = form_by_id(tf, form_id);
    return position > 0 && tf.forms[position].round_off;
}

std::string name_problem(std::string_view name) {
    if (name.find_first_of("+-/*():\\") != std::string_view::npos)
        return "Names must not contain any of the following characters: + - / * ( ) :";
    // Trimmed because a blank would make " 12 " fail the number test and pass as a name. Coming
    // before the decimal rule, this gives "1.5" the number message and "A.5" the decimal one.
    if (is_number_text(trim_blanks(name)))
        return "Names must contain at least one non-numeric character to distinquish from numbers.";
    if (name.find('.') != std::string_view::npos) return "Names must not contain the decimal character.";
    return {};
}

bool check_name(UserIo& io, std::string_view name) {
    std::string problem = name_problem(name);
    if (problem.empty()) return true;
    io.warning(problem);
    return false;
}

bool ask_new_form_name(const TaxFile& tf, UserIo& io, std::string_view prompt, std::string& name) {
    if (form_count(tf) >= kMaxForms) {
        io.error("Maximum number of forms already defined.");
        return false;
    }
    TextQuestion request;
    request.row = 15;
    request.col = 20;
    request.prompt = std::string(prompt);
    request.max_length = kFormNameMax;
    request.allow_empty = false;  // a form needs a name to be chosen by
    std::string text;
    for (;;) {
        if (!io.ask_text(request, text)) return false;
        if (!check_name(io, text)) continue;
        // Uses same_name, so "w2 " is refused beside "W2".
        if (form_by_name(tf, text) != 0) {
            io.warning("New form name must not be identical to or contained within another form name.");
            continue;
        }
        // Set only on success, so a cancel leaves the caller's text alone.
        name = text;
        return true;
    }
}

}  // namespace orvek
