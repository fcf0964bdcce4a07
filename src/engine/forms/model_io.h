// Reading and writing the model's objects through the record layer: single
// cells, the current form with its lines and styles, the tax table images,
// and save_all, which writes what the editors leave for later (directories,
// the header, the cell index, dirty cells). Each returns false when a read
// or write failed (the record layer has told the user).
#pragma once

#include <cstdint>

#include "forms/tax_file.h"
#include "util/user_io.h"

namespace orvek {

// Empties the model but for the record layer's state: the handle, the
// write failures and the header stay with the file.
void reset_tax_model(TaxFile& tf);

// Cell n (which must have memory) from the bytes of its record, decoded in
// place: pending, not dirty, value 0, rehashed.
void take_cell(TaxFile& tf, const uint8_t* bytes, int record, int n);

// The records of an empty file written on the attached file: header,
// record 3 and both directories (400 bytes, record_count 6); the model
// starts empty.
bool initialise_new_tax_file(TaxFile& tf, UserIo& io);

// Writes every changed directory, the header, dirty cells, the cell index
// chain and the free-list head. Nothing at all when writes are disabled.
bool save_all(TaxFile& tf, UserIo& io);

// Reads record r into cell n (which must have memory): pending, not dirty,
// value 0, rehashed.
bool read_cell(TaxFile& tf, UserIo& io, int record, int n);

// Writes cell n's record; a record number that cannot be the cell's own
// (a fixed record or one not handed out yet) is replaced by a fresh one.
// Nothing for a deleted cell.
bool write_cell(TaxFile& tf, UserIo& io, int n);

// Makes form i current: its FormRecord and its line index are read.
bool make_form_current(TaxFile& tf, UserIo& io, int position);
// Writes the current form's FormRecord, and its line index when it changed.
bool write_current_form(TaxFile& tf, UserIo& io);
// Writes form i's two print styles into its FormRecord.
bool write_form_styles(TaxFile& tf, UserIo& io, int position);

// Line k (1-based) of the current form, read or written whole.
bool read_form_line(TaxFile& tf, UserIo& io, int k, FormLine& line);
bool write_form_line(TaxFile& tf, UserIo& io, int k, const FormLine& line);
// Only line k's print format: bytes 80 to 83 of its record (the format in
// byte 81, zeros beside it); the text and the cells are left as they are.
bool write_form_line_format(TaxFile& tf, UserIo& io, int k, uint8_t format);

// True when record r and the n - 1 after it were handed out by the allocator.
bool allocated_records(const TaxFile& tf, int record, int n = 1);

// Reads the 242-byte image of tables 1..count from each table's first
// record and clears the changed flags. False when the table count or a
// record number is impossible or a read failed (that table is left empty).
bool load_tables(TaxFile& tf, UserIo& io);
// Writes every changed table's image and clears its flag, stopping at the
// first failed write. With writes disabled nothing is written: success.
bool save_changed_tables(TaxFile& tf, UserIo& io);

}  // namespace orvek
