// The free-record list and the record allocator. Freed single records are
// kept in a chain of FreeListRecords; only the head block is in memory.
#pragma once

#include <cstdint>
#include <span>

#include "records/record_io.h"

namespace orvek {

// The image of an empty list: link -1, reclaimed slot -1, no entries.
void reset_free_list_image(RecordFile& file);

// At open: reads the head block named by the header, or sets the empty image.
// A head that names no record of the file, fails to read or holds an
// impossible count is dropped in memory (the list becomes empty; the file
// is not rewritten for it) so that no damaged block is ever handed out;
// validation rebuilds the list. Returns false in that case.
bool load_free_list_head(RecordFile& file, UserIo& io);

// Writes the head image to its record when it changed (the save does this).
bool write_free_list_head(RecordFile& file, UserIo& io);

// Records below 1, and records the file does not have yet, are ignored.
void free_record(RecordFile& file, UserIo& io, int record);

// Empties the list and frees the records as free_record would one by one.
// Records in ascending order are not looked for on the list, which cannot
// hold them yet: a rebuild from scratch costs one step a record.
void refill_free_list(RecordFile& file, UserIo& io, std::span<const int> records);

// A free record when n is 1 and the list has one.
bool take_record(RecordFile& file, UserIo& io, int n, int16_t& record);

// The first of n consecutive records: a free one when n is 1, else appended
// at record_count. -1 when the file cannot hold n more records.
int16_t allocate(RecordFile& file, UserIo& io, int n);

}  // namespace orvek
