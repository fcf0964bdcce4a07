// The two checked primitives through which every byte of the open tax file
// passes, the transactions that group its writes, and the header rewrite.
// A failing read or write has told the user what it must (internal errors,
// the write-protection box); the caller only stops what it was doing.
#pragma once

#include <cstdint>
#include <string>

#include "journal/journaled_file.h"
#include "platform/files.h"
#include "records/records.h"
#include "util/user_io.h"

namespace orvek {

// What the record layer keeps with the open tax file. The forms model's
// TaxFile holds one; its counts live in `header`.
struct RecordFile {
    // The open file with its transaction, journal and lock. Its path is the
    // name the file was opened by; empty for a file that no other program
    // can reach (a memory file, the builder's), which then has no journal
    // and no identity check.
    JournaledFile disk;
    int64_t file_size = 0;    // bytes; raised by every write that ends beyond it
    int64_t disk_space = -1;  // free bytes on the file's drive, -1 unknown
    // Failed writes, and writes disabled at the second: they outlive a
    // change of tax file, so record_file_attach leaves them alone.
    int write_failures = 0;
    bool writes_disabled = false;
    // Writes were refused because another program changed the file (the
    // user was told so).
    bool changed_elsewhere = false;
    HeaderRecord header;  // the values kept in record 0
    bool header_changed = false;
    // Record 0 as last read or written: the bytes the header does not own
    // go back as they were.
    RecordBytes header_image{};
    bool header_image_known = false;
    FreeListRecord free_head;  // image of the FreeListRecord at header.free_list_head
    bool free_list_changed = false;

    FileIdentity identity;  // at attach and after each own write
    bool identity_known = false;
};

// Offsets are 32-bit in the file format.
constexpr int64_t kMaxFileOffset = 0x7FFFFFFF;

constexpr int64_t record_offset(int record) { return int64_t{kRecordSize} * record; }

// Takes an open handle. disk_space is the estimate from the file-location
// dialog (-1 unknown). path: the name it was opened by, for the journal,
// the lock and the identity check (empty: none). Returns false when no
// file is open.
bool record_file_attach(RecordFile& file, FileHandle handle, int64_t disk_space, std::string path = {});
// At open, before anything reads the file: the lock and the journal (see
// check_at_open). The size comes from there.
OpenCheck record_file_check(RecordFile& file, bool writable, UserIo& io, std::string& held_by);
bool record_file_close(RecordFile& file);

// Transactions: every write between begin and the matching commit reaches
// the file whole or not at all (see journal/journaled_file.h); reads see
// them at once. They nest; only the outermost commits. A write made
// outside any transaction is a transaction of its own.
void begin_transaction(RecordFile& file);
// False when the commit failed: the record layer has told the user (the
// file is as it was before the transaction) and counted a failed write,
// or the file had been changed by another program (changed_elsewhere).
bool commit_transaction(RecordFile& file, UserIo& io);
inline bool in_transaction(const RecordFile& file) { return in_transaction(file.disk); }

// A transaction for the life of a scope, committed at its end unless
// committed before.
struct RecordTransaction {
    RecordFile& file;
    UserIo& io;
    bool open = true;
    bool committed = true;
    RecordTransaction(RecordFile& f, UserIo& i) : file(f), io(i) { begin_transaction(f); }
    RecordTransaction(const RecordTransaction&) = delete;
    RecordTransaction& operator=(const RecordTransaction&) = delete;
    bool commit() {
        if (open) committed = commit_transaction(file, io);
        open = false;
        return committed;
    }
    ~RecordTransaction() { commit(); }
};

// Before writing to a file another program may have truncated, replaced or
// written: when its device, inode, size or time differ from what this
// program last saw, the user is told, nothing more is written to it in
// this run, and the answer is false.
bool guard_file_identity(RecordFile& file, UserIo& io);

// Reads see the open transaction's writes. A write within a transaction
// reaches the file at its commit; a failure there is reported as the
// positioning or the short write it was ("Lseek on write failed", "Incomplete
// write") and counts as one failed write.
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
