/*
 * Turns --set arguments and --set-file lines into cell changes, makes them in an open session and
 * recalculates it. apply_what_ifs first has read_what_ifs take every argument apart, so a
 * malformed one ends the run before a cell is touched. apply_one then looks up form and cell by
 * name and passes the content to change_content. The first refusal ends the run: on false the
 * session may hold the changes made before it, not yet recalculated.
 */
#include "batch/what_if.h"

#include <fstream>

#include "changes/cell_changes.h"
#include "forms/names.h"
#include "util/cp437.h"

namespace orvek {

namespace {

std::string characters(int n) { return std::to_string(n) + (n == 1 ? " character" : " characters"); }

bool refuse(TextSink& err, const WhatIf& change, const std::string& reason) {
    err << "orvek: --set " << change.given << ": " << reason << "\n";
    return false;
}

bool apply_one(Session& s, const WhatIf& change, TextSink& err) {
    TaxFile& tf = s.tax;
    const int position = form_by_name(tf, change.form);
    if (position == 0) return refuse(err, change, "no form named " + cp437_text_to_utf8(change.form));
    const int n = cell_by_name(tf, change.cell, tf.forms[position].form_id);
    const Cell* cell = n > 0 ? cell_at(tf, n) : nullptr;
    if (cell == nullptr || !is_live(*cell))
        return refuse(err, change,
                      "no cell named " + cp437_text_to_utf8(change.cell) + " on form " +
                          cp437_text_to_utf8(tf.forms[position].name));
    // What the window records: the content without its leading blanks, and
    // no more than its field takes.
    const std::string content(trim_left(change.content));
    // The limit depends on the type: a Text cell of width 12 takes 12 characters, a Dollar amount
    // of width 10 takes 69.
    const int most = content_input_length(cell_type(*cell), cell->rec.width);
    if (content.size() > static_cast<size_t>(most))
        return refuse(err, change, "the cell takes at most " + characters(most));
    // Content the cell already has counts as done before protection is looked at, so repeating a
    // protected cell's content raises no caution.
    if (content == cell->rec.content) return true;
    if (cell->rec.protection != 0 && !s.io->caution("You have attempted to edit a protected cell."))
        return refuse(err, change, "the cell is protected");
    const ChangeResult result = change_content(s, n, content);
    switch (result.status) {
        case ChangeStatus::Changed: break;
        case ChangeStatus::CheckFailed:
            return refuse(err, change, "There was an error in the new contents for this cell.");
        case ChangeStatus::TooLong:
            return refuse(err, change, "the cell takes at most " + characters(kContentMax));
        case ChangeStatus::NoCell: return refuse(err, change, "no such cell");
        case ChangeStatus::WriteFailed: return refuse(err, change, "the change could not be recorded");
    }
    // The check passes a content the cycle test then refuses; the program
    // keeps such a cell pending, a what-if stops.
    if (result.cycle) return refuse(err, change, "the cell would depend on itself");
    return true;
}

}  // namespace

std::string in_code_page(const std::string& utf8) {
    // The conversion is all or nothing: when it fails, the whole string is passed on as it came,
    // not just the letter that has no code.
    std::string bytes;
    return utf8_to_cp437_text(utf8, bytes) ? bytes : utf8;
}

bool parse_what_if(const std::string& text, WhatIf& change, std::string& error) {
    change = WhatIf{};
    change.given = text;
    const size_t point = text.find('.');
    // Searching for "=" only behind the point lets the content hold both signs: "W2.L1=3.5=x"
    // gives form W2, cell L1 and content "3.5=x". "A=1.5" has no "=" behind its point and is
    // refused.
    const size_t equals = point == std::string::npos ? std::string::npos : text.find('=', point);
    if (point == std::string::npos || equals == std::string::npos) {
        error = "not FORM.CELL=CONTENT: " + text;
        return false;
    }
    change.form = in_code_page(std::string(trim_blanks(std::string_view(text).substr(0, point))));
    change.cell = in_code_page(std::string(trim_blanks(std::string_view(text).substr(point + 1, equals - point - 1))));
    change.content = in_code_page(text.substr(equals + 1));
    // Only the names must be there; empty content is accepted, so "W2.L1=" empties the cell.
    if (change.form.empty() || change.cell.empty()) {
        error = "not FORM.CELL=CONTENT: " + text;
        return false;
    }
    return true;
}

bool read_what_ifs(const std::vector<WhatIfArgument>& arguments, std::vector<WhatIf>& changes, TextSink& err) {
    changes.clear();
    auto take = [&](const std::string& text, const std::string& where) {
        WhatIf change;
        std::string error;
        if (parse_what_if(text, change, error)) {
            changes.push_back(std::move(change));
            return true;
        }
        err << "orvek: " << where << error << "\n";
        return false;
    };
    for (const WhatIfArgument& a : arguments) {
        if (!a.from_file) {
            if (!take(a.text, "--set: ")) return false;
            continue;
        }
        std::ifstream file(a.text, std::ios::binary);
        if (!file) {
            err << "orvek: cannot read --set-file " << a.text << "\n";
            return false;
        }
        std::string line;
        // The number counts blank and "#" lines too, so that the message names the line an editor
        // shows.
        for (int number = 1; std::getline(file, line); ++number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string_view shown = trim_blanks(line);
            if (shown.empty() || shown.front() == '#') continue;
            if (!take(std::string(shown), a.text + ", line " + std::to_string(number) + ": ")) return false;
        }
        // std::getline ends the loop at the end of the file and on a read error alike; bad() tells
        // them apart, so a file read only in part is not taken for a whole one.
        if (file.bad()) {
            err << "orvek: cannot read --set-file " << a.text << "\n";
            return false;
        }
    }
    return true;
}

bool apply_what_ifs(Session& s, const std::vector<WhatIfArgument>& arguments, TextSink& err) {
    if (arguments.empty()) return true;
    std::vector<WhatIf> changes;
    if (!read_what_ifs(arguments, changes, err)) return false;
    for (const WhatIf& change : changes)
        if (!apply_one(s, change, err)) return false;
    recalculate(s);
    return true;
}

}  // namespace orvek
