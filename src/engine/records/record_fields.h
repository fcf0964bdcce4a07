// The field table of each record kind of the tax file: the one place that
// says where a field sits. decode_* and encode_* in records.cpp, the load's
// take_cell and the header rewrite walk these rows.
#pragma once

#include <tuple>

#include "records/records.h"
#include "util/field_table.h"

namespace orvek {

// Only the letter and its terminator belong to the version; a longer text
// read from an old file is kept whole until it is written.
inline constexpr std::tuple kHeaderFields{
    text_field(0, 2, 12, 1, &HeaderRecord::version),
    word_field(12, &HeaderRecord::record_count),
    word_field(14, &HeaderRecord::form_count),
    word_field(16, &HeaderRecord::table_count),
    word_field(18, &HeaderRecord::cell_count),
    word_field(20, &HeaderRecord::free_list_head),
    word_field(22, &HeaderRecord::form_id_counter),
    flag_field(24, &HeaderRecord::needs_validation),
};

inline constexpr std::tuple kFormDirectoryFields{
    words_field(0, &FormDirectoryRecord::form_records),
    words_field(50, &FormDirectoryRecord::form_ids),
};

inline constexpr std::tuple kTableDirectoryFields{
    words_field(0, &TableDirectoryRecord::table_records),
};

inline constexpr std::tuple kCellIndexFields{
    words_field(0, &CellIndexRecord::cell_records),
    word_field(98, &CellIndexRecord::next),
};

inline constexpr std::tuple kFormFields{
    text_field(0, 16, kFormNameMax, kFormNameMax, &FormRecord::name),
    word_field(16, &FormRecord::line_index_record),
    word_field(18, &FormRecord::line_count),
    word_field(kFormStyleOffset, &FormRecord::round_off),
    word_field(kFormStyleOffset + 2, &FormRecord::underline_amounts),
};

// The cells' row alone serves the readers that need no text.
inline constexpr auto kLineCellsField = words_field(kLineCellsOffset, &LineRecord::cells);
inline constexpr std::tuple kLineFields{
    text_field(0, kLineFormatBlockOffset, kLineTextWidth, kLineTextWidth, &LineRecord::text),
    byte_field(kLinePrintFormatOffset, &LineRecord::print_format),
    kLineCellsField,
};

// Bytes 0, 15, 86 and 87 are not used and are written as zero.
inline constexpr std::tuple kCellFields{
    byte_field(1, &CellRecord::register_linked),
    text_field(2, 9, kCellNameMax, kCellNameMax, &CellRecord::name),
    byte_field(11, &CellRecord::protection),
    byte_field(12, &CellRecord::type),
    byte_field(13, &CellRecord::column),
    byte_field(14, &CellRecord::width),
    text_field(16, 70, kContentMax, kContentMax, &CellRecord::content),
    word_field(88, &CellRecord::form_id),
    word_field(90, &CellRecord::dependents_count),
    words_field(92, &CellRecord::dependents),
    word_field(98, &CellRecord::dependents_record),
};

inline constexpr std::tuple kDependentsFields{
    words_field(0, &DependentsRecord::dependents),
    word_field(96, &DependentsRecord::previous),
    word_field(98, &DependentsRecord::next),
};

inline constexpr std::tuple kFreeListFields{
    word_field(0, &FreeListRecord::next),
    word_field(2, &FreeListRecord::reclaimed),
    word_field(4, &FreeListRecord::count),
    words_field(6, &FreeListRecord::entries),
};

// The 242 bytes of a tax table at the start of its five records.
inline constexpr std::tuple kTaxTableFields{
    text_field(0, 16, kTableNameMax, kTableNameMax, &TaxTableRecord::name),
    words_field(16, &TaxTableRecord::creation_words),
    word_field(22, &TaxTableRecord::rows),
    single_field(24, &TaxTableRecord::lowest),
    single_field(28, &TaxTableRecord::highest),
    word_field(32, &TaxTableRecord::dependents_count),
    words_field(34, &TaxTableRecord::dependents),
    singles_field(78, &TaxTableRecord::taxable),
    singles_field(162, &TaxTableRecord::taxes),
};

}  // namespace orvek
