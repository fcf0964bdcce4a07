// recalculate_all. The result is defined by passes over the cell numbers:
// in each pass every pending live cell with both marks is evaluated in
// increasing order; a waiting cell clears mark A down its inline dependents
// (not tried again in this pass), a failing one mark B (not tried again at
// all). Walked literally, a chain against the numbering costs a pass per
// link over all cells, so by default the passes are simulated instead:
//
// - An evaluation that waits depends only on the pending state of the cells
//   it found pending (the values it read cannot change while they stay
//   current), so it is remembered with those cells and not repeated until
//   one of them is calculated; that cell's calculation schedules it again,
//   in the same pass if it comes later in the numbering, else the next.
// - A remembered wait that showed no messages is unobservable: whether the
//   passes would have tried it again or skipped it by mark A changes nothing.
// - Anything else must happen exactly when the passes would do it. Mark A
//   only travels from a waiting cell down inline dependent slots, so a cell
//   with no pending triable cell above it along those slots ("clean") is
//   surely tried. A cell that is not clean is evaluated on trial: a silent
//   wait is kept; any other outcome throws the pass away and the passes are
//   walked literally from its start.
#include "equations/recalc.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <queue>
#include <string>
#include <vector>

#include "equations/compiled.h"
#include "equations/zeroed_array.h"
#include "util/amounts.h"
#include "util/user_io.h"

namespace orvek {

namespace {


struct Watch {
    int cell;
    uint32_t generation;
    int next;  // 1 + the index of the next watch of the same cell; 0: none
};

struct Frame {
    int cell;
    int slot;
};

// A cell's cleanliness in the scheduled passes, one word a cell: how many
// inline slots of cells not yet clean hold it (at most three a cell, well
// below the flags) and whether it is a source or clean.
constexpr uint32_t kSource = 1u << 31;
constexpr uint32_t kClean = 1u << 30;
constexpr uint32_t kUncleanSlots = kClean - 1;

struct Undo {
    int cell;
    CellValue value;
};

// The cells calculated in a pass, to be made pending again with the values
// they had if the pass is thrown away. Most had none yet (a loaded cell's
// value is zero), so only the others keep theirs.
struct UndoList {
    std::vector<int> cells;
    std::vector<Undo> values;

    void clear() {
        cells.clear();
        values.clear();
    }
    void push(int cell, const CellValue& before) {
        cells.push_back(cell);
        if (std::bit_cast<uint64_t>(before.amount) == 0 && before.whole == 0) return;
        // Field by field: a copy of the whole value read back wider than
        // it was written stalled the processor for every cell.
        Undo& u = values.emplace_back();
        u.cell = cell;
        u.value.amount = before.amount;
        u.value.whole = before.whole;
    }
};

// The cells due in one pass, lowest first: the pass's starting list, put
// in order once, and a heap for the cells woken during the pass.
struct DueCells {
    std::vector<int> listed;
    size_t next = 0;
    std::priority_queue<int, std::vector<int>, std::greater<int>> woken;

    void start(std::vector<int>& list) {
        listed.swap(list);
        list.clear();
        if (listed.size() > 1 && !std::is_sorted(listed.begin(), listed.end())) std::sort(listed.begin(), listed.end());
        next = 0;
    }
    bool empty() const { return next == listed.size() && woken.empty(); }
    int pop() {
        if (!woken.empty() && (next == listed.size() || woken.top() <= listed[next])) {
            const int i = woken.top();
            woken.pop();
            return i;
        }
        return listed[next++];
    }
    void push(int i) { woken.push(i); }
};

// The buffers of a recalculation, kept in the context from one run to the
// next: taking and giving back a few megabytes for every run cost more
// page faults than the evaluations of a large file.
struct Scratch {
    CompiledEquations programs;
    // The inputs the kept programs were made from; valid only while kept.
    uint64_t programs_digest = 0;
    bool programs_kept = false;
    bool large_run_seen = false;  // programs are kept once large runs repeat
    std::vector<std::string> captured;
    std::vector<int> consulted;
    // Per cell: a remembered wait, its generation, 1 + the slot of the
    // messages it showed (0: none), 1 + its newest watch (0: none).
    ZeroedArray<uint8_t> cached;
    ZeroedArray<uint32_t> generation;
    ZeroedArray<int> message_slot;
    std::vector<std::vector<std::string>> stored_messages;
    ZeroedArray<int> watch_head;
    std::vector<Watch> watches;
    std::vector<uint32_t> cleanliness;
    std::vector<int> clean_queue;
    std::vector<Frame> frames;
    DueCells now;
    std::vector<int> later;
    UndoList undo;
    std::vector<int> b_cleared;
    std::vector<std::string> messages;
};

Scratch& scratch_of(EvaluationContext& ctx) {
    if (!ctx.recalc_scratch) ctx.recalc_scratch = std::make_shared<Scratch>();
    return *std::static_pointer_cast<Scratch>(ctx.recalc_scratch);
}

class Engine {
public:
    Engine(EvaluationContext& ctx, const RecalcOptions& options)
        : ctx_(ctx), tf_(*ctx.tax), options_(options), scratch_(scratch_of(ctx)) {
        count_ = std::max(cell_count(tf_), 0);
        // The arrays of remembered waits are made at the first wait: a run
        // without one (a forward chain, most runs after a change) neither
        // clears nor touches them.
        waits_made_ = false;
        stored_messages_.clear();
        watches_.clear();
        watches_.reserve(static_cast<size_t>(count_));  // pages reserved and not reached cost nothing
        captured_.clear();
        consulted_.clear();
        programs_.qualifier_length = 0;  // forms may have changed since
        programs_.pending_reads = &consulted_;  // what the hook below does, without its call
        // The evaluations run in a context of their own: the same file,
        // register data and bookkeeping, with their messages captured for
        // ordering and the cells they wait for noted.
        outer_ = ctx.io != nullptr ? ctx.io : &silent_;
        capture_ = std::make_unique<CaptureErrors>(*outer_, captured_);
        ctx_.io = capture_.get();
        ctx_.references.pending_read = [this](EvaluationContext&, int c) { consulted_.push_back(c); };
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    RecalcResult run() {
        open_progress();
        // Every mark B is set and the pending cells counted in one walk
        // over the cells (for a large file each walk is a pass over
        // megabytes); the scheduled passes do it in the walk that finds
        // their sources.
        left_ = 0;
        int pass = 1;
        bool done = false;
        if (options_.pass_by_pass) {
            for (int i = 1; i <= count_; ++i)
                if (Cell* c = cell_at(tf_, i)) mark_and_count(*c);
            prepare_programs();
        } else {
            done = scheduled(pass);
        }
        if (!done) walk_passes(pass);
        finish();
        return result_;
    }

private:
    // --- cells and their inline slots ---------------------------------
    Cell* cell(int i) { return cell_at(tf_, i); }
    bool triable(const Cell& c) const { return c.pending && is_live(c) && c.mark_b; }
    int slots(const Cell& c) const { return std::clamp<int>(c.rec.dependents_count, 0, kInlineDependents); }

    int count_left() {
        int n = 0;
        for (int i = 1; i <= count_; ++i) {
            const Cell* c = cell(i);
            if (c && c->pending && is_live(*c)) ++n;
        }
        return n;
    }

    // Clears the mark and passes it on down the inline slots, stopping in
    // each list at the first cell whose mark is already clear. The stack
    // replaces the recursion so that long chains cannot exhaust it.
    template <typename OnClear>
    void pass_on(int x, uint8_t Cell::*mark, OnClear on_clear) {
        Cell* start = cell(x);
        if (start == nullptr) return;
        start->*mark = 0;
        on_clear(x);
        std::vector<Frame>& stack = frames_;
        stack.clear();
        stack.push_back({x, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const Cell& c = *cell(top.cell);
            if (top.slot >= slots(c)) {
                stack.pop_back();
                continue;
            }
            int d = c.rec.dependents[top.slot++];
            Cell* next = cell(d);
            if (next == nullptr || !(next->*mark)) {
                stack.pop_back();
                continue;
            }
            next->*mark = 0;
            on_clear(d);
            stack.push_back({d, 0});
        }
    }

    // Programs hold cell numbers and names resolved when they were made.
    // A run over most of the file, after another such run, keeps them for
    // the next one, which takes them over when nothing they were made from
    // has changed; any other run makes them afresh and drops each once its
    // cell calculated. The digest costs a walk over the file: for a run
    // over a few cells it would cost more than it saves, and the load's
    // run is often the only large one.
    void prepare_programs() {
        bool large = ctx_.keep_programs && count_ > 0 && left_ >= std::max(1, count_ / 4);
        if (large && !scratch_.large_run_seen) {
            scratch_.large_run_seen = true;
            large = false;
        }
        if (large) {
            const uint64_t digest = program_inputs_digest(tf_);
            if (scratch_.programs_kept && digest == scratch_.programs_digest &&
                programs_.start.size() == static_cast<size_t>(count_) + 1) {
                programs_.keep_all = true;
                return;
            }
            scratch_.programs_digest = digest;
        }
        scratch_.programs_kept = large;
        const size_t n = static_cast<size_t>(count_) + 1;
        programs_.start.reset(n);
        programs_.length.reset(n);
        programs_.round_off.reset(n);
        programs_.steps.clear();
        programs_.numbers.clear();
        programs_.keep_all = large;
    }

    // --- evaluation and remembered waits -------------------------------
    EvaluationOutcome evaluate(int i) {
        captured_.clear();
        consulted_.clear();
        ++result_.evaluations;
        EvaluationOutcome o;
        if (evaluate_compiled(programs_, ctx_, i, true, o)) return o;
        return evaluate_cell(ctx_, i, true, EvaluationMode::Plain);
    }

    void make_waits() {
        if (waits_made_) return;
        const size_t n = static_cast<size_t>(count_) + 1;
        cached_.reset(n);
        generation_.reset(n);
        message_slot_.reset(n);
        watch_head_.reset(n);
        waits_made_ = true;
    }
    bool cached(int i) const { return waits_made_ && cached_[i]; }

    void remember_wait(int i) {
        make_waits();
        cached_[i] = 1;
        ++generation_[i];
        if (captured_.empty()) {
            message_slot_[i] = 0;
        } else {
            stored_messages_.push_back(captured_);
            message_slot_[i] = static_cast<int>(stored_messages_.size());
        }
        for (int w : consulted_) {
            if (w < 1 || w > count_) continue;
            watches_.push_back({i, generation_[i], watch_head_[w]});
            watch_head_[w] = static_cast<int>(watches_.size());
        }
    }

    void forget(int i) {
        cached_[i] = 0;
        ++generation_[i];
    }

    // Cell w was calculated: every wait that found it pending is void.
    template <typename OnWoken>
    void wake_watchers(int w, OnWoken on_woken) {
        if (!waits_made_ || watch_head_[w] == 0) return;
        for (int k = watch_head_[w]; k > 0; k = watches_[k - 1].next) {
            const Watch& watch = watches_[k - 1];
            int c = watch.cell;
            if (cached_[c] && generation_[c] == watch.generation) {
                forget(c);
                on_woken(c);
            }
        }
        watch_head_[w] = 0;
    }

    void emit(const std::string& text) {
        outer_->error(text);
    }

    // --- the scheduled simulation ----------------------------------------
    void mark_and_count(Cell& c) {
        c.mark_b = 1;
        if (c.pending && is_live(c)) ++left_;
    }

    // Also sets every mark B, counts the pending cells and lists the
    // triable ones ("sources") in increasing order.
    void build_cleanliness(std::vector<int>& sources) {
        cleanliness_.assign(static_cast<size_t>(count_) + 1, 0);
        for (int i = 1; i <= count_; ++i) {
            Cell* c = cell(i);
            if (c == nullptr) continue;
            mark_and_count(*c);
            for (int k = 0; k < slots(*c); ++k)
                if (cell(c->rec.dependents[k]) != nullptr) ++cleanliness_[c->rec.dependents[k]];
            if (triable(*c)) {
                cleanliness_[i] |= kSource;
                sources.push_back(i);
            }
        }
        // A cell made clean here by one before it is not made clean again:
        // its slots would be counted off twice.
        for (int i = 1; i <= count_; ++i)
            if (cleanliness_[i] == 0 && cell(i) != nullptr) make_clean(i);
    }

    // Cell x, neither a source nor held by a cell not yet clean, becomes
    // clean, and so does every cell that leaves without such a holder.
    void make_clean(int x) {
        std::vector<int>& queue = clean_queue_;
        cleanliness_[x] = kClean;
        for (int c = x;;) {
            const Cell& cl = *cell(c);
            const int n = slots(cl);
            for (int k = 0; k < n; ++k) {
                const int d = cl.rec.dependents[k];
                if (cell(d) == nullptr) continue;
                // Every slot counted off was counted in: the count is never 0 here.
                if (--cleanliness_[d] == 0) {  // no holder left, no source, not clean
                    cleanliness_[d] = kClean;
                    queue.push_back(d);
                }
            }
            if (queue.empty()) return;
            c = queue.back();
            queue.pop_back();
        }
    }

    bool sure(int i) const { return (cleanliness_[i] & kUncleanSlots) == 0; }

    void source_off(int x) {
        if (!(cleanliness_[x] & kSource)) return;
        cleanliness_[x] &= ~kSource;
        if (cleanliness_[x] == 0) make_clean(x);
    }

    void show_left() {
        outer_->progress_count(ProgressKind::Recalculating, 0, std::min(left_, 32767));
    }

    // True when the recalculation is complete; false when pass `pass` must
    // be walked literally (its effects have been taken back).
    bool scheduled(int& pass) {
        DueCells& now = scratch_.now;
        std::vector<int>& later = scratch_.later;
        now.listed.clear();
        now.woken = {};
        later.clear();
        // Room for every cell at once: growing copies them, and pages
        // reserved but never reached cost nothing.
        now.listed.reserve(static_cast<size_t>(count_));
        later.reserve(static_cast<size_t>(count_));
        scratch_.undo.cells.reserve(static_cast<size_t>(count_));
        build_cleanliness(later);  // the first pass tries every triable cell
        prepare_programs();
        UndoList& undo = scratch_.undo;
        std::vector<int>& b_cleared = scratch_.b_cleared;
        std::vector<std::string>& messages = scratch_.messages;
        for (;;) {
            result_.passes = pass;
            now.start(later);
            undo.clear();
            b_cleared.clear();
            messages.clear();
            show_left();
            bool progress = false;
            int last = 0;
            auto take_back = [&] {
                for (int u : undo.cells) {
                    Cell& c = *cell(u);
                    c.pending = true;
                    c.value = CellValue{};
                    ++left_;
                }
                for (const Undo& u : undo.values) cell(u.cell)->value = u.value;
                for (int b : b_cleared) cell(b)->mark_b = 1;
                if (waits_made_) cached_.clear_all();
                result_.fell_back = true;
            };
            while (!now.empty()) {
                int i = now.pop();
                if (i == last) continue;
                last = i;
                Cell* c = cell(i);
                if (c == nullptr || !triable(*c)) continue;
                const bool sure = this->sure(i);
                if (cached(i)) {
                    if (message_slot_[i] == 0) continue;  // a silent wait again
                    if (!sure) {
                        take_back();
                        return false;
                    }
                    const auto& held = stored_messages_[message_slot_[i] - 1];
                    messages.insert(messages.end(), held.begin(), held.end());
                    later.push_back(i);
                    continue;
                }
                CellValue before = c->value;
                EvaluationOutcome o = evaluate(i);
                c = cell(i);
                if (!sure) {
                    if (o.waiting && !o.error && captured_.empty()) {
                        remember_wait(i);
                        continue;
                    }
                    c->value = before;
                    take_back();
                    return false;
                }
                if (!captured_.empty()) messages.insert(messages.end(), captured_.begin(), captured_.end());
                if (!o.error && !o.waiting) {
                    c->pending = false;
                    undo.push(i, before);
                    progress = true;
                    --left_;
                    show_left();
                    source_off(i);
                    wake_watchers(i, [&](int w) {
                        if (w > i)
                            now.push(w);
                        else
                            later.push_back(w);
                    });
                } else if (o.error) {
                    pass_on(i, &Cell::mark_b, [&](int b) { b_cleared.push_back(b); });
                } else {
                    remember_wait(i);
                    if (!captured_.empty()) later.push_back(i);
                }
            }
            for (const std::string& m : messages) emit(m);
            // A cell that lost mark B in this pass may have sent mark A on
            // before it did; it stops counting as a source only now.
            for (int b : b_cleared) source_off(b);
            if (!progress || left_ <= 0) return true;
            ++pass;
        }
    }

    // --- the literal passes -----------------------------------------------
    void walk_passes(int pass) {
        for (;;) {
            result_.passes = pass;
            left_ = count_left();
            for (int i = 1; i <= count_; ++i)
                if (Cell* c = cell(i)) c->mark_a = 1;
            show_left();
            bool progress = false;
            for (int i = 1; i <= count_; ++i) {
                Cell* c = cell(i);
                if (c == nullptr || !triable(*c) || !c->mark_a) continue;
                bool waited;
                bool failed = false;
                if (cached(i)) {
                    if (message_slot_[i] > 0)
                        for (const std::string& m : stored_messages_[message_slot_[i] - 1]) emit(m);
                    waited = true;
                } else {
                    EvaluationOutcome o = evaluate(i);
                    for (const std::string& m : captured_) emit(m);
                    c = cell(i);
                    failed = o.error;
                    waited = o.waiting && !o.error;
                    if (waited) remember_wait(i);
                    if (!o.error && !o.waiting) {
                        c->pending = false;
                        progress = true;
                        --left_;
                        show_left();
                        wake_watchers(i, [](int) {});
                        continue;
                    }
                }
                if (failed)
                    pass_on(i, &Cell::mark_b, [](int) {});
                else if (waited)
                    pass_on(i, &Cell::mark_a, [](int) {});
            }
            if (!progress || left_ <= 0) return;
            ++pass;
        }
    }

    // --- window, warnings, flag --------------------------------------------
    void open_progress() {
        outer_->progress_begin(ProgressKind::Recalculating);
    }

    void warn(const std::string& text) {
        outer_->warning(text);
    }

    // The passes keep the count of cells left as they go (each pass walked
    // literally counts it afresh): no walk over the file is needed here.
    void finish() {
        result_.left = left_;
        if (left_ > 0) {
            warn(std::to_string(left_) + " data cell(s) could not be calculated.");
            tf_.calc = true;
        } else {
            tf_.calc = false;
        }
        outer_->progress_end(ProgressKind::Recalculating);
        if (tf_.file.header.needs_validation)
            warn("This file needs to be validated - Re-calculation may not be complete.");
    }

    EvaluationContext ctx_;
    TaxFile& tf_;
    const RecalcOptions& options_;
    // Evaluation errors are caught while a cell is tried, then shown in
    // the order the literal passes would meet them.
    struct CaptureErrors : ForwardingIo {
        std::vector<std::string>& into;
        CaptureErrors(UserIo& to, std::vector<std::string>& list) : ForwardingIo(to), into(list) {}
        void error(std::string_view text) override { into.emplace_back(text); }
    };
    SilentIo silent_;
    UserIo* outer_ = nullptr;
    std::unique_ptr<CaptureErrors> capture_;
    int count_ = 0;
    int left_ = 0;
    bool waits_made_ = false;
    RecalcResult result_;

    Scratch& scratch_;
    CompiledEquations& programs_ = scratch_.programs;
    std::vector<std::string>& captured_ = scratch_.captured;
    std::vector<int>& consulted_ = scratch_.consulted;
    ZeroedArray<uint8_t>& cached_ = scratch_.cached;
    ZeroedArray<uint32_t>& generation_ = scratch_.generation;
    ZeroedArray<int>& message_slot_ = scratch_.message_slot;
    std::vector<std::vector<std::string>>& stored_messages_ = scratch_.stored_messages;
    ZeroedArray<int>& watch_head_ = scratch_.watch_head;
    std::vector<Watch>& watches_ = scratch_.watches;

    std::vector<uint32_t>& cleanliness_ = scratch_.cleanliness;
    std::vector<int>& clean_queue_ = scratch_.clean_queue;
    std::vector<Frame>& frames_ = scratch_.frames;
};

}  // namespace

RecalcResult recalculate_all(EvaluationContext& ctx, const RecalcOptions& options) {
    if (ctx.tax == nullptr) return {};
    Engine engine(ctx, options);
    return engine.run();
}

}  // namespace orvek
