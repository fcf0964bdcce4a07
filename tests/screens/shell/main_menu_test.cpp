#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shell/commands.h"
#include "support/headless_ui.h"
#include "ui/keyboard.h"

namespace orvek {
namespace {

// Colour set 1 gives every role the menu uses a different attribute.
constexpr uint8_t kBar = 0x1F;         // role 8
constexpr uint8_t kBackground = 0x0B;  // role 7
constexpr uint8_t kNormal = 0x1B;      // role 18
constexpr uint8_t kHighlight = 0x1E;   // role 19
constexpr uint8_t kCurrent = 0x31;     // inverse of role 18

struct Rig : test::HeadlessUi {
    explicit Rig(std::string_view script, HeadlessOptions options = {})
        : HeadlessUi(script, {.colour_set = 1, .mouse = true, .options = std::move(options)}) {}

    std::string text(int row, int col, int length) const {
        std::string s;
        for (int i = 0; i < length; ++i) s.push_back(static_cast<char>(dev->char_at(row, col + i)));
        return s;
    }
    bool stacks_empty() const { return ui.screen.windows.empty() && ui.screen.saves.empty(); }
};

// Message boxes wrap their text: look for its words in order.
bool shows(const std::string& dump, std::string_view message) {
    size_t at = 0;
    size_t i = 0;
    while (i < message.size()) {
        size_t end = message.find(' ', i);
        if (end == std::string_view::npos) end = message.size();
        if (end > i) {
            at = dump.find(std::string(message.substr(i, end - i)), at);
            if (at == std::string::npos) return false;
            at += end - i;
        }
        i = end + 1;
    }
    return true;
}

std::string pad(std::string_view s, int width) {
    std::string out(s);
    out.resize(width, ' ');
    return out;
}

TEST(MainMenuTable, HotLettersCommandsAndPulldownColumns) {
    // Each menu's letters, in entry order, and the first command of the menu.
    struct Row {
        int menu;
        std::string letters;
        CommandId first;
        int left;  // inside column of the pull-down
    } rows[] = {
        {1, "DSCVAQ", kCmdNewSystemDate, 5},
        {2, "VPSCDF", kCmdViewEditForm, 15},
        {3, "V", kCmdViewEditTable, 31},
        {4, "VC", kCmdViewEditBudget, 48},
        {5, "UAEILS", kCmdUserPreferences, 60},  // moved left to end at column 79
    };
    for (const Row& r : rows) {
        const MainMenuDef& d = main_menus()[r.menu - 1];
        ASSERT_EQ(d.count, static_cast<int>(r.letters.size())) << r.menu;
        for (int e = 1; e <= d.count; ++e) {
            EXPECT_EQ(main_menu_hot_letter(r.menu, e), r.letters[e - 1]) << r.menu << "/" << e;
            EXPECT_EQ(main_menu_command(r.menu, e), static_cast<CommandId>(r.first + e - 1));
        }
        EXPECT_EQ(main_menu_command(r.menu, d.count + 1), kCommandCount);
        EXPECT_EQ(pulldown_left(r.menu), r.left) << r.menu;
        EXPECT_LE(pulldown_left(r.menu) + d.width - 1, 79);
    }
    EXPECT_EQ(main_menu_command(5, 6), kCmdSavings);
    EXPECT_EQ(main_menu_command(0, 1), kCommandCount);
    EXPECT_EQ(main_menu_command(6, 1), kCommandCount);
    EXPECT_EQ(main_menu_hot_letter(2, 0), 0);
}

TEST(MainMenuTable, HotLetterRuleFallsBackToTheFirstFreeCharacter) {
    struct Case {
        std::array<std::string_view, kMainMenuMaxEntries> labels;
        int count;
        std::array<int, kMainMenuMaxEntries> expected;
    } cases[] = {
        // No capital: the first character, upper-cased.
        {{"abc", "Abc", "bcd"}, 3, {0, 1, 1, -1, -1, -1}},
        // A later capital beats an earlier lower-case letter.
        {{"save Tax", "Sort"}, 2, {5, 0, -1, -1, -1, -1}},
        // Blanks never count; a label whose characters are all taken gets none.
        {{"  x", "X", "xx"}, 3, {2, -1, -1, -1, -1, -1}},
        // Punctuation counts in the fallback.
        {{"a", "a/", "a"}, 3, {0, 1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        MainMenuDef d{"", 1, 10, c.count, c.labels};
        EXPECT_EQ(hot_letter_positions(d), c.expected) << c.labels[0];
    }
}

// Every menu opened by its digit: bar, numbers, titles, pull-down place,
// width, text and colours.
TEST(MainMenuScreen, BarAndPulldownOfEachMenu) {
    const int number_cols[] = {8, 20, 37, 51, 63};
    for (int m = 1; m <= kMainMenuCount; ++m) {
        Rig rig(std::to_string(m) + "<Down><Up><Enter>");
        MenuState st;
        ASSERT_EQ(run_main_menu(rig.ui, st), (MenuChoice{m, 1})) << m;
        EXPECT_TRUE(rig.stacks_empty());
        const MainMenuDef& d = main_menus()[m - 1];
        const int left = pulldown_left(m);

        // Frame corners of the bar and its fill.
        EXPECT_EQ(rig.dev->char_at(1, 1), 213);
        EXPECT_EQ(rig.dev->char_at(1, 80), 184);
        EXPECT_EQ(rig.dev->char_at(2, 1), 179);
        EXPECT_EQ(rig.dev->char_at(3, 80), 179);
        for (int row = 1; row <= 4; ++row) {
            for (int col : {1, 2, 45, 80}) {
                if (row == 4 && col >= left - 1 && col <= left + d.width) continue;  // pull-down frame
                EXPECT_EQ(rig.dev->attr_at(row, col), kBar) << m << " " << row << "," << col;
            }
        }
        EXPECT_EQ(rig.dev->char_at(4, 1), 212);

        for (int t = 1; t <= kMainMenuCount; ++t) {
            const MainMenuDef& td = main_menus()[t - 1];
            int len = static_cast<int>(td.title.size());
            EXPECT_EQ(rig.text(3, td.title_col, len), td.title);
            uint8_t want = t == m ? kBackground : kBar;
            EXPECT_EQ(rig.dev->attr_at(3, td.title_col), want) << m << " title " << t;
            EXPECT_EQ(rig.dev->attr_at(3, td.title_col + len - 1), want) << m << " title " << t;
            EXPECT_EQ(rig.dev->char_at(2, number_cols[t - 1]), '0' + t);
            EXPECT_EQ(rig.dev->attr_at(2, number_cols[t - 1]), kBar);
        }

        for (int e = 1; e <= d.count; ++e) {
            int row = 4 + e;
            EXPECT_EQ(rig.text(row, left, d.width), pad(d.entries[e - 1], d.width)) << m << "/" << e;
            // Frame either side of the entries.
            EXPECT_EQ(rig.dev->attr_at(row, left - 1), kBar) << m << "/" << e;
            if (left + d.width <= 80) {
                EXPECT_EQ(rig.dev->attr_at(row, left + d.width), kBar) << m << "/" << e;
            }
            int hot = hot_letter_positions(d)[e - 1];
            for (int i = 0; i < d.width; ++i) {
                uint8_t want = e == 1 ? kCurrent : (i == hot ? kHighlight : kNormal);
                EXPECT_EQ(rig.dev->attr_at(row, left + i), want) << m << "/" << e << " col " << left + i;
            }
        }
        // Below the pull-down's frame the screen is clear.
        int below = 5 + d.count + 1;
        EXPECT_EQ(rig.text(below, left - 1, d.width + 2), std::string(d.width + 2, ' '));
        EXPECT_EQ(rig.dev->attr_at(below, left), kBackground);
        EXPECT_EQ(rig.dev->beep_count(), 0);
    }
}

// Scripts from the first visit (Tax Forms, View/Edit Form), what they choose
// and how often they beep.
TEST(MainMenuKeys, KeyTable) {
    struct Case {
        const char* script;
        MenuChoice chosen;
        int beeps;
    } cases[] = {
        {"<Enter>", {2, 1}, 0},
        {"3V", {3, 1}, 0},  // opens "  Tax Tables  ", V chooses View/Edit Table
        {"3v", {3, 1}, 0},
        {"1D", {1, 1}, 0},  // change system Date
        {"1C", {1, 3}, 0},  // Change Tax File
        {"1q", {1, 6}, 0},
        {"F", {2, 6}, 0},   // clone Form
        {"4c", {4, 2}, 0},
        {"5s", {5, 6}, 0},
        {"Z<Enter>", {2, 1}, 1},  // no such hot letter
        {"3S<Enter>", {3, 1}, 1},
        {"0<Enter>", {2, 1}, 1},  // only 1..5 open menus
        {"6<Enter>", {2, 1}, 1},
        {"!<Space><Tab><PgDn><Ins><F5><A-v><Enter>", {2, 1}, 7},
        {"<Right><Enter>", {3, 1}, 0},
        {"<Left><Enter>", {1, 1}, 0},
        {"<Left><Left><Enter>", {5, 1}, 0},  // wraps from the first to the last
        {"5<Right><Enter>", {1, 1}, 0},      // and back
        {"<Home><Enter>", {1, 1}, 0},
        {"<End><Enter>", {5, 1}, 0},
        {"<Down><Enter>", {2, 2}, 0},
        {"<Up><Enter>", {2, 6}, 0},            // wraps to the last entry
        {"4<Down><Down><Enter>", {4, 1}, 0},   // and back to the first
        {"3<Down><Up><Enter>", {3, 1}, 0},     // a menu of one entry
        {"<Down><Down><Right><Enter>", {3, 1}, 0},  // another menu starts at its first entry
        {"<Down><Down>2<Enter>", {2, 3}, 0},   // the open menu's digit keeps the entry
        {"4<Down><F1><Enter>", {1, 1}, 0},
        {"<Esc><Esc>", {1, 6}, 0},   // Esc moves to Quit, the second Esc chooses it
        {"5<Down><Esc><Esc>", {1, 6}, 0},
        {"1<Up><Esc>", {1, 6}, 0},   // already on Quit: one Esc chooses it
        {"5<Up><Esc><Esc>", {1, 6}, 0},  // another menu's last entry is not Quit
        {"<Esc><Up><Enter>", {1, 5}, 0},
        {"<F10><F10>", {1, 6}, 0},   // F10 is Esc
        {"<F2><Enter>", {2, 1}, 1},  // no calculator installed
    };
    for (const Case& c : cases) {
        Rig rig(c.script);
        MenuState st;
        EXPECT_EQ(run_main_menu(rig.ui, st), c.chosen) << c.script;
        EXPECT_EQ(st.menu, c.chosen.menu) << c.script;
        EXPECT_EQ(st.entry, c.chosen.entry) << c.script;
        EXPECT_EQ(rig.dev->beep_count(), c.beeps) << c.script;
        EXPECT_EQ(rig.dev->remaining(), 0u) << c.script;
        EXPECT_TRUE(rig.stacks_empty()) << c.script;
    }
}

TEST(MainMenuKeys, ChosenEntryIsRememberedAndShownOnTheNextVisit) {
    HeadlessOptions options;
    int probes = 0;
    options.on_exhausted = [&](HeadlessDevice& dev) {
        // Second visit, before any key: File open with Validate Tax File highlighted.
        ++probes;
        int left = pulldown_left(1);
        EXPECT_EQ(dev.attr_at(3, 4), kBackground);
        EXPECT_EQ(dev.attr_at(8, left), kCurrent);
        EXPECT_EQ(dev.attr_at(5, left), kNormal);
        std::string error;
        dev.add_script("<Enter>", error);
    };
    Rig rig("1<Down><Down><Down><Enter>", options);
    MenuState st;
    EXPECT_EQ(run_main_menu(rig.ui, st), (MenuChoice{1, 4}));
    EXPECT_EQ(run_main_menu(rig.ui, st), (MenuChoice{1, 4}));
    EXPECT_EQ(probes, 1);

    // A state from outside the table starts again at the first visit's place.
    Rig other("<Enter>");
    MenuState bad{7, 9};
    EXPECT_EQ(run_main_menu(other.ui, bad), (MenuChoice{2, 1}));
}

TEST(MainMenuKeys, HighlightFollowsTheArrows) {
    HeadlessOptions options;
    bool probed = false;
    options.on_exhausted = [&](HeadlessDevice& dev) {
        if (probed) return;
        probed = true;
        int left = pulldown_left(5);
        // Setup, entry 3 current: row 7 inverse, rows 5 and 6 normal with their hot letters.
        EXPECT_EQ(dev.attr_at(7, left), kCurrent);
        EXPECT_EQ(dev.attr_at(7, left + 19), kCurrent);
        EXPECT_EQ(dev.attr_at(5, left), kHighlight);      // U of User Preferences
        EXPECT_EQ(dev.attr_at(5, left + 1), kNormal);
        EXPECT_EQ(dev.attr_at(6, left), kHighlight);      // A of Accounts
        EXPECT_EQ(dev.attr_at(3, 60), kBackground);
        EXPECT_EQ(dev.attr_at(3, 47), kBar);
        std::string error;
        dev.add_script("<Enter>", error);
    };
    Rig rig("<End><Down><Down>", options);
    MenuState st;
    EXPECT_EQ(run_main_menu(rig.ui, st), (MenuChoice{5, 3}));
    EXPECT_TRUE(probed);
}

TEST(MainMenuMouse, ClicksOnTitlesAndEntries) {
    struct Case {
        const char* script;
        MenuChoice chosen;
    } cases[] = {
        {"<click:3,32><Enter>", {3, 1}},            // a title opens its menu
        {"<click:1,5><Enter>", {1, 1}},             // anywhere in the bar above the title
        {"<click:4,66><Enter>", {5, 1}},
        {"<click:3,2><click:3,28><Enter>", {2, 1}}, // between titles: nothing
        {"<click:5,15>", {2, 1}},                   // the highlighted entry is chosen
        {"<click:7,16><Enter>", {2, 3}},            // another entry is highlighted
        {"<click:7,16><click:7,31>", {2, 3}},       // and chosen by a second click
        {"<click:20,40><click:6,1><Enter>", {2, 1}},  // outside the menu: nothing
        {"5<click:10,79><click:10,79>", {5, 6}},    // the pull-down moved left
        {"5<click:10,80><Enter>", {5, 1}},          // its frame is not an entry
        {"<rclick><Enter>", {1, 1}},                // the right button is F1
    };
    for (const Case& c : cases) {
        Rig rig(c.script);
        MenuState st;
        EXPECT_EQ(run_main_menu(rig.ui, st), c.chosen) << c.script;
        EXPECT_EQ(rig.dev->remaining(), 0u) << c.script;
        EXPECT_TRUE(rig.stacks_empty()) << c.script;
        // The menu's click handling is gone once it returns.
        EXPECT_FALSE(rig.ui.hooks.click) << c.script;
        EXPECT_FALSE(rig.ui.keys.click_mode) << c.script;
    }
}

TEST(MainMenuMouse, OnePressOneAction) {
    // Held presses, as a terminal reports them, on an entry that is not
    // highlighted: the first only highlights it, the second chooses it, and
    // its release does not reach the screen that comes next.
    Rig rig("<press:7,16><release:7,16><snap><press:7,16><release:7,16>q");
    MenuState st;
    EXPECT_EQ(run_main_menu(rig.ui, st), (MenuChoice{2, 3}));
    ASSERT_EQ(rig.dev->dumps().size(), 1u);  // the first press did not choose
    EXPECT_EQ(get_key(rig.ui, false), (Key{kKeyChar, 'q'}));
    EXPECT_EQ(rig.dev->remaining(), 0u);
}

struct CountingTable {
    DispatchTable table;
    std::array<int, kCommandCount> calls{};

    CountingTable() {
        for (int id = 0; id < kCommandCount; ++id) {
            table.commands[id] = [this, id](Ui&) {
                ++calls[id];
                return id == kCmdQuit ? CommandOutcome::kLeave : CommandOutcome::kBackToMenu;
            };
        }
    }
    int total() const {
        int n = 0;
        for (int c : calls) n += c;
        return n;
    }
};

TEST(MainMenuLoop, EscTwiceLeavesThroughTheExitQuestion) {
    CountingTable t;
    int questions = 0;
    // The first answer is No: back in the menu with Quit still current, so one Esc asks again.
    Rig rig("3<Enter>1C<Esc><Esc><Esc>");
    MenuState st;
    main_menu_loop(rig.ui, st, t.table, [&](Ui&) { return ++questions == 2; });
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(t.calls[kCmdViewEditTable], 1);
    EXPECT_EQ(t.calls[kCmdChangeTaxFile], 1);
    EXPECT_EQ(t.calls[kCmdQuit], 2);
    EXPECT_EQ(t.total(), 4);
    EXPECT_EQ(rig.dev->remaining(), 0u);
    EXPECT_TRUE(rig.stacks_empty());
}

TEST(MainMenuLoop, UnbuiltCommandShowsTheNoteAndComesBack) {
    CommandEnv env;
    DispatchTable table = build_dispatch_table(env);
    Rig rig("<Enter><snap><Enter>2<Down><Enter><snap><Space><Esc><Esc>");
    MenuState st;
    main_menu_loop(rig.ui, st, table, nullptr);
    ASSERT_EQ(rig.dev->dumps().size(), 2u);
    for (const std::string& dump : rig.dev->dumps()) {
        EXPECT_TRUE(shows(dump, kNotAvailableYet)) << dump;
        // The menu is still drawn under the note.
        EXPECT_NE(dump.find("Tax Tables"), std::string::npos);
        EXPECT_NE(dump.find("View/Edit Form"), std::string::npos);
    }
    EXPECT_EQ(st.menu, 1);
    EXPECT_EQ(st.entry, 6);
    EXPECT_TRUE(rig.stacks_empty());
}

TEST(RegisterGuard, RefusesWithoutDataAndWritesOnProtectedFile) {
    struct Case {
        bool loaded, protected_file, needs_write;
        bool allowed;
        std::string_view message;  // empty: no box
    } cases[] = {
        {false, false, false, false, kRegisterNotRead},
        {false, true, true, false, kRegisterNotRead},  // the first reason wins
        {true, true, true, false, kRegisterWriteProtected},
        {true, true, false, true, {}},
        {true, false, true, true, {}},
    };
    for (const Case& c : cases) {
        Rig rig(c.message.empty() ? "" : "<snap><Enter>");
        EXPECT_EQ(register_guard(rig.ui, c.loaded, c.protected_file, c.needs_write), c.allowed) << c.message;
        EXPECT_EQ(rig.dev->remaining(), 0u);
        if (c.message.empty()) {
            EXPECT_TRUE(rig.dev->dumps().empty());
            EXPECT_EQ(rig.dev->beep_count(), 0);
        } else {
            EXPECT_TRUE(shows(rig.last_dump(), c.message)) << rig.last_dump();
            EXPECT_EQ(rig.dev->beep_count(), 1);
        }
        EXPECT_TRUE(rig.stacks_empty());
    }
}

// The program's dispatch over bodies that count their calls.
struct Program {
    CommandEnv env;
    bool loaded = false, protected_file = false, writes_disabled = false;
    bool accept_months = false;
    std::array<int, 32> calls{};
    int pending_marks = 0;
    DispatchTable table;

    enum Slot { kBudget, kAskMonths, kApplyMonths, kPrefs, kAccounts, kExpenses, kIncomes, kReload,
                kLoans, kSavings, kSave, kValidate };

    std::function<void(Ui&)> counter(Slot s) { return [this, s](Ui&) { ++calls[s]; }; }

    Program() {
        env.register_loaded = [this] { return loaded; };
        env.register_write_protected = [this] { return protected_file; };
        env.tax_file_writes_disabled = [this] { return writes_disabled; };
        env.mark_register_linked_pending = [this](Ui&) { ++pending_marks; };
        CommandBodies& b = env.bodies;
        b.view_edit_budget = counter(kBudget);
        b.ask_months_with_actual = [this](Ui&) { ++calls[kAskMonths]; return accept_months; };
        b.apply_month_choice = counter(kApplyMonths);
        b.user_preferences = counter(kPrefs);
        b.account_editor = counter(kAccounts);
        b.expense_editor = counter(kExpenses);
        b.income_editor = counter(kIncomes);
        b.save_and_reload_register = counter(kReload);
        b.loan_analysis = counter(kLoans);
        b.savings_analysis = counter(kSavings);
        b.save_tax_file = counter(kSave);
        b.validate_tax_file = counter(kValidate);
        table = build_dispatch_table(env);
    }
};

TEST(Dispatch, RegisterCommandsWithAndWithoutRegisterData) {
    struct Case {
        CommandId id;
        bool needs_register, needs_write;
        std::vector<Program::Slot> runs;  // bodies run when allowed, in any order
    } cases[] = {
        {kCmdViewEditBudget, true, true, {Program::kBudget, Program::kApplyMonths}},
        {kCmdChangeMonths, true, false, {Program::kAskMonths}},  // not accepted: nothing applied
        {kCmdUserPreferences, false, false, {Program::kPrefs}},
        {kCmdAccounts, true, true, {Program::kAccounts, Program::kReload}},
        {kCmdExpenses, true, true, {Program::kExpenses, Program::kReload}},
        {kCmdIncomes, true, true, {Program::kIncomes, Program::kReload}},
        {kCmdLoans, true, false, {Program::kLoans}},
        {kCmdSavings, true, false, {Program::kSavings}},
    };
    // Register state: not loaded; loaded but write-protected; loaded and writable.
    for (int state = 0; state < 3; ++state) {
        for (const Case& c : cases) {
            Program p;
            p.loaded = state > 0;
            p.protected_file = state == 1;
            bool allowed = !c.needs_register || (p.loaded && !(c.needs_write && p.protected_file));
            Rig rig(allowed ? "" : "<snap><Enter>");
            EXPECT_EQ(dispatch_command(rig.ui, p.table, c.id), CommandOutcome::kBackToMenu);
            std::array<int, 32> want{};
            if (allowed) {
                for (Program::Slot s : c.runs) want[s] = 1;
            }
            EXPECT_EQ(p.calls, want) << "command " << c.id << " state " << state;
            int changes = allowed && c.needs_register ? 1 : 0;
            EXPECT_EQ(p.env.register_changes, changes) << "command " << c.id << " state " << state;
            EXPECT_EQ(p.pending_marks, changes);
            if (!allowed) {
                std::string_view msg = p.loaded ? kRegisterWriteProtected : kRegisterNotRead;
                EXPECT_TRUE(shows(rig.last_dump(), msg)) << rig.last_dump();
            }
            EXPECT_EQ(rig.dev->remaining(), 0u);
            EXPECT_TRUE(rig.stacks_empty());
        }
    }
}

TEST(Dispatch, AcceptedMonthChoiceIsApplied) {
    Program p;
    p.loaded = true;
    p.protected_file = true;  // read-only is enough
    p.accept_months = true;
    Rig rig("");
    dispatch_command(rig.ui, p.table, kCmdChangeMonths);
    EXPECT_EQ(p.calls[Program::kAskMonths], 1);
    EXPECT_EQ(p.calls[Program::kApplyMonths], 1);
    EXPECT_EQ(p.env.register_changes, 1);
}

TEST(Dispatch, TaxFileCommandsRefusedWhileWritesAreDisabled) {
    struct Case {
        CommandId id;
        Program::Slot body;
        std::string_view refusal;
    } cases[] = {
        {kCmdSaveTaxFile, Program::kSave, kSaveNotNecessary},
        {kCmdValidateTaxFile, Program::kValidate, kValidateNeedsWrite},
    };
    for (const Case& c : cases) {
        for (bool disabled : {false, true}) {
            Program p;
            p.writes_disabled = disabled;
            Rig rig(disabled ? "<snap><Enter>" : "");
            dispatch_command(rig.ui, p.table, c.id);
            EXPECT_EQ(p.calls[c.body], disabled ? 0 : 1) << c.refusal;
            if (disabled) {
                EXPECT_TRUE(shows(rig.last_dump(), c.refusal));
            }
            EXPECT_EQ(rig.dev->beep_count(), disabled ? 1 : 0);
            EXPECT_EQ(rig.dev->remaining(), 0u);
        }
    }
}

TEST(Dispatch, UnbuiltCommandsShowTheNoteAndChangeNothing) {
    // Nothing built: every entry but Quit shows the note (register commands
    // after their guard) and leaves the register data alone.
    CommandEnv env;
    bool loaded = true;
    env.register_loaded = [&] { return loaded; };
    int marks = 0;
    env.mark_register_linked_pending = [&](Ui&) { ++marks; };
    DispatchTable table = build_dispatch_table(env);
    for (int id = 0; id < kCommandCount; ++id) {
        Rig rig(id == kCmdQuit ? "" : "<snap><Enter>");
        CommandOutcome out = dispatch_command(rig.ui, table, static_cast<CommandId>(id));
        EXPECT_EQ(out, id == kCmdQuit ? CommandOutcome::kLeave : CommandOutcome::kBackToMenu) << id;
        if (id != kCmdQuit) {
            EXPECT_TRUE(shows(rig.last_dump(), kNotAvailableYet)) << id;
        }
        EXPECT_EQ(rig.dev->remaining(), 0u) << id;
    }
    EXPECT_EQ(env.register_changes, 0);
    EXPECT_EQ(marks, 0);

    // An empty slot of a hand-made table behaves the same.
    DispatchTable empty;
    Rig rig("<snap><Enter>");
    EXPECT_EQ(dispatch_command(rig.ui, empty, kCmdPrintForms), CommandOutcome::kBackToMenu);
    EXPECT_TRUE(shows(rig.last_dump(), kNotAvailableYet));
}

TEST(Dispatch, SlotsFilledAfterTheTableIsBuiltAreUsed) {
    CommandEnv env;
    DispatchTable table = build_dispatch_table(env);
    int runs = 0;
    env.bodies.clone_form = [&](Ui&) { ++runs; };
    Rig rig("");
    dispatch_command(rig.ui, table, kCmdCloneForm);
    EXPECT_EQ(runs, 1);
}

TEST(Dispatch, ChangeSystemDateFromTheFileMenu) {
    Clock clock;
    DateContext dates;
    dates.register_year = 1989;
    int today_day = 0;
    std::string today_text;
    ASSERT_TRUE(set_system_date(clock, dates, to_day_number(1989, 6, 15), today_day, today_text));
    CommandEnv env;
    bind_new_system_date(env.bodies, clock, dates, today_day, today_text);
    DispatchTable table = build_dispatch_table(env);

    std::string erase;
    for (int i = 0; i < 22; ++i) erase += "<BS>";
    // D is the hot letter of "change system Date"; Esc once more reaches Quit.
    Rig rig("1D" + erase + "9/24/86<Enter><Esc><Esc>");
    MenuState st;
    main_menu_loop(rig.ui, st, table, nullptr);
    EXPECT_EQ(today_day, to_day_number(1986, 9, 24));
    EXPECT_EQ(today(clock), to_day_number(1986, 9, 24));
    EXPECT_EQ(rig.dev->remaining(), 0u);
    EXPECT_TRUE(rig.stacks_empty());
}

// Random keys and clicks: the menu must neither crash nor leave windows or
// screen saves behind.
TEST(MainMenuLoop, RandomKeysKeepWindowsBalanced) {
    const char* keys[] = {"<Enter>", "<Esc>", "<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>",
                          "<F1>", "<F2>", "<F10>", "<Tab>", "<PgUp>", "<Del>", "<BS>", "<A-s>", "<rclick>",
                          "<Space>", "!", "/"};
    std::mt19937 rng(19890401);
    std::string script;
    for (int i = 0; i < 3000; ++i) {
        int kind = static_cast<int>(rng() % 4);
        if (kind == 0) {
            script += keys[rng() % std::size(keys)];
        } else if (kind == 1) {
            script += static_cast<char>('0' + rng() % 10);
        } else if (kind == 2) {
            char c = static_cast<char>('a' + rng() % 26);
            if (rng() % 2) c = static_cast<char>(c - 'a' + 'A');
            script += c;
        } else {
            // Mostly where the menu is.
            int row = rng() % 3 ? 1 + static_cast<int>(rng() % 12) : 1 + static_cast<int>(rng() % 25);
            int col = 1 + static_cast<int>(rng() % 80);
            script += "<click:" + std::to_string(row) + "," + std::to_string(col) + ">";
        }
    }
    script += "<Esc><Esc>";

    CountingTable t;
    Rig rig(script);
    int calculator = 0;
    rig.ui.hooks.calculator = [&](Ui& ui) {
        ++calculator;
        int w = open_window(ui, 24, 1, 2, 30, 0);
        if (w) close_window(ui, w, true);
    };
    MenuState st;
    int questions = 0;
    main_menu_loop(rig.ui, st, t.table, [&](Ui&) {
        ++questions;
        return rig.dev->remaining() == 0;
    });
    EXPECT_EQ(rig.dev->remaining(), 0u);
    EXPECT_TRUE(rig.stacks_empty());
    EXPECT_EQ(questions, t.calls[kCmdQuit]);
    EXPECT_GT(t.total(), 100);
    EXPECT_GT(calculator, 0);
    EXPECT_GE(st.menu, 1);
    EXPECT_LE(st.menu, kMainMenuCount);
}

}  // namespace
}  // namespace orvek
