// The tax table model: images loaded from and saved to the tax file, and
// each table's list of dependent cells.
#include <algorithm>

#include "tables/tax_table.h"
#include "records/record_io.h"

namespace orvek {

namespace {

int usable_table_count(const TaxFile& tf) { return std::clamp<int>(table_count(tf), 0, kMaxTables); }

// A table's five records lie inside what the allocator has handed out.
bool table_record_valid(const TaxFile& tf, int record) {
    return record >= kFirstAllocatedRecord && record + kTaxTableRecords <= tf.file.header.record_count;
}

// A count read from the file, held to what the list can carry.
int dependents_held(const TaxTable& table) { return std::clamp<int>(table.dependents_count, 0, kTableDependents); }

}  // namespace

void table_message(UserIo& io, const TaxFile& tf, int t, std::string_view text) {
    io.error(table_message_text(tf, t, text));
}

bool table_dependent(TaxFile& tf, UserIo& io, int t, int c, EvaluationMode mode, const MessageSink& show) {
    if (t < 1 || t > usable_table_count(tf)) return true;
    if (mode != EvaluationMode::Register && mode != EvaluationMode::Unregister) return true;
    TaxTable& table = tf.tables[t];
    int n = dependents_held(table);
    auto first = table.dependents.begin();
    auto found = std::find(first, first + n, static_cast<int16_t>(c));
    if (mode == EvaluationMode::Register) {
        if (found != first + n) return true;
        if (n >= kTableDependents) {
            std::string text = table_message_text(tf, t, "Only twenty cell dependents can be recorded on each tax table.");
            if (show)
                show(text);
            else
                io.error(text);
            return true;
        }
        table.dependents[n] = static_cast<int16_t>(c);
        table.dependents_count = static_cast<int16_t>(n + 1);
    } else {
        if (found == first + n) return true;
        std::copy(found + 1, first + n, found);
        table.dependents[n - 1] = 0;
        table.dependents_count = static_cast<int16_t>(n - 1);
    }
    tf.table_changed[t] = true;
    return save_changed_tables(tf, io);
}

bool load_tables(TaxFile& tf, UserIo& io) {
    bool ok = table_count(tf) >= 0 && table_count(tf) <= kMaxTables;
    for (int t = 1; t <= kMaxTables; ++t) tf.table_changed[t] = false;
    for (int t = 1; t <= usable_table_count(tf); ++t) {
        TaxTableBytes bytes{};
        int record = tf.table_records[t];
        if (!table_record_valid(tf, record) ||
            !read_bytes(tf.file, io, record_offset(record), bytes.data(), kTaxTableBytes)) {
            tf.tables[t] = TaxTable{};
            ok = false;
            continue;
        }
        tf.tables[t] = decode_tax_table(bytes);
    }
    return ok;
}

bool save_changed_tables(TaxFile& tf, UserIo& io) {
    if (tf.file.writes_disabled) return true;
    for (int t = 1; t <= usable_table_count(tf); ++t) {
        if (!tf.table_changed[t]) continue;
        int record = tf.table_records[t];
        if (!table_record_valid(tf, record)) return false;
        TaxTableBytes bytes = encode_tax_table(tf.tables[t]);
        if (!write_bytes(tf.file, io, record_offset(record), bytes.data(), kTaxTableBytes)) return false;
        tf.table_changed[t] = false;
    }
    return true;
}

}  // namespace orvek
