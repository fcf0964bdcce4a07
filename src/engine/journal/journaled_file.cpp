#include "journal/journaled_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "util/bytes.h"

namespace orvek {

namespace {

// The journal: a fixed header, the file's name, then one record a page.
//   0  8  magic "ORVEKJNL"
//   8  4  version (1)
//  12  4  page size (100)
//  16  8  nonce, the seed of every checksum
//  24  8  device of the file
//  32  8  inode of the file
//  40  8  size of the file before the transaction
//  48  4  records + 1 once every record is on the disk; 0 until then
//           (a journal of no record still cuts the file back)
//  52  4  checksum of the header but for the count and itself, and the name
//  56  2  name length n
//  58  n  the file's name as it was opened
// Each record: page number (8), bytes of the page the file held (2), the
// page (100, zeros past those bytes), checksum of the record (4).
constexpr int kJournalPageBytes = kJournalPageSize;
constexpr int64_t kLargestJournal = int64_t{256} << 20;

void put64(uint8_t* p, uint64_t v) {
    for (int k = 0; k < 8; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
    return v;
}
uint32_t getu32(const uint8_t* p) { return static_cast<uint32_t>(get32(p)); }
uint16_t getu16(const uint8_t* p) { return static_cast<uint16_t>(get16(p)); }

// FNV-1a over the bytes, started from the nonce: a journal torn or written
// for another transaction does not check.
uint32_t checksum(uint64_t nonce, const uint8_t* data, size_t n) {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    for (int k = 0; k < 8; ++k) mix(static_cast<uint8_t>(nonce >> (8 * k)));
    for (size_t i = 0; i < n; ++i) mix(data[i]);
    return h;
}

uint64_t fresh_nonce() {
    std::random_device device;
    const uint64_t clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (static_cast<uint64_t>(device()) << 32) ^ device() ^ (clock * 0x9E3779B97F4A7C15ull);
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

int64_t page_start(int64_t n) { return n * kJournalPageBytes; }
// Bytes of page n a file of size bytes holds.
int64_t page_length(int64_t n, int64_t size) { return std::clamp<int64_t>(size - page_start(n), 0, kJournalPageBytes); }

JournalPage* find_page(JournaledFile& f, int64_t n) {
    const auto it = f.page_index.find(n);
    return it == f.page_index.end() ? nullptr : &f.pages[it->second];
}
const JournalPage* find_page(const JournaledFile& f, int64_t n) {
    const auto it = f.page_index.find(n);
    return it == f.page_index.end() ? nullptr : &f.pages[it->second];
}

void drop_pages(JournaledFile& f) {
    std::vector<JournalPage>().swap(f.pages);
    std::unordered_map<int64_t, uint32_t>().swap(f.page_index);
    f.written.clear();
}

// Positions at offset, as often as the owner of the file tries.
bool position(JournaledFile& f, WriteReport& report, FileHandle& h, int64_t offset) {
    for (int attempt = 0; attempt < std::max(1, f.seek_attempts); ++attempt) {
        const int64_t reached = file_seek(h, offset);
        if (reached == offset) return true;
        if (attempt == 0) report.seek_missed(offset, reached);
    }
    return false;
}

bool write_at(JournaledFile& f, WriteReport& report, int64_t offset, const uint8_t* bytes, int64_t length) {
    if (!position(f, report, f.handle, offset)) return false;
    const int64_t put = file_write(f.handle, bytes, length);
    if (put == length) return true;
    report.write_short(length, put < 0 ? 0 : put, offset);
    return false;
}

// ---- the journal on disk ----

struct JournalRecord {
    int64_t page = 0;
    int length = 0;
    std::array<uint8_t, kJournalPageBytes> bytes{};
};

enum class Found { None, Torn, Hot, Foreign };

struct ReadJournal {
    Found found = Found::None;
    int64_t size_before = 0;
    std::vector<JournalRecord> records;
};

std::vector<uint8_t> journal_header(const JournaledFile& f, uint64_t nonce, int64_t size_before) {
    FileIdentity id;
    FileHandle handle = f.handle;
    file_identity(handle, id);
    const std::string& name = f.path;
    const size_t n = std::min<size_t>(name.size(), 0xFFFF);
    std::vector<uint8_t> h(kJournalFixedHeader + n, 0);
    std::memcpy(h.data(), kJournalMagic, 8);
    put32(h.data() + 8, kJournalVersion);
    put32(h.data() + 12, kJournalPageBytes);
    put64(h.data() + 16, nonce);
    put64(h.data() + 24, id.device);
    put64(h.data() + 32, id.inode);
    put64(h.data() + 40, static_cast<uint64_t>(size_before));
    put32(h.data() + kJournalCountOffset, 0);
    put16(h.data() + 56, static_cast<int>(n));
    std::memcpy(h.data() + kJournalFixedHeader, name.data(), n);
    std::vector<uint8_t> summed(h.begin(), h.begin() + kJournalCountOffset);
    summed.insert(summed.end(), h.begin() + 56, h.end());
    put32(h.data() + 52, checksum(nonce, summed.data(), summed.size()));
    return h;
}

void append_record(std::vector<uint8_t>& out, uint64_t nonce, int64_t page, int length, const uint8_t* bytes) {
    uint8_t r[kJournalRecordSize] = {};
    put64(r, static_cast<uint64_t>(page));
    put16(r + 8, length);
    std::memcpy(r + 10, bytes, static_cast<size_t>(length));
    put32(r + 10 + kJournalPageBytes, checksum(nonce, r, 10 + kJournalPageBytes));
    out.insert(out.end(), r, r + kJournalRecordSize);
}

// Whether bytes could be the start of a journal whose header was torn.
bool torn_start(const std::vector<uint8_t>& bytes) {
    const size_t n = std::min<size_t>(bytes.size(), 8);
    return n == 0 || std::memcmp(bytes.data(), kJournalMagic, n) == 0;
}

ReadJournal read_journal(JournaledFile& f, const std::string& name) {
    ReadJournal out;
    FileHandle h;
    const int error = file_open_as(name, OpenKind::ReadNoLink, h, f.handle.service);
    if (error == ENOENT || error == ENOTDIR) return out;
    out.found = Found::Foreign;  // a link, a folder, a device, unreadable: never followed
    if (error != 0) return out;
    std::vector<uint8_t> bytes;
    const int64_t size = file_size(h);
    const bool read = size >= 0 && size <= kLargestJournal && file_read_all(h, bytes);
    file_close(h);
    if (!read) return out;

    if (bytes.size() < static_cast<size_t>(kJournalFixedHeader)) {
        if (torn_start(bytes)) out.found = Found::Torn;
        return out;
    }
    if (std::memcmp(bytes.data(), kJournalMagic, 8) != 0) return out;
    const uint64_t nonce = get64(bytes.data() + 16);
    const uint32_t mark = getu32(bytes.data() + kJournalCountOffset);
    const size_t name_length = getu16(bytes.data() + 56);
    const size_t header = kJournalFixedHeader + name_length;
    if (bytes.size() < header) {
        if (mark == 0) out.found = Found::Torn;
        return out;
    }
    std::vector<uint8_t> summed(bytes.begin(), bytes.begin() + kJournalCountOffset);
    summed.insert(summed.end(), bytes.begin() + 56, bytes.begin() + static_cast<std::ptrdiff_t>(header));
    if (checksum(nonce, summed.data(), summed.size()) != getu32(bytes.data() + 52)) {
        // A header torn before the count was ever written.
        if (mark == 0) out.found = Found::Torn;
        return out;
    }
    if (getu32(bytes.data() + 8) != kJournalVersion || getu32(bytes.data() + 12) != kJournalPageBytes) return out;
    // The journal of this very file: its name and the file itself.
    const std::string stored(reinterpret_cast<const char*>(bytes.data() + kJournalFixedHeader), name_length);
    FileIdentity id;
    if (!same_name_ignoring_case(shown_file_name(stored), shown_file_name(f.path)) ||
        !file_identity(f.handle, id) || get64(bytes.data() + 24) != id.device || get64(bytes.data() + 32) != id.inode)
        return out;
    const int64_t size_before = static_cast<int64_t>(get64(bytes.data() + 40));
    if (size_before < 0) return out;
    if (mark == 0) {
        out.found = Found::Torn;
        return out;
    }
    const uint32_t count = mark - 1;
    // The count is written only once every record is on the disk: every
    // one must be there and check.
    if (bytes.size() < header + size_t{count} * kJournalRecordSize) return out;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = bytes.data() + header + size_t{i} * kJournalRecordSize;
        JournalRecord rec;
        rec.page = static_cast<int64_t>(get64(r));
        rec.length = getu16(r + 8);
        if (checksum(nonce, r, 10 + kJournalPageBytes) != getu32(r + 10 + kJournalPageBytes)) return out;
        if (rec.page < 0 || page_start(rec.page) >= size_before || rec.length != page_length(rec.page, size_before))
            return out;
        std::memcpy(rec.bytes.data(), r + 10, kJournalPageBytes);
        out.records.push_back(rec);
    }
    out.size_before = size_before;
    out.found = Found::Hot;
    return out;
}

// The journal's records written back over the file, the file cut back to
// its size before, synced. False when any step failed.
bool play_back(JournaledFile& f, const ReadJournal& journal) {
    struct Quiet : WriteReport {
        void seek_missed(int64_t, int64_t) override {}
        void write_short(int64_t, int64_t, int64_t) override {}
        void failed(std::string_view) override {}
    } quiet;
    bool ok = true;
    for (const JournalRecord& r : journal.records)
        ok = write_at(f, quiet, page_start(r.page), r.bytes.data(), r.length) && ok;
    ok = ok && file_truncate(f.handle, journal.size_before) && file_sync(f.handle);
    return ok;
}

void read_through(JournaledFile& f, const ReadJournal& journal) {
    drop_pages(f);
    for (const JournalRecord& r : journal.records) {
        f.page_index[r.page] = static_cast<uint32_t>(f.pages.size());
        JournalPage page;
        page.number = r.page;
        page.bytes = r.bytes;
        f.pages.push_back(page);
    }
    f.size = journal.size_before;
    f.end = f.size;
}

// The pages the written ranges cover, in order, each once.
std::vector<int64_t> pages_of(const std::map<int64_t, int64_t>& ranges) {
    std::vector<int64_t> pages;
    for (const auto& [start, stop] : ranges) {
        for (int64_t n = start / kJournalPageBytes; n <= (stop - 1) / kJournalPageBytes; ++n)
            if (pages.empty() || pages.back() < n) pages.push_back(n);
    }
    return pages;
}

// The file's bytes of the pages below its size, read in runs of pages.
bool read_originals(JournaledFile& f, const std::vector<int64_t>& pages, std::vector<JournalPage>& out) {
    out.clear();
    size_t i = 0;
    std::vector<uint8_t> run;
    while (i < pages.size() && page_start(pages[i]) < f.size) {
        size_t j = i + 1;
        while (j < pages.size() && pages[j] == pages[j - 1] + 1 && page_start(pages[j]) < f.size && j - i < 4096) ++j;
        const int64_t from = page_start(pages[i]);
        const int64_t to = std::min(page_start(pages[j - 1] + 1), f.size);
        run.assign(static_cast<size_t>(to - from), 0);
        if (file_read_at(f.handle, from, run.data(), to - from) != to - from) return false;
        for (size_t k = i; k < j; ++k) {
            JournalPage page;
            page.number = pages[k];
            const int64_t at = page_start(pages[k]) - from;
            std::memcpy(page.bytes.data(), run.data() + at, static_cast<size_t>(page_length(pages[k], f.size)));
            out.push_back(page);
        }
        i = j;
    }
    return true;
}

const JournalPage* find_original(const std::vector<JournalPage>& originals, int64_t n) {
    const auto it = std::lower_bound(originals.begin(), originals.end(), n,
                                     [](const JournalPage& p, int64_t v) { return p.number < v; });
    return it != originals.end() && it->number == n ? &*it : nullptr;
}

// Whether the range's bytes differ from the file's.
bool range_changed(const JournaledFile& f, const std::vector<JournalPage>& originals, int64_t start, int64_t stop) {
    if (stop > f.size) return true;
    for (int64_t n = start / kJournalPageBytes; n <= (stop - 1) / kJournalPageBytes; ++n) {
        const JournalPage* now = find_page(f, n);
        const JournalPage* was = find_original(originals, n);
        if (now == nullptr || was == nullptr) return true;
        const int64_t from = std::max(start, page_start(n)) - page_start(n);
        const int64_t to = std::min(stop, page_start(n + 1)) - page_start(n);
        if (std::memcmp(now->bytes.data() + from, was->bytes.data() + from, static_cast<size_t>(to - from)) != 0)
            return true;
    }
    return false;
}

// Ranges at most this many pages apart are written as one.
constexpr int64_t kGapPages = 8;

// Whether every byte from `from` to `to` lies in a page held.
bool gap_held(const JournaledFile& f, int64_t from, int64_t to) {
    if (to - from > kGapPages * kJournalPageBytes) return false;
    for (int64_t n = from / kJournalPageBytes; n <= (to - 1) / kJournalPageBytes && to > from; ++n)
        if (find_page(f, n) == nullptr) return false;
    return true;
}

// The pages between ranges at most kGapPages apart, read into the pages
// held (and the originals) when they are not held yet.
bool fill_gaps(JournaledFile& f, const std::vector<std::pair<int64_t, int64_t>>& ranges,
               std::vector<JournalPage>& originals) {
    std::vector<int64_t> missing;
    for (size_t i = 1; i < ranges.size(); ++i) {
        const int64_t from = ranges[i - 1].second, to = ranges[i].first;
        if (to <= from || to - from > kGapPages * kJournalPageBytes) continue;
        for (int64_t n = from / kJournalPageBytes; n <= (to - 1) / kJournalPageBytes; ++n)
            if (find_page(f, n) == nullptr && (missing.empty() || missing.back() < n)) missing.push_back(n);
    }
    if (missing.empty()) return true;
    std::vector<JournalPage> read;
    if (!read_originals(f, missing, read)) return false;
    for (int64_t n : missing) {
        JournalPage page;
        page.number = n;
        if (const JournalPage* was = find_original(read, n)) page = *was;
        f.page_index[n] = static_cast<uint32_t>(f.pages.size());
        f.pages.push_back(page);
    }
    originals.insert(originals.end(), read.begin(), read.end());
    std::sort(originals.begin(), originals.end(),
              [](const JournalPage& a, const JournalPage& b) { return a.number < b.number; });
    return true;
}

// Bytes of the range from the pages held.
std::vector<uint8_t> range_bytes(const JournaledFile& f, int64_t start, int64_t stop) {
    std::vector<uint8_t> bytes(static_cast<size_t>(stop - start), 0);
    overlay_read(f, start, bytes.data(), stop - start);
    return bytes;
}

struct OpenJournal {
    FileHandle handle;
    std::string name;
};

// Creates, fills and syncs the journal of the pages about to change; the
// count goes last. False (the journal gone again, the failure reported)
// when any step failed: nothing has touched the file yet.
bool write_journal(JournaledFile& f, WriteReport& report, const std::vector<JournalPage>& originals,
                   const std::vector<int64_t>& changing, OpenJournal& journal) {
    journal.name = journal_name(f.path);
    const std::string name = shown_file_name(f.path), jname = shown_file_name(journal.name);
    FileService* files = f.handle.service;
    if (file_open_as(journal.name, OpenKind::CreateNew, journal.handle, files) != 0) {
        report.failed("Unable to create " + jname + "; nothing was written to " + name + ".");
        return false;
    }
    // It holds the file's bytes: no one may read it who may not read the file.
    file_copy_mode(f.handle, journal.handle);
    const uint64_t nonce = fresh_nonce();
    std::vector<uint8_t> header = journal_header(f, nonce, f.size);
    std::vector<uint8_t> records;
    uint32_t count = 0;
    for (int64_t n : changing) {
        const JournalPage* was = find_original(originals, n);
        if (was == nullptr) continue;  // past the old end: the cut restores it
        append_record(records, nonce, n, static_cast<int>(page_length(n, f.size)), was->bytes.data());
        ++count;
    }
    uint8_t count_bytes[4];
    put32(count_bytes, int64_t{count} + 1);
    const int64_t header_size = static_cast<int64_t>(header.size());
    const int64_t records_size = static_cast<int64_t>(records.size());
    const bool written =
        file_write(journal.handle, header.data(), header_size) == header_size &&
        (records_size == 0 || file_write(journal.handle, records.data(), records_size) == records_size) &&
        file_sync(journal.handle) && folder_sync(journal.name, files) &&
        file_seek(journal.handle, kJournalCountOffset) == kJournalCountOffset &&
        file_write(journal.handle, count_bytes, 4) == 4 && file_sync(journal.handle);
    if (written) return true;
    file_close(journal.handle);
    file_remove(journal.name, files);
    report.failed("Unable to write " + jname + "; nothing was written to " + name + ".");
    return false;
}

// Puts the pages back as the file held them and cuts it to its old size.
// The journal goes when that worked; otherwise it stays for the next open.
void roll_back(JournaledFile& f, WriteReport& report, const std::vector<JournalPage>& originals,
               const std::vector<int64_t>& changing, OpenJournal* journal) {
    struct Quiet : WriteReport {
        void seek_missed(int64_t, int64_t) override {}
        void write_short(int64_t, int64_t, int64_t) override {}
        void failed(std::string_view) override {}
    } quiet;
    bool ok = true;
    for (int64_t n : changing)
        if (const JournalPage* was = find_original(originals, n))
            ok = write_at(f, quiet, page_start(n), was->bytes.data(), page_length(n, f.size)) && ok;
    if (ok && file_size(f.handle) > f.size) ok = file_truncate(f.handle, f.size);
    if (journal == nullptr) return;
    ok = ok && file_sync(f.handle);
    file_close(journal->handle);
    if (ok) {
        file_remove(journal->name, f.handle.service);
        folder_sync(journal->name, f.handle.service);
        return;
    }
    report.failed(shown_file_name(f.path) + " could not be put back as it was; the next open restores it from " +
                  shown_file_name(journal->name) + ".");
}

CommitResult commit(JournaledFile& f, WriteReport& report, const std::function<bool()>& may_write) {
    if (f.written.empty()) return CommitResult::Nothing;
    // Whether the file may be written at all comes first: the file may not
    // even be the one this program read.
    if (may_write && !may_write()) return CommitResult::Failed;
    std::vector<JournalPage> originals;
    if (!read_originals(f, pages_of(f.written), originals)) {
        report.failed("Unable to read " + shown_file_name(f.path) + " before writing it; nothing was written to it.");
        return CommitResult::Failed;
    }
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (const auto& [start, stop] : f.written)
        if (range_changed(f, originals, start, stop)) ranges.emplace_back(start, stop);
    if (ranges.empty()) return CommitResult::Nothing;
    // Ranges a few pages apart go as one write, the file's own bytes
    // between them: fewer calls, and fewer places for a crash to land.
    if (!fill_gaps(f, ranges, originals)) {
        report.failed("Unable to read " + shown_file_name(f.path) + " before writing it; nothing was written to it.");
        return CommitResult::Failed;
    }
    std::map<int64_t, int64_t> changed;
    for (const auto& [start, stop] : ranges) {
        if (!changed.empty() && gap_held(f, changed.rbegin()->second, start)) {
            changed.rbegin()->second = stop;
            continue;
        }
        changed.emplace(start, stop);
    }

    const std::vector<int64_t> changing = pages_of(changed);
    const bool journaled = !f.path.empty() && f.handle.memory == nullptr;
    OpenJournal journal;
    if (journaled && !write_journal(f, report, originals, changing, journal)) return CommitResult::Failed;

    bool ok = true, touched = false;  // touched: a write of the file began
    for (const auto& [start, stop] : changed) {
        const std::vector<uint8_t> bytes = range_bytes(f, start, stop);
        if (!position(f, report, f.handle, start)) {
            ok = false;
            break;
        }
        touched = true;
        const int64_t put = file_write(f.handle, bytes.data(), stop - start);
        if (put != stop - start) {
            report.write_short(stop - start, put < 0 ? 0 : put, start);
            ok = false;
            break;
        }
    }
    if (ok && journaled && !file_sync(f.handle)) {
        report.failed(shown_file_name(f.path) + " could not be flushed to the disk; it is put back as it was.");
        ok = false;
    }
    if (ok && journaled && !file_remove(journal.name, f.handle.service)) {
        // A journal that cannot go must not play back what is now done:
        // with no count it is only deleted at the next open.
        const uint8_t none[4] = {0, 0, 0, 0};
        ok = file_seek(journal.handle, kJournalCountOffset) == kJournalCountOffset &&
             file_write(journal.handle, none, 4) == 4 && file_sync(journal.handle);
        if (!ok) report.failed("Unable to remove " + shown_file_name(journal.name) + "; " +
                               shown_file_name(f.path) + " is put back as it was.");
    }
    if (!ok) {
        if (touched) {
            roll_back(f, report, originals, changing, journaled ? &journal : nullptr);
        } else if (journaled) {
            file_close(journal.handle);
            file_remove(journal.name, f.handle.service);
        }
        return CommitResult::Failed;
    }
    if (journaled) {
        folder_sync(journal.name, f.handle.service);
        file_close(journal.handle);
    }
    f.size = std::max(f.size, changed.rbegin()->second);
    return CommitResult::Written;
}

}  // namespace

std::string journal_name(std::string_view path) { return std::string(path) + "-journal"; }

std::string shown_file_name(std::string_view path) {
    const size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void journal_attach(JournaledFile& file, FileHandle handle, std::string path) {
    file.handle = handle;
    file.path = std::move(path);
    file.depth = 0;
    file.locked = false;
    drop_pages(file);
    const int64_t size = handle.is_open() ? file_size(file.handle) : -1;
    file.size = size < 0 ? 0 : size;
    file.end = file.size;
}

bool journal_close(JournaledFile& file) {
    drop_pages(file);
    file.depth = 0;
    file.locked = false;
    if (!file.handle.is_open()) return true;
    const bool closed = file_close(file.handle);
    file.handle = FileHandle{};
    return closed;
}

OpenCheck check_at_open(JournaledFile& file, bool writable, UserIo& io, std::string& held_by) {
    held_by.clear();
    const bool journaled = !file.path.empty() && file.handle.memory == nullptr && file.handle.is_open();
    if (!journaled) return writable ? OpenCheck::Writable : OpenCheck::ReadOnly;
    const std::string name = shown_file_name(file.path);
    bool read_only = !writable;
    if (writable) {
        switch (file_lock(file.handle)) {
            case LockState::Taken: file.locked = true; break;
            case LockState::Unsupported: break;  // no lock to be had here: as before there were locks
            case LockState::Held: {
                const std::string holder = lock_holder(file.handle);
                YesNoQuestion question;
                question.text = in_use_text(name, holder) + " Open it read-only?";
                question.yes_default = true;
                if (io.yes_no(question) != Answer::Yes) {
                    held_by = holder;
                    return OpenCheck::Stop;
                }
                read_only = true;
                break;
            }
        }
    }

    const std::string jpath = journal_name(file.path);
    const std::string jname = shown_file_name(jpath);
    const ReadJournal journal = read_journal(file, jpath);
    switch (journal.found) {
        case Found::None: break;
        case Found::Torn:
            // Torn before the file was touched: the file is as it was.
            if (!read_only && file_remove(jpath, file.handle.service)) folder_sync(jpath, file.handle.service);
            break;
        case Found::Foreign:
            io.warning(jname + " is not a journal of " + name + "; it is left alone and " + name +
                       " is opened read-only. Remove " + jname + " to write to " + name + " again.");
            read_only = true;
            break;
        case Found::Hot:
            if (read_only) {
                // Whoever holds the file is in the middle of a command, or a
                // crash left it so: either way the file reads as before it.
                if (!file_lock_held(file.handle))
                    io.warning(name + " is read as it was before the command a crash interrupted; it is restored " +
                               "the next time it is opened for writing.");
                read_through(file, journal);
                break;
            }
            if (play_back(file, journal) && file_remove(jpath, file.handle.service)) {
                folder_sync(jpath, file.handle.service);
                file.size = journal.size_before;
                file.end = file.size;
                io.warning(restored_text(name));
                break;
            }
            io.error(name + " could not be restored from " + jname + "; it is opened read-only.");
            read_through(file, journal);
            read_only = true;
            break;
    }
    return read_only ? OpenCheck::ReadOnly : OpenCheck::Writable;
}

void begin_transaction(JournaledFile& file) {
    if (file.depth++ == 0) file.end = file.size;
}

void overlay_read(const JournaledFile& file, int64_t offset, void* buffer, int64_t length) {
    if (file.pages.empty() || length <= 0 || offset < 0) return;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int64_t n = offset / kJournalPageBytes; n <= (offset + length - 1) / kJournalPageBytes; ++n) {
        const JournalPage* page = find_page(file, n);
        if (page == nullptr) continue;
        const int64_t from = std::max(offset, page_start(n));
        const int64_t to = std::min(offset + length, page_start(n + 1));
        std::memcpy(out + (from - offset), page->bytes.data() + (from - page_start(n)), static_cast<size_t>(to - from));
    }
}

bool overlay_covers(const JournaledFile& file, int64_t offset, int64_t length) {
    if (file.pages.empty() || length <= 0) return false;
    for (int64_t n = offset / kJournalPageBytes; n <= (offset + length - 1) / kJournalPageBytes; ++n)
        if (find_page(file, n) == nullptr) return false;
    return true;
}

bool overlay_write(JournaledFile& file, int64_t offset, const void* buffer, int64_t length) {
    if (offset < 0 || length <= 0) return length == 0;
    const int64_t first = offset / kJournalPageBytes, last = (offset + length - 1) / kJournalPageBytes;
    // Pages written in part start from the file's bytes, all read before
    // any page takes the write.
    std::vector<JournalPage> fresh;
    for (int64_t n = first; n <= last; ++n) {
        if (find_page(file, n) != nullptr) continue;
        JournalPage page;
        page.number = n;
        const bool whole = offset <= page_start(n) && offset + length >= page_start(n + 1);
        const int64_t held = page_length(n, file.size);
        if (!whole && held > 0 && file_read_at(file.handle, page_start(n), page.bytes.data(), held) != held) return false;
        fresh.push_back(page);
    }
    for (const JournalPage& page : fresh) {
        file.page_index[page.number] = static_cast<uint32_t>(file.pages.size());
        file.pages.push_back(page);
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (int64_t n = first; n <= last; ++n) {
        JournalPage* page = find_page(file, n);
        const int64_t from = std::max(offset, page_start(n));
        const int64_t to = std::min(offset + length, page_start(n + 1));
        std::memcpy(page->bytes.data() + (from - page_start(n)), in + (from - offset), static_cast<size_t>(to - from));
    }
    int64_t start = offset, stop = offset + length;
    auto it = file.written.upper_bound(start);
    if (it != file.written.begin()) {
        auto before = std::prev(it);
        if (before->second >= start) {
            start = before->first;
            stop = std::max(stop, before->second);
            file.written.erase(before);
        }
    }
    while (it != file.written.end() && it->first <= stop) {
        stop = std::max(stop, it->second);
        it = file.written.erase(it);
    }
    file.written.emplace(start, stop);
    file.end = std::max(file.end, stop);
    return true;
}

CommitResult end_transaction(JournaledFile& file, WriteReport& report, const std::function<bool()>& may_write) {
    if (file.depth == 0) return CommitResult::Nothing;
    if (--file.depth > 0) return CommitResult::Nested;
    const CommitResult result = commit(file, report, may_write);
    drop_pages(file);
    file.end = file.size;
    return result;
}

void abandon_transaction(JournaledFile& file) {
    if (file.depth == 0) return;
    file.depth = 0;
    drop_pages(file);
    file.end = file.size;
}

}  // namespace orvek
