#include "records/free_list.h"

#include <algorithm>
#include <string>


namespace orvek {

namespace {

constexpr int16_t kMaxRecordCount = 0x7FFF;

// Only allocated records can be free: the fixed records 0 to 5 never are,
// nor records the file has not handed out yet.
bool allocatable(const RecordFile& file, int record) {
    return record >= kFirstAllocatedRecord && record < file.header.record_count;
}

bool count_valid(const FreeListRecord& block) {
    return block.count >= 0 && block.count <= kFreeEntriesPerRecord;
}

void drop_list(RecordFile& file, bool mark_changed = true) {
    file.header.free_list_head = kNoRecord;
    if (mark_changed) file.header_changed = true;
    reset_free_list_image(file);
}

}  // namespace

void reset_free_list_image(RecordFile& file) { file.free_head = FreeListRecord{}; }

bool load_free_list_head(RecordFile& file, UserIo& io) {
    file.free_list_changed = false;
    if (file.header.free_list_head == kNoRecord) {
        reset_free_list_image(file);
        return true;
    }
    RecordBytes bytes;
    if (allocatable(file, file.header.free_list_head) &&
        read_record(file, io, file.header.free_list_head, bytes)) {
        file.free_head = decode_free_list(bytes);
        if (count_valid(file.free_head)) return true;
    }
    // In memory only: the file keeps its bytes until something is saved.
    drop_list(file, false);
    return false;
}

bool write_free_list_head(RecordFile& file, UserIo& io) {
    if (!file.free_list_changed || file.header.free_list_head == kNoRecord) return true;
    if (!write_record(file, io, file.header.free_list_head, encode_free_list(file.free_head))) return false;
    file.free_list_changed = false;
    return true;
}

namespace {

// Puts an allocatable record that is not on the list yet on it.
void push_free(RecordFile& file, UserIo& io, int16_t r) {
    FreeListRecord& head = file.free_head;
    const int16_t old_head = file.header.free_list_head;
    if (!count_valid(head) || head.count == kFreeEntriesPerRecord || old_head == kNoRecord) {
        // r becomes the new head block; the old one remembers it so that it
        // can be handed out when the old block is reached again.
        head.reclaimed = r;
        if (old_head != kNoRecord) write_record(file, io, old_head, encode_free_list(head));
        head = FreeListRecord{};
        head.next = old_head;
        file.header.free_list_head = r;
    } else {
        head.entries[head.count++] = r;
    }
    file.header_changed = true;
    file.free_list_changed = true;
}

}  // namespace

void free_record(RecordFile& file, UserIo& io, int record) {
    if (!allocatable(file, record)) return;
    const FreeListRecord& head = file.free_head;
    const int16_t r = static_cast<int16_t>(record);
    const auto held = head.entries.begin() + std::clamp<int>(head.count, 0, kFreeEntriesPerRecord);
    if (r == file.header.free_list_head || std::find(head.entries.begin(), held, r) != held) {
        io.error("Trying to add already-free record to list: " + std::to_string(record));
        return;
    }
    push_free(file, io, r);
}

void refill_free_list(RecordFile& file, UserIo& io, std::span<const int> records) {
    file.header.free_list_head = kNoRecord;
    reset_free_list_image(file);
    file.header_changed = true;
    file.free_list_changed = false;
    int last = kNoRecord;
    for (int record : records) {
        if (!allocatable(file, record)) continue;
        // Above every record freed so far, so not on the list: no need to
        // look for it in the head block.
        if (record > last) {
            push_free(file, io, static_cast<int16_t>(record));
            last = record;
        } else {
            free_record(file, io, record);
        }
    }
}

bool take_record(RecordFile& file, UserIo& io, int n, int16_t& record) {
    record = kNoRecord;
    if (file.header.free_list_head == kNoRecord || n != 1) return false;
    FreeListRecord& head = file.free_head;
    const int16_t head_record = file.header.free_list_head;

    if (head.count > 0) {
        int16_t r = head.entries[head.count - 1];
        head.entries[--head.count] = 0;
        write_record(file, io, head_record, encode_free_list(head));
        file.free_list_changed = true;
        // A damaged entry is dropped; the caller then appends instead.
        if (!allocatable(file, r) || r == head_record) return false;
        record = r;
        return true;
    }

    bool ok = true;
    if (head.next == kNoRecord) {
        record = head_record;
        file.header.free_list_head = kNoRecord;
        reset_free_list_image(file);
        file.free_list_changed = true;
    } else {
        const int16_t next = head.next;
        file.header.free_list_head = next;
        RecordBytes bytes;
        if (!allocatable(file, next) || !read_record(file, io, next, bytes)) {
            // The chain beyond is lost (validation rebuilds it); what the
            // image held must not be written over the unreadable block.
            reset_free_list_image(file);
            if (!allocatable(file, next)) drop_list(file);
            ok = false;
        } else {
            head = decode_free_list(bytes);
            if (!count_valid(head)) {
                reset_free_list_image(file);
                ok = false;
            } else {
                int16_t r = head.reclaimed;
                head.reclaimed = kNoRecord;
                write_record(file, io, next, encode_free_list(head));
                file.free_list_changed = true;
                if (allocatable(file, r) && r != next)
                    record = r;
                else
                    ok = false;
            }
        }
    }
    file.header_changed = true;
    write_header(file, io);
    return ok;
}

int16_t allocate(RecordFile& file, UserIo& io, int n) {
    if (n < 1) return kNoRecord;
    int16_t record;
    if (take_record(file, io, n, record)) return record;
    if (file.header.record_count < 0 || int{file.header.record_count} + n > kMaxRecordCount) return kNoRecord;
    record = file.header.record_count;
    file.header.record_count = static_cast<int16_t>(record + n);
    file.header_changed = true;
    write_header(file, io);
    return record;
}

}  // namespace orvek
