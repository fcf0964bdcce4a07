/*
 * Plays a key script against a screen held in memory. script_ and the index next_ form one queue:
 * read_key, read_mouse, wait_input and sleep_ms each take only their own kinds of item from its
 * front, so an item of another kind holds up everything behind it until its taker is called.
 * wait_input alone decides that the script has run out. Dumps render the grid at each snap and
 * once at shutdown.
 */
#include "ui/device/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ui/device/cp437.h"

namespace orvek {
namespace {

// A program that keeps waiting on an exhausted script without a test hook
// to end it would spin for ever; stop it loudly instead.
constexpr int kMaxIdleExhaustedWaits = 100000;

}  // namespace

HeadlessDevice::HeadlessDevice(std::vector<ScriptItem> script, HeadlessOptions options)
    : script_(std::move(script)), options_(std::move(options)) {
    // The arrays have no initialisers, so a dump made before the first write depends on these two
    // fills.
    std::memset(chars_, ' ', sizeof chars_);
    std::memset(attrs_, 7, sizeof attrs_);
}

// Writes the final dump if nobody has called shutdown yet; after an earlier call this does
// nothing.
HeadlessDevice::~HeadlessDevice() { shutdown(); }

void HeadlessDevice::write_cells(int row, int col, const uint8_t* chars, const uint8_t* attrs, int count) {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols || count <= 0) return;
    // A run is cut at the right edge and does not wrap: 10 cells from column 78 become 80 - 78 + 1
    // = 3.
    if (count > kScreenCols - col + 1) count = kScreenCols - col + 1;
    // A null chars or attrs leaves that half of the cells as it was.
    if (chars) std::memcpy(&chars_[row - 1][col - 1], chars, static_cast<size_t>(count));
    if (attrs) std::memcpy(&attrs_[row - 1][col - 1], attrs, static_cast<size_t>(count));
}

void HeadlessDevice::set_cursor(int row, int col) {
    cursor_row_ = row;
    cursor_col_ = col;
}

void HeadlessDevice::set_cursor_shape(int start_line, int end_line) {
    cursor_start_ = start_line;
    cursor_end_ = end_line;
}

// A key counts only at the front of the queue; with a click before it, this stays false until
// read_mouse has taken the click.
bool HeadlessDevice::key_ready() {
    const ScriptItem* item = next_item();
    return item && item->kind == ScriptItem::kKey;
}

bool HeadlessDevice::read_key(RawKey& key) {
    if (!key_ready()) return false;
    key = script_[next_++].key;
    idle_exhausted_waits_ = 0;
    return true;
}

void HeadlessDevice::take_snaps() {
    while (next_ < script_.size() && script_[next_].kind == ScriptItem::kSnap) {
        ++next_;
        write_dump();
    }
}

// Snaps go first, so they show the screen as it was before the program reacts to what follows. Any
// item left, of whatever kind, then counts as input.
bool HeadlessDevice::wait_input(int timeout_ms) {
    take_snaps();
    if (take_release()) {
        take_snaps();
        return true;
    }
    // A click that ends the script still has its button-up to report, so the script is not
    // exhausted until read_mouse has delivered that.
    if (release_pending_ || next_ < script_.size()) return true;
    ++exhausted_waits_;
    if (options_.exit_when_exhausted) {
        shutdown();
        std::exit(3);
    }
    if (options_.on_exhausted) {
        options_.on_exhausted(*this);
        take_snaps();
        // The callback may have added items, so the queue is looked at again; if it added nothing
        // but snaps, they are already taken and the wait still counts as idle.
        if (next_ < script_.size()) {
            idle_exhausted_waits_ = 0;
            return true;
        }
    }
    // Taking a key or mouse item resets the count, so only 100001 fruitless waits without one in
    // between end in the abort.
    if (++idle_exhausted_waits_ > kMaxIdleExhaustedWaits) {
        std::fprintf(stderr, "headless device: the key script ran out and the program keeps waiting for input\n");
        std::abort();
    }
    return false;
}

void HeadlessDevice::move_pointer(const ScriptItem& item) {
    // A row of 0 means the item carries no cell, and the pointer stays where it is.
    if (item.row > 0) {
        mouse_row_ = item.row;
        mouse_col_ = item.col;
    }
}

bool HeadlessDevice::take_release() {
    const ScriptItem* item = next_item();
    if (!item || item->kind != ScriptItem::kRelease) return false;
    ++next_;
    move_pointer(*item);
    mouse_buttons_ &= ~item->buttons;
    idle_exhausted_waits_ = 0;
    return true;
}

// A click spans two readings. One at row 3, column 10 with cell_height 8 first gives buttons 1, x
// 72, y 16, pressed 1; the next reading gives buttons 0 at the same place. The pending release is
// served before any new item, so two clicks in a row stay separate.
MouseReading HeadlessDevice::read_mouse(int cell_height) {
    int pressed = 0, wheel = 0;
    if (release_pending_) {
        mouse_buttons_ = 0;
        release_pending_ = false;
    } else if (const ScriptItem* item = next_item();
               item && (item->kind == ScriptItem::kClick || item->kind == ScriptItem::kPress)) {
        ++next_;
        move_pointer(*item);
        // Buttons already down are masked out: with the left one held (1), a right press (2) gives
        // pressed 2 and buttons 3.
        pressed = item->buttons & ~mouse_buttons_;
        mouse_buttons_ |= item->buttons;
        release_pending_ = item->kind == ScriptItem::kClick;
        idle_exhausted_waits_ = 0;
    } else if (item && item->kind == ScriptItem::kWheel) {
        ++next_;
        move_pointer(*item);
        wheel = item->wheel;
        idle_exhausted_waits_ = 0;
    }
    if (cell_height <= 0) cell_height = 8;
    return MouseReading{mouse_buttons_, (mouse_col_ - 1) * 8, (mouse_row_ - 1) * cell_height, pressed, wheel};
}

void HeadlessDevice::shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    write_dump();
}

std::string HeadlessDevice::row_text(int row) const {
    if (row < 1 || row > kScreenRows) return std::string(kScreenCols, ' ');
    return cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(chars_[row - 1]), kScreenCols));
}

uint8_t HeadlessDevice::char_at(int row, int col) const {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return ' ';
    return chars_[row - 1][col - 1];
}

uint8_t HeadlessDevice::attr_at(int row, int col) const {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return 7;
    return attrs_[row - 1][col - 1];
}

std::string HeadlessDevice::dump_text() const {
    std::string out;
    for (int row = 1; row <= kScreenRows; ++row) {
        out += row_text(row);
        out += '\n';
    }
    out += "-- beeps: " + std::to_string(beeps_) + "\n";
    return out;
}

void HeadlessDevice::write_dump() {
    if (!options_.keep_dumps && options_.dump_path.empty()) return;
    std::string text = dump_text();
    if (!options_.dump_path.empty()) {
        std::FILE* f = std::fopen(options_.dump_path.c_str(), "ab");
        if (!f) {
            std::fprintf(stderr, "Cannot write the screen dump to %s\n", options_.dump_path.c_str());
        } else {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    // The text is moved away here, so this has to follow the file write.
    if (options_.keep_dumps) dumps_.push_back(std::move(text));
}

bool HeadlessDevice::add_script(std::string_view text, std::string& error) {
    std::vector<ScriptItem> items;
    // Parsing into a separate list means that a script with an error adds nothing.
    if (!parse_key_script(text, items, error)) return false;
    // Growing the vector may move its items; next_ survives as an index, but a pointer obtained
    // from next_item does not.
    script_.insert(script_.end(), items.begin(), items.end());
    return true;
}

std::unique_ptr<HeadlessDevice> make_headless(std::string_view script, std::string* error, HeadlessOptions options) {
    std::vector<ScriptItem> items;
    std::string message;
    if (!parse_key_script(script, items, message)) {
        if (error) *error = message;
        return nullptr;
    }
    return std::make_unique<HeadlessDevice>(std::move(items), std::move(options));
}

std::unique_ptr<HeadlessDevice> open_headless(const std::string& path, HeadlessOptions options, std::string& error) {
    // Read with the C library: a file stream and its locale cost more than
    // the rest of opening the device.
    std::error_code ec;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    // On some systems fopen succeeds on a directory, hence the second test; passing ec keeps it
    // from throwing.
    if (in == nullptr || std::filesystem::is_directory(path, ec)) {
        if (in != nullptr) std::fclose(in);
        error = "Cannot read the key script " + path + ".";
        return nullptr;
    }
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        error = "Cannot read the key script " + path + ".";
        return nullptr;
    }
    std::vector<ScriptItem> items;
    std::string message;
    if (!parse_key_script(text, items, message)) {
        error = "Key script " + path + ", " + message;
        return nullptr;
    }
    return std::make_unique<HeadlessDevice>(std::move(items), std::move(options));
}

}  // namespace orvek
