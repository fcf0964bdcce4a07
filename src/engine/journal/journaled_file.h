// A data file written in transactions, whole or not at all, through a
// rollback journal beside it (the tax file and the register file alike).
//
// Writes of a transaction stay in memory, in 100-byte pages over the file,
// and reads see them. At the commit, when some byte differs from what the
// file holds, the original bytes of every page about to change go to a
// journal "<file>-journal" created new (never through a link), which is
// synced before its page count is written and synced; then the pages are
// written in place, the file synced and the journal deleted: that is the
// commit. A crash before it leaves a journal the next open plays back;
// one torn before its count was written is only deleted. Writing in place
// keeps links, owners and modes. A transaction that changes no byte
// writes nothing at all.
//
// At open the file is locked against a second writer and any journal beside
// it is dealt with before anything reads the file (check_at_open). A file
// without a name (a memory file, a file being built) has no journal and no
// lock; its transactions write in place.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "util/user_io.h"

namespace orvek {

constexpr int kJournalPageSize = 100;

struct JournalPage {
    int64_t number = 0;  // covers bytes number * 100 .. + 100
    std::array<uint8_t, kJournalPageSize> bytes{};
};

struct JournaledFile {
    FileHandle handle;
    std::string path;  // as opened; empty: no journal, no lock
    // Bytes of the file as this program sees it outside a transaction: the
    // size on disk, or the size before the transaction a journal read
    // through describes.
    int64_t size = 0;
    int64_t end = 0;  // with the open transaction's writes
    int depth = 0;    // begun and not yet ended transactions
    // Positioning is tried this many times before a write gives up.
    int seek_attempts = 1;
    // The pages the reads see instead of the file's: the open transaction's,
    // or a journal's originals read through.
    std::vector<JournalPage> pages;
    std::unordered_map<int64_t, uint32_t> page_index;
    // Byte ranges the transaction wrote: start -> end, apart and not touching.
    std::map<int64_t, int64_t> written;
    bool locked = false;  // this program holds the lock
};

// How the owner of a file words what went wrong while writing it: every
// positioning that missed (also one that then landed), a write that came
// back short, and any other failure, already worded.
struct WriteReport {
    virtual ~WriteReport() = default;
    virtual void seek_missed(int64_t sought, int64_t found) = 0;
    virtual void write_short(int64_t requested, int64_t written, int64_t offset) = 0;
    virtual void failed(std::string_view text) = 0;
};

std::string journal_name(std::string_view path);
// The last part of a path, as the user knows the file.
std::string shown_file_name(std::string_view path);

// Takes an open handle; size from the file. path: see JournaledFile.
void journal_attach(JournaledFile& file, FileHandle handle, std::string path);
// Closes the handle (a transaction still open is dropped).
bool journal_close(JournaledFile& file);

// ---- the open: lock and journal ----

enum class OpenCheck {
    Writable,
    ReadOnly,  // the file opens, but is never written in this run
    Stop,      // the user chose not to open it; nothing was touched
};

// Before anything reads the file. Opened for writing: the lock is taken; a
// second copy of the program holding it is named and the user asked
// whether to open the file read-only instead (held_by comes back naming
// it when the answer is no). Then the journal: one left by a crash is
// played back and the user told once; one torn before the file was
// touched is deleted; a foreign or stale one (another file's, a link, not
// a plain file, damaged) is refused with a message, never followed, and
// the file opens read-only. Opened read-only, or while another writer
// holds the file, the file reads as a whole journal describes it, the
// journal left alone.
OpenCheck check_at_open(JournaledFile& file, bool writable, UserIo& io, std::string& held_by);

inline std::string in_use_text(std::string_view name, std::string_view holder) {
    return std::string(name) + " is in use by " + std::string(holder) + ".";
}
inline std::string restored_text(std::string_view name) {
    return std::string(name) + " was restored to the state before the command a crash interrupted.";
}

// ---- transactions ----

void begin_transaction(JournaledFile& file);
inline bool in_transaction(const JournaledFile& file) { return file.depth > 0; }

// Patches buffer (length bytes read from offset) with the pages held.
void overlay_read(const JournaledFile& file, int64_t offset, void* buffer, int64_t length);
// Whether the pages held cover the range, so that the file need not be read.
bool overlay_covers(const JournaledFile& file, int64_t offset, int64_t length);
// A write of the open transaction. A page written in part is first read
// from the file; false when that read failed (nothing kept).
bool overlay_write(JournaledFile& file, int64_t offset, const void* buffer, int64_t length);

enum class CommitResult {
    Nested,   // an inner transaction ended; the outer one goes on
    Nothing,  // no byte differed: nothing was written, not even the journal
    Written,  // on the disk
    Failed,   // reported; the file is as it was before the transaction, or its journal restores it at the next open
};
// Ends a transaction; the outermost one commits. may_write is asked once
// when the transaction wrote anything, before the file is even read for
// the commit: false fails it (nothing written, nothing reported here).
CommitResult end_transaction(JournaledFile& file, WriteReport& report, const std::function<bool()>& may_write = {});
// Drops the open transaction's writes, at any depth.
void abandon_transaction(JournaledFile& file);

// ---- the journal's format, for the tests that plant and tear journals ----

constexpr char kJournalMagic[8] = {'O', 'R', 'V', 'E', 'K', 'J', 'N', 'L'};
constexpr uint32_t kJournalVersion = 1;
constexpr int kJournalCountOffset = 48;  // records + 1; 0 until they are on the disk
constexpr int kJournalFixedHeader = 58;  // then the file's name
constexpr int kJournalRecordSize = 8 + 2 + kJournalPageSize + 4;

}  // namespace orvek
