#include "equations/recalc.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "equations/compiled.h"
#include "equations/evaluation.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

using testing::TaxModel;

// The passes exactly as the recalculation is defined, evaluating every cell
// every time it is tried: what the scheduled recalculation must match.
struct OracleResult {
    int left = 0;
    long evaluations = 0;
};

void oracle_pass_on(TaxFile& tf, int x, uint8_t Cell::*mark) {
    Cell* c = cell_at(tf, x);
    c->*mark = 0;
    int slots = std::clamp<int>(c->rec.dependents_count, 0, 3);
    for (int k = 0; k < slots; ++k) {
        Cell* d = cell_at(tf, c->rec.dependents[k]);
        if (d == nullptr || !(d->*mark)) break;
        oracle_pass_on(tf, c->rec.dependents[k], mark);
    }
}

OracleResult oracle_recalculate(EvaluationContext& ctx) {
    TaxFile& tf = *ctx.tax;
    OracleResult r;
    const int count = cell_count(tf);
    for (int i = 1; i <= count; ++i) cell_at(tf, i)->mark_b = 1;
    int left = 1;
    bool progress = true;
    while (left > 0 && progress) {
        left = 0;
        for (int i = 1; i <= count; ++i) {
            Cell* c = cell_at(tf, i);
            c->mark_a = 1;
            if (c->pending && is_live(*c)) ++left;
        }
        progress = false;
        for (int i = 1; i <= count; ++i) {
            Cell* c = cell_at(tf, i);
            if (!c->pending || !is_live(*c) || !c->mark_a || !c->mark_b) continue;
            ++r.evaluations;
            EvaluationOutcome o = evaluate_cell(ctx, i, true, EvaluationMode::Plain);
            if (!o.error && !o.waiting) {
                c->pending = false;
                progress = true;
                --left;
            } else if (o.error) {
                oracle_pass_on(tf, i, &Cell::mark_b);
            } else {
                oracle_pass_on(tf, i, &Cell::mark_a);
            }
        }
    }
    r.left = left;
    return r;
}

void set_dependents(Cell& c, std::vector<int> deps) {
    c.rec.dependents_count = static_cast<int16_t>(deps.size());
    for (size_t k = 0; k < 3; ++k) c.rec.dependents[k] = k < deps.size() ? static_cast<int16_t>(deps[k]) : -1;
}

// Builds the dependents lists that registering every content would build.
void register_all(TaxModel& m) {
    std::vector<std::vector<int>> deps(cell_count(m.tf) + 1);
    for (int i = 1; i <= cell_count(m.tf); ++i) {
        m.cell_refs.clear();
        EvaluationContext probe = m.ctx;
        SilentIo silent;
        probe.io = &silent;
        Cell saved = m.cell(i);
        m.cell(i).pending = false;
        evaluate_cell(probe, i, false, EvaluationMode::Register);
        m.cell(i) = saved;
        for (int r : m.cell_refs)
            if (r != i && std::find(deps[r].begin(), deps[r].end(), i) == deps[r].end()) deps[r].push_back(i);
    }
    for (int i = 1; i <= cell_count(m.tf); ++i) set_dependents(m.cell(i), deps[i]);
    m.clear_log();
}

struct Outcome {
    std::vector<float> amounts;
    std::vector<int> wholes;
    std::vector<bool> pending;
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    int left = 0;
    bool calc = false;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome_of(TaxModel& m, int left, std::vector<std::string> warnings) {
    Outcome o;
    for (int i = 1; i <= cell_count(m.tf); ++i) {
        o.amounts.push_back(m.cell(i).value.amount);
        o.wholes.push_back(m.cell(i).value.whole);
        o.pending.push_back(m.cell(i).pending);
    }
    o.messages = m.messages;
    o.warnings = std::move(warnings);
    o.left = left;
    o.calc = m.tf.calc;
    return o;
}

Outcome run_recalc(TaxModel& m, bool pass_by_pass, RecalcResult* result = nullptr) {
    RecalcOptions options;
    options.pass_by_pass = pass_by_pass;
    m.io.messages.clear();
    RecalcResult r = recalculate_all(m.ctx, options);
    if (result) *result = r;
    return outcome_of(m, r.left, m.io.of(MessageKind::Warning));
}

Outcome run_oracle(TaxModel& m) {
    OracleResult r = oracle_recalculate(m.ctx);
    std::vector<std::string> warnings;
    if (r.left > 0) warnings.push_back(std::to_string(r.left) + " data cell(s) could not be calculated.");
    m.tf.calc = r.left > 0;
    return outcome_of(m, r.left, warnings);
}

TEST(Recalc, ChainAgainstTheNumberingNeedsAPassPerLink) {
    TaxModel m;
    int f = m.add_form("F");
    int a = m.add_cell(f, "A", CellType::DollarAmount, "B");
    int b = m.add_cell(f, "B", CellType::DollarAmount, "C");
    int c = m.add_cell(f, "C", CellType::DollarAmount, "5");
    set_dependents(m.cell(c), {b});
    set_dependents(m.cell(b), {a});
    for (int n : {a, b, c}) m.cell(n).pending = true;
    m.tf.calc = true;
    for (bool literal : {false, true}) {
        for (int n : {a, b, c}) m.cell(n).pending = true;
        RecalcResult r;
        Outcome o = run_recalc(m, literal, &r);
        EXPECT_EQ(r.passes, 3) << literal;
        EXPECT_EQ(o.amounts, (std::vector<float>{5, 5, 5}));
        EXPECT_EQ(o.left, 0);
        EXPECT_FALSE(o.calc);
        EXPECT_TRUE(o.warnings.empty());
    }
}

TEST(Recalc, FailureIsReportedOnceAndBlocksItsDependents) {
    TaxModel m;
    int f = m.add_form("F");
    int a = m.add_cell(f, "A", CellType::DollarAmount, "X+1");
    int b = m.add_cell(f, "B", CellType::DollarAmount, "A*2");
    int c = m.add_cell(f, "C", CellType::DollarAmount, "B+1");
    int free = m.add_cell(f, "D", CellType::DollarAmount, "7");
    set_dependents(m.cell(a), {b});
    set_dependents(m.cell(b), {c});
    for (int n : {a, b, c, free}) m.cell(n).pending = true;
    RecalcResult r;
    Outcome o = run_recalc(m, false, &r);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], cell_description(m.tf, a) + "Can't find: 'X'.");
    EXPECT_EQ(o.warnings, std::vector<std::string>{"3 data cell(s) could not be calculated."});
    EXPECT_TRUE(o.calc);
    EXPECT_EQ(r.evaluations, 2) << "B and C are never tried";
    EXPECT_EQ(m.cell(free).value.amount, 7.0f);
}

TEST(Recalc, SelfReadingCellIsCountedAndNothingPendingClearsTheFlag) {
    TaxModel m;
    int f = m.add_form("F");
    int a1 = m.add_cell(f, "A1", CellType::DollarAmount, "A1+1");
    m.cell(a1).value.amount = 3;
    m.cell(a1).pending = true;
    Outcome o = run_recalc(m, false);
    EXPECT_EQ(o.warnings, std::vector<std::string>{"1 data cell(s) could not be calculated."});
    EXPECT_EQ(m.cell(a1).value.amount, 3.0f);

    m.cell(a1).pending = false;
    m.tf.file.header.needs_validation = true;
    o = run_recalc(m, false);
    EXPECT_FALSE(o.calc);
    EXPECT_EQ(o.warnings,
              std::vector<std::string>{"This file needs to be validated - Re-calculation may not be complete."});
}

TEST(Recalc, ProgressIsShownAndTakenAwayWithTheCountDown) {
    struct ProgressLog : SilentIo {
        std::vector<std::string> log;
        void progress_begin(ProgressKind) override { log.push_back("begin"); }
        void progress_count(ProgressKind, int, long left) override { log.push_back(std::to_string(left)); }
        void progress_end(ProgressKind) override { log.push_back("end"); }
    };
    TaxModel m;
    int f = m.add_form("F");
    m.add_cell(f, "A", CellType::DollarAmount, "1");
    m.cell(1).pending = true;
    ProgressLog progress;
    m.ctx.io = &progress;
    recalculate_all(m.ctx);
    ASSERT_GE(progress.log.size(), 3u);
    EXPECT_EQ(progress.log.front(), "begin");
    EXPECT_EQ(progress.log[1], "1");
    EXPECT_EQ(progress.log[progress.log.size() - 2], "0");
    EXPECT_EQ(progress.log.back(), "end");
    EXPECT_EQ(m.ctx.io, &progress);
}

// A cell made clean through one numbered before it is clean once: counting
// its slots off a second time made a cell it holds look surely tried while
// a waiting source above it could still pass mark A on. Here C4 (held by
// C2, made clean through C1, and by the source C3, which waits for C6 in
// the first pass) must not be tried until the second pass, so its message
// shows once, then.
TEST(Recalc, CellMadeCleanThroughAnEarlierOneCountsOffItsSlotsOnce) {
    auto build = [](TaxModel& m) {
        int f = m.add_form("F");
        m.add_cell(f, "C1", CellType::DollarAmount, "5");
        m.add_cell(f, "C2", CellType::DollarAmount, "C1");
        m.add_cell(f, "C3", CellType::DollarAmount, "C6+1");
        m.add_cell(f, "C4", CellType::DollarAmount, "C5+C3+C2");
        m.add_cell(f, "C5", CellType::Text, "words");
        m.add_cell(f, "C6", CellType::DollarAmount, "1");
        register_all(m);
        for (int i = 1; i <= 6; ++i) m.cell(i).pending = i == 3 || i == 4 || i == 6;
        m.clear_log();
    };
    Outcome expected, scheduled;
    RecalcResult r;
    {
        TaxModel m;
        build(m);
        ASSERT_EQ(m.cell(1).rec.dependents[0], 2);
        ASSERT_EQ(m.cell(2).rec.dependents[0], 4);
        ASSERT_EQ(m.cell(3).rec.dependents[0], 4);
        expected = run_oracle(m);
    }
    {
        TaxModel m;
        build(m);
        scheduled = run_recalc(m, false, &r);
    }
    ASSERT_EQ(expected.messages.size(), 1u);
    EXPECT_EQ(scheduled, expected);
    EXPECT_EQ(r.passes, 2);
}

// Reverse chains evaluate each cell a bounded number of times.
TEST(Recalc, ReverseChainIsLinear) {
    TaxModel m;
    int f = m.add_form("F");
    const int n = 250;  // the store of an empty file takes 300 new cells
    for (int i = 1; i <= n; ++i)
        m.add_cell(f, "C" + std::to_string(i), CellType::DollarAmount,
                   i < n ? "C" + std::to_string(i + 1) + "+1" : std::string("1"));
    for (int i = 2; i <= n; ++i) set_dependents(m.cell(i), {i - 1});
    for (int i = 1; i <= n; ++i) m.cell(i).pending = true;
    RecalcResult r;
    run_recalc(m, false, &r);
    EXPECT_EQ(r.passes, n);
    EXPECT_LE(r.evaluations, 2L * n);
    EXPECT_FALSE(r.fell_back);
    EXPECT_EQ(m.cell(1).value.amount, static_cast<float>(n));
}

// Random small files: contents over other cells (either direction), text
// cells read as numbers (messages from waiting cells), names that are not
// found, self references, yes/no @if choosing one branch, table lookups out
// of range; lists as registering builds them, then damaged at random
// (stale, missing and extra inline entries, dead cells).
void random_file(TaxModel& m, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int f = m.add_form("F");
    m.add_table("T", {{0, 0}, {100, 10}, {200, 40}});
    const int n = pick(3, 14);
    auto name = [](int i) { return "C" + std::to_string(i); };
    for (int i = 1; i <= n; ++i) {
        int kind = pick(0, 9);
        std::string content;
        CellType type = CellType::DollarAmount;
        auto ref = [&] { return name(pick(1, n)); };
        switch (kind) {
            case 0: content = std::to_string(pick(0, 300)); break;
            case 1: type = CellType::Text; content = "words"; break;
            case 2: content = ref() + "+" + ref(); break;
            case 3: content = ref() + "*2-" + ref() + "+" + ref(); break;
            case 4: content = "@lookup(T," + ref() + ")"; break;
            case 5: content = pick(0, 3) == 0 ? "NOPE+1" : ref() + "+3"; break;
            case 6:
                type = CellType::YesNo;
                content = "@if(" + ref() + ">50," + ref() + "," + ref() + ")";
                break;
            case 7: content = "(" + ref() + "+" + ref() + ")/" + ref(); break;
            default: content = ref(); break;
        }
        m.add_cell(f, name(i), type, content);
    }
    for (int i = 1; i <= n; ++i) {
        Cell& c = m.cell(i);
        if (cell_type(c) == CellType::YesNo) c.value.whole = static_cast<int16_t>(pick(0, 1));
        else c.value.amount = static_cast<float>(pick(0, 300));
    }
    register_all(m);
    int damage = pick(0, 3);
    for (int i = 1; i <= n; ++i) {
        Cell& c = m.cell(i);
        c.pending = pick(0, 3) != 0;
        if (damage == 0) continue;
        int roll = pick(0, 9);
        if (roll == 0 && c.rec.dependents_count < 3) {
            c.rec.dependents[c.rec.dependents_count++] = static_cast<int16_t>(pick(1, n));  // stale entry
        } else if (roll == 1 && c.rec.dependents_count > 0) {
            --c.rec.dependents_count;  // a lost entry
        } else if (roll == 2) {
            c.rec.dependents_count = static_cast<int16_t>(pick(4, 60));  // a long list: inline slots stale
        } else if (roll == 3 && damage == 3) {
            c.record = 0;  // deleted
        }
    }
    m.clear_log();
}

TEST(Recalc, MatchesThePassesOnRandomFiles) {
    int fell_back = 0, compared = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        Outcome expected, scheduled, literal;
        RecalcResult r;
        {
            TaxModel m;
            random_file(m, seed);
            expected = run_oracle(m);
        }
        {
            TaxModel m;
            random_file(m, seed);
            scheduled = run_recalc(m, false, &r);
        }
        {
            TaxModel m;
            random_file(m, seed);
            literal = run_recalc(m, true);
        }
        ASSERT_EQ(scheduled, expected) << "seed " << seed;
        ASSERT_EQ(literal, expected) << "seed " << seed;
        fell_back += r.fell_back;
        compared += !expected.messages.empty();
    }
    // The files must exercise both paths and produce messages often.
    EXPECT_GT(fell_back, 30);
    EXPECT_LT(fell_back, 2700);
    EXPECT_GT(compared, 300);
}

// A recalculation over most of the file keeps its compiled equations for
// the next one. Between runs the file is changed in every way a program
// depends on (and in ways it does not); each run with the kept programs
// must give exactly what a run with none gives.
void start_all_pending(TaxModel& m) {
    for (int i = 1; i <= cell_count(m.tf); ++i) {
        Cell& c = m.cell(i);
        c.value = CellValue{};
        c.pending = is_live(c);
    }
    m.tf.calc = false;
    m.clear_log();
}

std::string random_content(std::mt19937& rng) {
    static const char* const operands[] = {"C1", "C2", "C3", "c4", "C5", "X", "G.C1", "F.C2", "H.C3", "g.x", "NOPE", "7", "0.5"};
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto operand = [&] { return std::string(operands[pick(0, 12)]); };
    switch (pick(0, 5)) {
        case 0: return operand();
        case 1: return operand() + "+" + operand();
        case 2: return "(" + operand() + "-" + operand() + ")*" + operand();
        case 3: return "@lookup(T," + operand() + ")";
        // A whole-content @if of amounts is compiled: kept conditional programs
        // and a division in the branch taken.
        case 4: return "@if(" + operand() + ">" + operand() + "," + operand() + "/" + operand() + "," + operand() + ")";
        default: return operand() + "/" + operand();
    }
}

TEST(Recalc, KeptProgramsGiveWhatFreshOnesGive) {
    int reused = 0, changed = 0;
    for (unsigned seed = 1; seed <= 600; ++seed) {
        TaxModel m;
        random_file(m, seed);
        const int g = m.add_form("G");
        m.add_cell(g, "C1", CellType::DollarAmount, "5");
        m.add_cell(g, "X", CellType::Number, "C1*3");
        std::mt19937 rng(seed * 7919u);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto any_cell = [&] { return pick(1, cell_count(m.tf)); };
        static const char* const names[] = {"C1", "C2", "C3", "C4", "X", "Y"};
        uint64_t digest = 0;
        for (int round = 0; round < 6; ++round) {
            for (int k = round == 0 ? 0 : pick(0, 2); k > 0; --k) {
                Cell& c = m.cell(any_cell());
                const int n = static_cast<int>(&c - &m.cell(1)) + 1;
                switch (pick(0, 9)) {
                    case 0: c.rec.content = random_content(rng); break;
                    case 1: c.rec.name = names[pick(0, 5)], rehash_cell(m.tf, n); break;
                    case 2: c.rec.name = names[pick(0, 5)]; break;  // not hashed again
                    case 3: c.rec.form_id = static_cast<int16_t>(pick(1, 2)), rehash_cell(m.tf, n); break;
                    case 4: c.record = 0, unhash_cell(m.tf, n); break;
                    case 5: m.tf.forms[static_cast<size_t>(pick(1, 2))].name = pick(0, 1) ? "H" : "g"; break;
                    case 6: m.tf.forms[1].round_off = !m.tf.forms[1].round_off; break;
                    case 7: c.rec.type = static_cast<uint8_t>(pick(1, 4)); break;
                    case 8: rehash_cell(m.tf, n); break;  // now the newest of its name
                    default: m.add_cell(pick(1, 2), names[pick(0, 5)], CellType::DollarAmount, random_content(rng));
                }
            }
            const uint64_t now = program_inputs_digest(m.tf);
            if (round > 0) (now == digest ? reused : changed) += 1;
            digest = now;

            start_all_pending(m);
            const Outcome kept = run_recalc(m, false);
            const std::shared_ptr<void> scratch = m.ctx.recalc_scratch;
            m.ctx.recalc_scratch.reset();
            start_all_pending(m);
            const Outcome fresh = run_recalc(m, false);
            m.ctx.recalc_scratch = scratch;
            ASSERT_EQ(kept, fresh) << "seed " << seed << " round " << round;
        }
    }
    // Both kinds of run must have happened often.
    EXPECT_GT(reused, 300);
    EXPECT_GT(changed, 1500);
}

// Everything a program is made from moves the digest.
TEST(Recalc, ProgramDigestFollowsEveryInputOfAProgram) {
    TaxModel m;
    const int f = m.add_form("F"), g = m.add_form("G");
    const int a = m.add_cell(f, "A", CellType::DollarAmount, "B+1");
    m.add_cell(f, "B", CellType::DollarAmount, "2");
    m.add_cell(g, "B", CellType::DollarAmount, "3");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"content", [&] { m.cell(a).rec.content = "B+2"; }},
        {"name, not hashed again", [&] { m.cell(a).rec.name = "AA"; }},
        {"name hashed again", [&] { m.cell(a).rec.name = "A", rehash_cell(m.tf, a); }},
        {"hashed again alone", [&] { rehash_cell(m.tf, 2); }},
        {"unhashed", [&] { unhash_cell(m.tf, 3); }},
        {"form of a cell", [&] { m.cell(a).rec.form_id = static_cast<int16_t>(g); }},
        {"type", [&] { m.cell(a).rec.type = static_cast<uint8_t>(CellType::Number); }},
        {"deleted", [&] { m.cell(2).record = 0; }},
        {"form name", [&] { m.tf.forms[2].name = "H"; }},
        {"round-off", [&] { m.tf.forms[1].round_off = false; }},
        {"form number", [&] { m.tf.forms[2].form_id = 9; }},
        {"new cell", [&] { m.add_cell(f, "C", CellType::DollarAmount, "A"); }},
    };
    uint64_t before = program_inputs_digest(m.tf);
    EXPECT_EQ(program_inputs_digest(m.tf), before);
    m.cell(a).value.amount = 5.0f;  // values and marks are no input
    m.cell(a).pending = true;
    EXPECT_EQ(program_inputs_digest(m.tf), before);
    for (const auto& [what, change] : changes) {
        change();
        const uint64_t after = program_inputs_digest(m.tf);
        EXPECT_NE(after, before) << what;
        before = after;
    }
}

}  // namespace
}  // namespace orvek
