// The table editor's changes to the model and the tax file.
#include "changes/table_changes.h"

#include <algorithm>
#include <cstdio>

#include "equations/dependents.h"
#include "equations/evaluation.h"
#include "tables/tax_table.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "forms/model_io.h"
#include "util/amounts.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kMaxContent = 69;

bool valid_table(const TaxFile& tf, int t) { return t >= 1 && t <= std::min<int>(table_count(tf), kMaxTables); }

bool is_calculated(const Cell& cell) {
    return is_live(cell) && cell_type(cell) != CellType::Text && cell_type(cell) != CellType::CheckMark;
}

bool names_table(const std::string& content, std::string_view table_name) {
    std::string copy = content;
    return rewrite_table_references(copy, table_name, table_name);
}

// The cells that use table t: those it lists (each checked against the
// cell store), then any other whose equation names it. The list holds at
// most 20; a cell it missed must not keep a figure from the old table.
std::vector<int> table_users(const TaxFile& tf, int t) {
    std::vector<int> users;
    if (!valid_table(tf, t)) return users;
    const TaxTable& table = tf.tables[t];
    int n = std::clamp<int>(table.dependents_count, 0, kTableDependents);
    for (int i = 0; i < n; ++i) {
        const Cell* cell = cell_at(tf, table.dependents[i]);
        if (cell != nullptr && is_live(*cell) &&
            std::find(users.begin(), users.end(), table.dependents[i]) == users.end())
            users.push_back(table.dependents[i]);
    }
    for (int c = 1; c <= cell_count(tf); ++c) {
        const Cell* cell = cell_at(tf, c);
        if (cell == nullptr || !is_calculated(*cell)) continue;
        if (std::find(users.begin(), users.end(), c) != users.end()) continue;
        if (names_table(cell->rec.content, table.name)) users.push_back(c);
    }
    return users;
}

// The table directory and the header, written after the number of tables
// or their records changed.
bool write_table_directory(TaxFile& tf, UserIo& io) {
    tf.changed.table_directory = true;
    tf.file.header_changed = true;
    if (tf.file.writes_disabled) return true;
    TableDirectoryRecord directory;
    for (int t = 1; t <= table_count(tf); ++t) directory.table_records[t - 1] = tf.table_records[t];
    if (!write_record(tf.file, io, kTableDirectoryRecordNumber, encode_table_directory(directory))) return false;
    tf.changed.table_directory = false;
    return write_header(tf.file, io);
}

std::string fixed_text(double v, const char* format, size_t width) {
    char buf[400];
    std::snprintf(buf, sizeof buf, format, v);
    std::string text = buf;
    if (text.size() > width) text.assign(width, '*');
    return text;
}

// Asks for a table name until it passes the name check and no other table
// (but skip) has it; false when the user gave up.
bool ask_table_name(const TaxFile& tf, UserIo& io, const std::string& prompt, int skip, std::string& name) {
    TextQuestion q;
    q.prompt = prompt;
    q.max_length = kTableNameMax;
    q.allow_empty = false;
    q.row = 25;  // below the editor's grid
    q.col = 1;
    std::string text;
    for (;;) {
        if (!io.ask_text(q, text)) return false;
        name = trim(text);
        if (name.empty()) continue;
        std::string problem = name_problem(name);
        if (!problem.empty()) {
            io.warning(problem);
            continue;
        }
        int same = find_tax_table(tf, name);
        if (same > 0 && same != skip) {
            io.warning(kTableNameTaken);
            continue;
        }
        return true;
    }
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view text, size_t at, std::string_view prefix) {
    if (at + prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[at + i]) != lower(prefix[i])) return false;
    return true;
}

}  // namespace

double table_bracket(const TaxTable& table, int k) {
    if (k < 1 || k >= kTableRows) return 0.0;
    double dx = double(table.taxable[k]) - double(table.taxable[k - 1]);
    double dt = double(table.taxes[k]) - double(table.taxes[k - 1]);
    if (dx == 0.0 || dt < 0.0) return 0.0;
    return 100.0 * dt / dx;
}

std::string table_cell_text(const TaxTable& table, int k, int column) {
    if (k < 1 || k > kTableRows) return {};
    if (column == 1) return fixed_text(table.taxable[k - 1], "%8.0f", 8);
    if (column == 2) return fixed_text(table.taxes[k - 1], "%8.0f", 8);
    double bracket = table_bracket(table, k);
    if (bracket == 0.0) return "  -  ";
    return fixed_text(bracket, "%5.1f", 5);
}

bool table_edits_allowed(const TaxFile& tf, UserIo& io) {
    if (!tf.file.writes_disabled) return true;
    io.error(kTablesReadOnly);
    return false;
}

void store_table_entry(TaxFile& tf, int t, int k, int column, std::string_view text) {
    if (!valid_table(tf, t) || k < 1 || k > kTableRows || (column != 1 && column != 2)) return;
    // Commas group digits as typed ("20,000"); read as they stand they would end the number.
    std::string digits;
    for (char c : text)
        if (c != '$' && c != ',') digits.push_back(c);
    float v = to_stored_amount(parse_double(digits));
    TaxTable& table = tf.tables[t];
    (column == 1 ? table.taxable : table.taxes)[k - 1] = v;
    tf.table_changed[t] = true;
}

bool store_edited_table_entry(TaxFile& tf, int t, int k, int column, std::string_view started_from,
                              std::string_view text) {
    if (trim(text) == trim(started_from)) return false;
    store_table_entry(tf, t, k, column, text);
    return true;
}

bool finish_table(TaxFile& tf, UserIo& io, int t) {
    if (!valid_table(tf, t)) return false;
    TaxTable& table = tf.tables[t];
    bool moved = false;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k + 1 < kTableRows; ++k) {
            if (table.taxable[k + 1] < table.taxable[k]) {
                std::swap(table.taxable[k], table.taxable[k + 1]);
                std::swap(table.taxes[k], table.taxes[k + 1]);
                swapped = moved = true;
            }
        }
    }
    if (moved) tf.table_changed[t] = true;
    bool falling = false, duplicate = false;
    for (int k = 0; k + 1 < kTableRows; ++k) {
        if (table.taxes[k + 1] < table.taxes[k]) falling = true;
        if (table.taxable[k + 1] == table.taxable[k] && table.taxable[k] != 0.0f) duplicate = true;
    }
    if (falling) {
        io.error("Puttting the taxable amounts in order leaves tax-due amounts out of order.");
        return false;
    }
    if (duplicate) {
        io.error("Two or more taxable amounts should not have the same value.");
        return false;
    }
    float lowest = *std::min_element(table.taxable.begin(), table.taxable.end());
    float highest = *std::max_element(table.taxable.begin(), table.taxable.end());
    if (table.lowest != lowest || table.highest != highest || table.rows != kTableRows) tf.table_changed[t] = true;
    table.lowest = lowest;
    table.highest = highest;
    table.rows = kTableRows;
    return true;
}

int create_table(TaxFile& tf, UserIo& io) {
    const int count = table_count(tf);
    if (count >= kMaxTables) {
        io.error("Maximum number of tables already defined.");
        return 0;
    }
    if (count < 0) return 0;
    // Otherwise the table would live in memory only, its save "succeeding"
    // without writing anything.
    if (tf.file.writes_disabled) {
        io.error(kTablesWriteProtected);
        return 0;
    }
    std::string name;
    if (!ask_table_name(tf, io, " Name of table to create: ", 0, name)) return 0;

    const int t = count + 1;
    // The table, its records, the directory and the header together.
    RecordTransaction transaction(tf.file, io);
    const int16_t record = allocate(tf.file, io, kTaxTableRecords);
    if (record < kFirstAllocatedRecord) {
        io.error("There is no room in the tax file for another table.");
        return 0;
    }
    TaxTable table;
    table.name = name;
    table.creation_words = {1, 0, tf.table_records[t]};
    tf.tables[t] = table;
    tf.table_records[t] = record;
    tf.file.header.table_count = static_cast<int16_t>(t);
    tf.table_changed[t] = true;
    if (!save_changed_tables(tf, io)) {
        // Not written: the table is not there (its records stay taken).
        tf.file.header.table_count = static_cast<int16_t>(count);
        tf.table_changed[t] = false;
        return 0;
    }
    write_table_directory(tf, io);
    transaction.commit();
    return t;
}

bool rewrite_table_references(std::string& content, std::string_view old_name, std::string_view new_name) {
    // A reference is what the evaluator takes for one: "@loo..." or
    // "@%lo..." up to its "(", then the table argument up to "," or ")",
    // blanks around it ignored.
    bool changed = false;
    size_t at = 0;
    while ((at = content.find('@', at)) != std::string::npos) {
        size_t p = at + 1;
        if (!starts_with_nocase(content, p, "loo") && !starts_with_nocase(content, p, "%lo")) {
            ++at;
            continue;
        }
        size_t open = content.find('(', p);
        if (open == std::string::npos) break;
        size_t first = open + 1;
        while (first < content.size() && content[first] == ' ') ++first;
        size_t end = content.find_first_of(",)", first);
        if (end == std::string::npos) end = content.size();
        size_t last = end;
        while (last > first && content[last - 1] == ' ') --last;
        if (equal_names(std::string_view(content).substr(first, last - first), old_name)) {
            content.replace(first, last - first, new_name);
            changed = true;
            at = first + new_name.size();
        } else {
            at = open + 1;
        }
    }
    return changed;
}

bool rename_table_to(TaxFile& tf, UserIo& io, int t, std::string_view new_name) {
    if (!valid_table(tf, t)) return false;
    TaxTable& table = tf.tables[t];
    const std::string old_name = table.name;
    const std::string name = copy_max(trim(new_name), kTableNameMax);
    // Every equation is rewritten first: one that would grow past the
    // limit stops the rename before anything changes, since cutting it
    // would change what it computes.
    // Every calculated cell is searched, not only the table's dependents:
    // the list holds at most 20, and a reference it missed would point at
    // a name no table has any more.
    std::vector<std::pair<int, std::string>> rewritten;
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_calculated(*cell)) continue;
        std::string content = cell->rec.content;
        if (!rewrite_table_references(content, old_name, name)) continue;
        if (content.size() > static_cast<size_t>(kMaxContent)) {
            io.warning(cell_description(tf, n) + std::string(kRenameTooLong));
            return false;
        }
        rewritten.emplace_back(n, std::move(content));
    }
    table.name = name;
    tf.table_changed[t] = true;
    // The new name and every rewritten equation reach the file together.
    RecordTransaction transaction(tf.file, io);
    if (!save_changed_tables(tf, io)) {
        table.name = old_name;
        return false;
    }
    bool ok = true;
    for (auto& [n, content] : rewritten) {
        Cell* cell = cell_at(tf, n);
        cell->rec.content = std::move(content);
        cell->dirty = true;
        if (!write_cell(tf, io, n)) ok = false;
    }
    return transaction.commit() && ok;
}

bool rename_table(TaxFile& tf, UserIo& io, int t) {
    if (!valid_table(tf, t)) return false;
    if (tf.file.writes_disabled) {
        io.error(kTablesWriteProtected);
        return false;
    }
    if (!table_users(tf, t).empty() &&
        !io.caution("Changing the name of a tax table will cause all dependent cells to be updated."))
        return false;
    // The name is checked as a new table's is: a name another table has
    // would send the rewritten references to that table.
    std::string name;
    if (!ask_table_name(tf, io, " Rename \"" + tf.tables[t].name + "\" to: ", t, name)) return false;
    return rename_table_to(tf, io, t, name);
}

bool delete_table(TaxFile& tf, UserIo& io, int t) {
    if (!valid_table(tf, t)) return false;
    if (tf.file.writes_disabled) {
        io.error(kTablesWriteProtected);
        return false;
    }
    const int users = static_cast<int>(table_users(tf, t).size());
    std::string question = users == 0
                               ? std::string("You have requested to delete a table which is not referenced by any cells.")
                               : "You have requested to delete a table which is referenced by " +
                                     std::to_string(users) + " cell(s).";
    if (!io.caution(question)) return false;
    RecordTransaction transaction(tf.file, io);
    mark_table_users_pending(tf, io, t);
    // Its image must not go into records that are free now.
    tf.table_changed[t] = false;
    // A record number read from a damaged directory could name the header
    // or a directory: only records the allocator handed out are freed.
    const int first = tf.table_records[t];
    if (first >= kFirstAllocatedRecord && first + kTaxTableRecords <= tf.file.header.record_count)
        for (int k = 0; k < kTaxTableRecords; ++k) free_record(tf.file, io, first + k);
    bool ok = save_changed_tables(tf, io);
    const int count = table_count(tf);
    for (int k = t; k < count; ++k) {
        tf.table_records[k] = tf.table_records[k + 1];
        tf.tables[k] = tf.tables[k + 1];
    }
    tf.tables[count] = TaxTable{};
    tf.file.header.table_count = static_cast<int16_t>(count - 1);
    if (!write_table_directory(tf, io)) ok = false;
    if (!load_tables(tf, io)) ok = false;
    return transaction.commit() && ok;
}

bool mark_table_users_pending(TaxFile& tf, UserIo& io, int t) {
    bool any = false;
    for (int n : table_users(tf, t)) {
        tf.calc = true;
        cell_at(tf, n)->pending = true;
        mark_dependents_pending(tf, io, n);
        any = true;
    }
    return any;
}

bool finish_table_changes(TaxFile& tf, UserIo& io, bool* marked) {
    bool any = false;
    for (int t = 1; t <= std::min<int>(table_count(tf), kMaxTables); ++t)
        if (tf.table_changed[t] && mark_table_users_pending(tf, io, t)) any = true;
    if (marked) *marked = any;
    return save_changed_tables(tf, io);
}

std::vector<std::string> table_user_names(const TaxFile& tf, int t) {
    std::vector<std::string> names;
    for (int n : table_users(tf, t)) {
        const Cell* cell = cell_at(tf, n);
        names.push_back(trim(form_name_of(tf, cell->rec.form_id)) + "." + cell->rec.name);
    }
    return names;
}

}  // namespace orvek
