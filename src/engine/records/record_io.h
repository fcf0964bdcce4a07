// The two checked primitives through which every byte of the open tax file
// passes, and the header rewrite. A failing read or write has told the user
// what it must (internal errors, the write-protection box); the caller only
// stops what it was doing.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "records/records.h"
#include "util/user_io.h"

namespace orvek {

// A plain byte vector: a vector with an allocator of its own is copied,
// grown and destroyed a byte at a time by the library, which costs little
// in an optimised build but most of a fuzzing run's time when the file
// grows record by record.
using FileBytes = std::vector<uint8_t>;

// What the record layer keeps with the open tax file. The forms model's
// TaxFile holds one; its counts live in `header`.
struct RecordFile {
    FileHandle handle;
    int64_t file_size = 0;    // bytes; raised by every write that ends beyond it
    int64_t disk_space = -1;  // free bytes on the file's drive, -1 unknown
    // Failed writes, and writes disabled at the second: they outlive a
    // change of tax file, so record_file_attach leaves them alone.
    int write_failures = 0;
    bool writes_disabled = false;
    HeaderRecord header;  // the values kept in record 0
    bool header_changed = false;
    // Record 0 as last read or written: the bytes the header does not own
    // go back as they were.
    RecordBytes header_image{};
    bool header_image_known = false;
    FreeListRecord free_head;  // image of the FreeListRecord at header.free_list_head
    bool free_list_changed = false;

    // The name the file was opened by; empty for a file that no other
    // program can reach (a memory file, the builder's). With a name, the
    // file's identity is checked before writing.
    std::string path;
    FileIdentity identity;  // at attach and after each own write
    bool identity_known = false;
    // Every byte of the file as this program last read or wrote it, kept
    // so that the whole file can be written back, and so that a run of
    // writes can reach the file all at once.
    FileBytes mirror;
    bool mirror_known = false;
    int staging = 0;  // begun and not yet committed runs; > 0: writes stay in the mirror
    bool staged_changes = false;
};

// Offsets are 32-bit in the file format.
constexpr int64_t kMaxFileOffset = 0x7FFFFFFF;

constexpr int64_t record_offset(int record) { return int64_t{kRecordSize} * record; }

// Takes an open handle: the file size comes from positioning at its end.
// disk_space is the estimate from the file-location dialog (-1 unknown).
// path: the name it was opened by, for the identity check (empty: none).
// A file attached read-only is never written: no copy of it is kept, and
// it holds no memory beyond the handle. Returns false when the size
// cannot be found.
bool record_file_attach(RecordFile& file, FileHandle handle, int64_t disk_space, std::string path = {},
                        bool writable = true);
bool record_file_close(RecordFile& file);

// A run of writes that reaches the file whole or not at all (a conversion,
// a validation, a save). Between begin and commit, reads and writes go to
// the mirror only; commit writes the mirror to a new file beside the old
// one, flushes it to the disk and renames it over the old one, so that a
// crash, a power loss or a full disk leaves the file as it was before or
// as it is after, never between. Runs nest; only the outermost commits.
// begin checks the file's identity first (see guard_file_identity); it is
// false, with nothing begun, when writes are disabled or refused.
bool begin_staging(RecordFile& file, UserIo& io);
// False when the new file could not be written or put in place: the old
// file is untouched, the new one removed, and nothing was said.
bool commit_staging(RecordFile& file, UserIo& io);

// Before writing to a file another program may have truncated, replaced or
// written: when its device, inode, size or time differ from what this
// program last saw, warn and offer to write the whole file as this program
// holds it back over the file, or to a new name. False when the user
// refused (writes are then disabled) or the rewrite failed.
bool guard_file_identity(RecordFile& file, UserIo& io);

// The name of the file a new file beside path is first written to.
std::string staging_name(std::string_view path);

bool read_bytes(RecordFile& file, UserIo& io, int64_t offset, void* buffer, int64_t length);
bool write_bytes(RecordFile& file, UserIo& io, int64_t offset, const void* buffer, int64_t length);

bool read_record(RecordFile& file, UserIo& io, int record, RecordBytes& bytes);
bool write_record(RecordFile& file, UserIo& io, int record, const RecordBytes& bytes);

// Rewrites record 0 when the header changed and writes are not disabled,
// over the bytes last read or written there: reserved bytes keep what they
// held, and a needs_validation word that reads as 0 keeps its value unless
// the flag is set. True when it was written or nothing needed writing.
bool write_header(RecordFile& file, UserIo& io);

// Writes records 0 to 3 of a new, empty file and sets up the header and the
// free list to match (records 4 and 5 stay unwritten).
bool write_empty_tax_file(RecordFile& file, UserIo& io);

}  // namespace orvek
