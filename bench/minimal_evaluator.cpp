// The floor the program's whole-process times are measured against: a
// reader-evaluator that does only what a batch export of one value needs.
// It maps the tax file, walks the cell index, compiles each equation once
// into postfix steps, evaluates each cell once in dependency order (each
// cell after the cells it reads) and prints one cell's value as the export
// prints it. It knows numbers, cell references (also form-qualified),
// + - * / with * and / binding more strongly, a leading minus and
// parentheses: what the benchmark workloads use. Values follow the
// program's rules: double arithmetic, Dollar amounts kept as single floats
// (rounded to whole dollars on forms with round-off), Numbers as 16-bit
// integers, a divisor below 0.000001 giving 0. Anything else in an equation
// leaves the cell, and the cells that read it, uncalculated.
// Usage: orvek_minimal_evaluator TAXFILE FORM CELL
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace {

using namespace orvek;

// Cell record fields read in place (the layout decode_cell reads).
constexpr int kCellNameAt = 2, kCellTypeAt = 12, kCellContentAt = 16, kCellFormIdAt = 88;

// Low byte first, then read as signed: 2C 01 gives 300, FF FF gives -1. Going byte by byte works
// at any alignment.
int16_t word_at(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

// The text ends at the first zero byte, or at max_len if there is none. The view points into the
// mapped file, so it is good only while the mapping stands.
std::string_view text_at(const uint8_t* p, int max_len) {
    const void* end = std::memchr(p, 0, static_cast<size_t>(max_len));
    const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : static_cast<size_t>(max_len);
    return {reinterpret_cast<const char*>(p), n};
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Character classes of the scanner: 1 ends an operand, 2 may be in a number.
struct Classes {
    // Zero for everything not set below: letters, blanks and other characters that can only belong
    // to a name.
    uint8_t of[256] = {};
    Classes() {
        for (const char c : std::string_view("+-*/()")) of[static_cast<uint8_t>(c)] = 1;
        for (const char c : std::string_view("$.0123456789")) of[static_cast<uint8_t>(c)] = 2;
    }
};
const Classes kClasses;
uint8_t class_of(char c) { return kClasses.of[static_cast<uint8_t>(c)]; }

// A cell name (at most 8 characters, case and trailing blanks ignored) and
// its form, packed into one key; 0 for a name that can never be found.
uint64_t name_key(int form_id, std::string_view name, uint64_t& packed) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Set before the early return because callers recognise a bad name by packed == 0, not by the
    // hash.
    packed = 0;
    if (name.empty() || name.size() > static_cast<size_t>(kCellNameMax)) return 0;
    // One byte per character, the first lowest: both "l1" and "L1" pack to 0x314C. The length
    // check above keeps the shift within 64 bits.
    for (size_t i = 0; i < name.size(); ++i) packed |= static_cast<uint64_t>(static_cast<uint8_t>(upper(name[i]))) << (8 * i);
    // The splitmix64 finaliser: names differ in their high bytes, slots are
    // taken from the low bits.
    uint64_t h = packed ^ (static_cast<uint64_t>(static_cast<uint16_t>(form_id)) << 48) ^ 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// Open addressing over a power-of-two table; a name's first cell wins.
struct NameTable {
    // A negative cell marks a free slot.
    struct Slot {
        uint64_t packed = 0;
        int32_t cell = -1;
        int16_t form_id = 0;
    };
    std::vector<Slot> slots;
    uint64_t mask = 0;

    // At least twice as many slots as cells: 28,000 cells get 65,536. The table is never more than
    // half full, so every probe in add and find meets a free slot and ends.
    explicit NameTable(size_t cells) {
        size_t size = 16;
        while (size < 2 * cells) size *= 2;
        slots.resize(size);
        mask = size - 1;
    }
    void add(int form_id, std::string_view name, int cell) {
        uint64_t packed;
        const uint64_t h = name_key(form_id, name, packed);
        if (packed == 0) return;
        for (uint64_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.cell < 0) {
                s = {packed, cell, static_cast<int16_t>(form_id)};
                return;
            }
            // The hash mixes the form id into the same bits as the 7th and 8th characters, so a
            // match needs both fields compared. Cells are added in number order, so the lowest
            // number keeps a duplicated name.
            if (s.packed == packed && s.form_id == form_id) return;
        }
    }
    int find(int form_id, std::string_view name) const {
        uint64_t packed;
        const uint64_t h = name_key(form_id, name, packed);
        if (packed == 0) return -1;
        for (uint64_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            // Nothing is ever removed, so a free slot proves the name is absent.
            if (s.cell < 0) return -1;
            if (s.packed == packed && s.form_id == form_id) return s.cell;
        }
    }
};

struct Form {
    std::string_view name;
    int16_t id = 0;
    bool round_off = true;
};

// A cell's equation is the half-open range first_step to end_step in the shared step vector. An
// empty range means a cell of a non-numeric type or one that failed to compile.
struct Cell {
    std::string_view name, content;
    int16_t form_id = 0;
    uint8_t type = 1;
    bool round_off = false;
    uint32_t first_step = 0, end_step = 0;
};

// Number pushes its constant and Reference the value of the cell with that zero-based index;
// Negate changes the top value, and the others replace the top two with one result.
enum class Kind : uint8_t { Number, Reference, Negate, Add, Subtract, Multiply, Divide };
struct Step {
    Kind kind;
    int32_t cell;
    double number;
};

// A recursive descent parser: expression calls term, term calls operand, and operand calls
// expression for parentheses. Each consumes text from the front of s and appends its steps after
// those of its operands, which yields postfix order. After a failure the steps already appended
// stay behind, and the caller must cut them off.
struct Compiler {
    const std::vector<Form>& forms;
    const NameTable& names;
    std::vector<Step>& steps;
    int form_id = 0;
    std::string_view s;
    bool failed = false;

    void blanks() {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    }
    int form_by_name(std::string_view name) const {
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        for (const Form& f : forms) {
            if (f.name.size() != name.size()) continue;
            bool same = true;
            for (size_t i = 0; same && i < name.size(); ++i) same = upper(f.name[i]) == upper(name[i]);
            if (same) return f.id;
        }
        return -1;
    }
    // first is true only at the start of an expression, the one place a minus sign is allowed. In
    // "A*-B" the second operand finds no text before the minus and fails.
    void operand(bool first) {
        blanks();
        bool negate = false;
        if (first && !s.empty() && s.front() == '-') {
            negate = true;
            s.remove_prefix(1);
            blanks();
        }
        if (!s.empty() && s.front() == '(') {
            s.remove_prefix(1);
            expression();
            blanks();
            if (s.empty() || s.front() != ')') failed = true;
            else s.remove_prefix(1);
        } else {
            // Takes everything up to the next operator or parenthesis, blanks included, since
            // names may contain blanks.
            size_t n = 0;
            bool number = true;
            while (n < s.size() && class_of(s[n]) != 1) number = number && (class_of(s[n]) == 2 || s[n] == ' '), ++n;
            const std::string_view text = trim(s.substr(0, n));
            s.remove_prefix(n);
            if (text.empty()) {
                failed = true;
                return;
            }
            // Digits with a blank between them, such as "10 20", are looked up as a name instead.
            if (number && text.find(' ') == std::string_view::npos) {
                char digits[72];
                size_t k = 0;
                for (char c : text)
                    if (c != '$' && k < sizeof digits) digits[k++] = c;
                double v = 0;
                std::from_chars(digits, digits + k, v);  // no digits: 0
                steps.push_back({Kind::Number, 0, v});
            } else {
                // "Form1.L2C2" looks for L2C2 on Form1; without a point the name is sought on the
                // form of the cell being compiled.
                const size_t point = text.find('.');
                int id = form_id;
                std::string_view cell = text;
                if (point != std::string_view::npos) {
                    id = form_by_name(text.substr(0, point));
                    cell = text.substr(point + 1);
                }
                // Every cell is in the table before the first compile, so references to
                // higher-numbered cells resolve too.
                const int c = id < 0 ? -1 : names.find(id, cell);
                if (c < 0) {
                    failed = true;
                    return;
                }
                steps.push_back({Kind::Reference, c, 0});
            }
        }
        // Emitted straight after its operand, so in "-A*B" the minus applies to A before the
        // multiplication.
        if (negate) steps.push_back({Kind::Negate, 0, 0});
    }
    bool take(const char* ops, char& op) {
        blanks();
        // strchr would also match a zero character, but content views stop before the first zero
        // byte, so none gets here.
        if (s.empty() || std::strchr(ops, s.front()) == nullptr) return false;
        op = s.front();
        s.remove_prefix(1);
        return true;
    }
    void term(bool first) {
        operand(first);
        char op;
        // Emitting each operator right after its right operand groups from the left: "A/B*C"
        // becomes A B Divide C Multiply.
        while (!failed && take("*/", op)) {
            operand(false);
            steps.push_back({op == '*' ? Kind::Multiply : Kind::Divide, 0, 0});
        }
    }
    // "A+B*2" becomes A B 2 Multiply Add: term has taken the whole product before Add is emitted.
    // The optional equals sign is also accepted after an opening parenthesis.
    void expression() {
        blanks();
        if (!s.empty() && s.front() == '=') s.remove_prefix(1);
        term(true);
        char op;
        while (!failed && take("+-", op)) {
            term(false);
            steps.push_back({op == '+' ? Kind::Add : Kind::Subtract, 0, 0});
        }
    }
    bool compile(std::string_view content, int form) {
        s = content;
        form_id = form;
        failed = false;
        blanks();
        // Blank content or a lone equals sign counts as the constant 0, not as a failure.
        if (s.empty() || (s.front() == '=' && trim(s.substr(1)).empty())) {
            steps.push_back({Kind::Number, 0, 0});
            return true;
        }
        expression();
        blanks();
        // Leftover text is a failure too: in "(A)B" the expression ends at the parenthesis and B
        // remains.
        return !failed && s.empty();
    }
};

struct Mapped {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int records = 0;
    // Returns null for a number outside the file, so a bad link can be reported before it is read.
    const uint8_t* record(int r) const {
        return r >= 0 && r < records ? data + static_cast<size_t>(r) * kRecordSize : nullptr;
    }
};

// Returns 2, the exit status for usage and file errors; 1 is kept for a cell that stays
// uncalculated.
int fail(const char* what) {
    std::fprintf(stderr, "orvek_minimal_evaluator: %s\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TAXFILE FORM CELL\n", argv[0]);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat st;
    // Four records reach as far as record 3, where the cell index starts.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 4 * kRecordSize) return fail("cannot read the tax file");
    Mapped file;
    file.size = static_cast<size_t>(st.st_size);
    // Record numbers are signed 16-bit words in the file, so nothing past 32767 can be referred
    // to.
    file.records = static_cast<int>(std::min<off_t>(st.st_size / kRecordSize, 32768));
    // Populated in one go: cheaper than a fault for every few pages.
    void* map = ::mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) return fail("cannot map the tax file");
    // Never unmapped: the names and contents kept below are views into it until the program ends.
    file.data = static_cast<const uint8_t*>(map);

    RecordBytes bytes;
    std::memcpy(bytes.data(), file.record(kHeaderRecordNumber), kRecordSize);
    const HeaderRecord header = decode_header(bytes);
    std::memcpy(bytes.data(), file.record(kFormDirectoryRecordNumber), kRecordSize);
    const FormDirectoryRecord directory = decode_form_directory(bytes);
    // The form count is bounded before it indexes the directory's arrays, and a negative cell
    // count would turn into a huge vector size.
    if (header.form_count < 0 || header.form_count > kMaxForms || header.cell_count < 0)
        return fail("bad counts in the header");

    std::vector<Form> forms;
    for (int i = 0; i < header.form_count; ++i) {
        const uint8_t* r = file.record(directory.form_records[i]);
        if (r == nullptr || directory.form_records[i] < kFirstAllocatedRecord) return fail("bad form record number");
        forms.push_back({text_at(r, kFormNameMax), directory.form_ids[i], word_at(r + kFormStyleOffset) != 0});
    }

    // The cell index: 49 record numbers a record, chained from record 3.
    std::vector<Cell> cells(static_cast<size_t>(header.cell_count));
    // Marks the numbers in use. Without it a free number would look like an empty cell of type 1
    // and be compiled as 0.
    std::vector<uint8_t> live(cells.size(), 0);
    NameTable names(cells.size());
    int index = kFirstCellIndexRecordNumber, visited = 0;
    const Form* form = nullptr;  // cells of one form mostly come together
    for (int n = 0; n < header.cell_count; ++n) {
        const int entry = n % kCellsPerIndexRecord;
        if (n > 0 && entry == 0) {
            // The link follows the 49 two-byte entries, at byte 98. The current index record was
            // checked when its first entry was read, so it cannot be null here.
            index = word_at(file.record(index) + 98);
            // A chain that takes more steps than the file has records must have come back to one
            // of them.
            if (++visited > file.records) return fail("the cell index loops");
        }
        const uint8_t* ix = file.record(index);
        if (ix == nullptr) return fail("bad cell index record number");
        const int r = word_at(ix + 2 * entry);
        if (r <= 0) continue;  // a free cell number
        const uint8_t* c = file.record(r);
        if (c == nullptr || r < kFirstAllocatedRecord) return fail("bad cell record number");
        Cell& cell = cells[static_cast<size_t>(n)];
        cell.name = text_at(c + kCellNameAt, kCellNameMax);
        cell.type = c[kCellTypeAt];
        cell.content = text_at(c + kCellContentAt, kContentMax);
        cell.form_id = word_at(c + kCellFormIdAt);
        // The forms are searched only when the form id changes. The pointer stays valid because
        // the vector no longer grows.
        if (form == nullptr || form->id != cell.form_id) {
            form = nullptr;
            for (const Form& f : forms)
                if (f.id == cell.form_id) form = &f;
        }
        cell.round_off = form != nullptr && form->round_off;
        live[static_cast<size_t>(n)] = 1;
        names.add(cell.form_id, cell.name, n);
    }

    // Compile every numeric cell once; count what each one waits for.
    std::vector<Step> steps;
    steps.reserve(cells.size() * 4);
    std::vector<int32_t> waits(cells.size(), 0), dependents_start(cells.size() + 1, 0);
    std::vector<uint8_t> compiled(cells.size(), 0);
    Compiler compiler{forms, names, steps, 0, {}, false};
    for (size_t n = 0; n < cells.size(); ++n) {
        if (!live[n]) continue;
        Cell& cell = cells[n];
        cell.first_step = static_cast<uint32_t>(steps.size());
        // The other types get an empty step range but still count as compiled, so they are
        // evaluated by type and release the cells that read them.
        const bool numeric = cell.type == 1 || cell.type == 2 || cell.type == 4;
        if (numeric && !compiler.compile(cell.content, cell.form_id)) {
            // Drops the half-compiled equation. With an empty range the cell also adds no entries
            // to the dependents lists built below.
            steps.resize(cell.first_step);
            cell.end_step = cell.first_step;
            continue;  // stays uncalculated, and so do the cells that read it
        }
        cell.end_step = static_cast<uint32_t>(steps.size());
        compiled[n] = 1;
        for (uint32_t k = cell.first_step; k < cell.end_step; ++k)
            if (steps[k].kind == Kind::Reference) {
                // Counted per occurrence: for "A+A" the cell waits twice and is listed twice under
                // A, so the count still comes down to 0.
                ++waits[n];
                ++dependents_start[static_cast<size_t>(steps[k].cell) + 1];
            }
    }
    // Turns the counts, stored one place up, into start positions: with two readers of cell 0 and
    // one of cell 1, 0 2 1 0 becomes 0 2 3 3. Cell n's dependents then run from entry n to entry n
    // + 1.
    for (size_t n = 0; n < cells.size(); ++n) dependents_start[n + 1] += dependents_start[n];
    std::vector<int32_t> dependents(static_cast<size_t>(dependents_start.back()));
    {
        // A copy of the starts serves as write positions, leaving the originals intact for the
        // evaluation.
        std::vector<int32_t> fill(dependents_start.begin(), dependents_start.end() - 1);
        for (size_t n = 0; n < cells.size(); ++n)
            for (uint32_t k = cells[n].first_step; k < cells[n].end_step; ++k)
                if (steps[k].kind == Kind::Reference)
                    dependents[static_cast<size_t>(fill[static_cast<size_t>(steps[k].cell)]++)] = static_cast<int32_t>(n);
    }

    // Evaluate each cell once its references are done; a reference reads
    // the value as stored (a float for Dollar amounts, a whole number else).
    std::vector<double> value(cells.size(), 0.0);
    std::vector<uint8_t> done(cells.size(), 0);
    std::vector<int32_t> ready;
    ready.reserve(cells.size());
    // A cell that failed to compile also waits for nothing, hence the test of compiled.
    for (size_t n = 0; n < cells.size(); ++n)
        if (compiled[n] && waits[n] == 0) ready.push_back(static_cast<int32_t>(n));
    // Each value pushed takes at least one character of content, and empty content pushes one, so
    // the stack cannot overflow.
    double stack[kContentMax + 1];
    // The list grows while it is walked, as finished cells release others. Cells that read each
    // other in a circle never reach zero waits and stay undone.
    for (size_t next = 0; next < ready.size(); ++next) {
        const size_t n = static_cast<size_t>(ready[next]);
        const Cell& cell = cells[n];
        double v = 0;
        switch (cell.type) {
            case 1: case 2: case 4: {
                int top = 0;
                for (uint32_t k = cell.first_step; k < cell.end_step; ++k) {
                    const Step& st = steps[k];
                    switch (st.kind) {
                        case Kind::Number: stack[top++] = st.number; break;
                        case Kind::Reference: stack[top++] = value[static_cast<size_t>(st.cell)]; break;
                        case Kind::Negate: stack[top - 1] = -stack[top - 1]; break;
                        // After the decrement the right operand is at stack[top] and the left just
                        // below it: 7 and 2 leave 9 in the place of the 7.
                        case Kind::Add: --top; stack[top - 1] += stack[top]; break;
                        case Kind::Subtract: --top; stack[top - 1] -= stack[top]; break;
                        case Kind::Multiply: --top; stack[top - 1] *= stack[top]; break;
                        case Kind::Divide:
                            --top;
                            // Tests the size of the divisor, not just zero: 5 / 0.0000005 also
                            // gives 0.
                            stack[top - 1] = std::fabs(stack[top]) < 0.000001 ? 0.0 : stack[top - 1] / stack[top];
                            break;
                    }
                }
                // A successful compile leaves exactly one value on the stack.
                v = stack[0];
                if (cell.type == 1) {
                    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
                    if (cell.round_off) v = std::trunc(v > 0 ? v + 0.5 : v - 0.5);
                    // The trip through float drops digits as storing does: 16777217 becomes
                    // 16777216.
                    v = static_cast<double>(static_cast<float>(v));
                } else {
                    // The fraction is cut off and the low 16 bits kept, so 40000 becomes -25536.
                    const auto whole = static_cast<int16_t>(static_cast<int64_t>(std::trunc(v)) & 0xFFFF);
                    // Type 4 keeps only whether the whole number is nonzero: 0.9 gives 0 and 3
                    // gives 1.
                    v = cell.type == 2 ? whole : (whole != 0 ? 1 : 0);
                }
                break;
            }
            case 5: v = !cell.content.empty() && cell.content.front() != ' ' ? 1 : 0; break;
            default: v = 0;  // Text: 0 where a number is read
        }
        // Stored before any dependent is released, as those read it from here.
        value[n] = v;
        done[n] = 1;
        for (int32_t d = dependents_start[n]; d < dependents_start[n + 1]; ++d)
            if (--waits[static_cast<size_t>(dependents[static_cast<size_t>(d)])] == 0)
                ready.push_back(dependents[static_cast<size_t>(d)]);
    }

    const int form_id = compiler.form_by_name(argv[2]);
    const int n = form_id < 0 ? -1 : names.find(form_id, argv[3]);
    if (n < 0) return fail("no such cell");
    // Still undone if its equation, or one it depends on, failed to compile or is part of a
    // circle.
    if (!done[static_cast<size_t>(n)]) {
        std::printf("pending\n");
        return 1;
    }
    // Adding 0.0 turns negative zero into plain zero. Rounding 0 above yields negative zero, which
    // would otherwise print as -0.00.
    std::printf("%.2f\n", value[static_cast<size_t>(n)] + 0.0);
    return 0;
}
