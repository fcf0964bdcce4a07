/*
 * Runs parse_key_script over tables of script text and compares the ScriptItem list, or the error
 * message, with what each row expects. Scripts made only of keys go through keys_of and are
 * compared as text made by show. The tests for clicks, errors and mouse reports call the parser
 * directly, because they look at other fields of the items or at the failure itself. Each parse
 * gets its own item list and error string, so no row depends on the one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/device/key_script.h"

namespace orvek {
namespace {

// The checks in here are non-fatal because gtest's ASSERT macros need a function returning void.
// After a failed parse the caller therefore still gets a list, built from whatever items are
// there.
std::vector<RawKey> keys_of(const std::string& script) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_TRUE(parse_key_script(script, items, error)) << script << ": " << error;
    std::vector<RawKey> keys;
    for (const ScriptItem& item : items) {
        // An item of another kind is reported, yet its key is still appended, so the caller's
        // comparison may fail as well.
        EXPECT_EQ(item.kind, ScriptItem::kKey) << script;
        keys.push_back(item.key);
    }
    return keys;
}

// Writes both fields as numbers, so unprintable characters stay readable in a failure message:
// {'a', 30} becomes "{97,30}". An empty list gives an empty string.
std::string show(const std::vector<RawKey>& keys) {
    std::string s;
    for (RawKey k : keys) s += "{" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "}";
    return s;
}

// Both halves of a key matter. "1" and "!" share scan 2 and differ in ch, while <Enter> and <C-m>
// share ch 13 and differ in scan, 28 against 50. Control letters give their place in the alphabet
// whatever their case, so <C-Z> is 26, but <C-c> is the exception and yields the break key.
// Function keys run in blocks of ten: <S-F1> is 84 and <S-F10> is 84 + 9 = 93, with the Ctrl block
// starting at 94.
TEST(KeyScript, NamesAndCharactersBecomePcKeys) {
    struct Case {
        std::string script;
        std::vector<RawKey> keys;
    } cases[] = {
        {"aqlm", {{'a', 30}, {'q', 16}, {'l', 38}, {'m', 50}}},
        {"A1!", {{'A', 30}, {'1', 2}, {'!', 2}}},
        {" ,./;'[]\\`-=", {{' ', 57}, {',', 51}, {'.', 52}, {'/', 53}, {';', 39}, {'\'', 40},
                           {'[', 26}, {']', 27}, {'\\', 43}, {'`', 41}, {'-', 12}, {'=', 13}}},
        {"<Enter><Esc><Tab><S-Tab>", {{13, 28}, {27, 1}, {9, 15}, {0, 15}}},
        {"<BS><C-BS>", {{8, 14}, {127, 14}}},
        {"<Up><Down><Left><Right>", {{0, 72}, {0, 80}, {0, 75}, {0, 77}}},
        {"<Home><End><PgUp><PgDn><Ins><Del>", {{0, 71}, {0, 79}, {0, 73}, {0, 81}, {0, 82}, {0, 83}}},
        {"<F1><F2><F9><F10>", {{0, 59}, {0, 60}, {0, 67}, {0, 68}}},
        {"<S-F1><S-F10><C-F1><C-F10><A-F1><A-F10>", {{0, 84}, {0, 93}, {0, 94}, {0, 103}, {0, 104}, {0, 113}}},
        {"<C-a><C-l><C-m><C-Z>", {{1, 30}, {12, 38}, {13, 50}, {26, 44}}},
        {"<A-q><A-M><A-z>", {{0, 16}, {0, 50}, {0, 44}}},
        {"<C-Left><C-Right><C-PrtSc>", {{0, 115}, {0, 116}, {0, 114}}},
        {"<C-c><C-Break>", {{0, kBreakScan}, {0, kBreakScan}}},
        {"<lt><LT>>", {{'<', 51}, {'<', 51}, {'>', 52}}},  // ">" alone is plain text
        {"<enter><ESC><pgdn>", {{13, 28}, {27, 1}, {0, 81}}},  // names ignore case
        {"a\nb\r\nc\n", {{'a', 30}, {'b', 48}, {'c', 46}}},    // line breaks are not keys
        {"é▒Ñ", {{130, 0}, {177, 0}, {165, 0}}},               // code page 437 characters
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(keys_of(c.script)), show(c.keys)) << c.script;
    }
}

TEST(KeyScript, ClicksAndSnaps) {
    std::vector<ScriptItem> items;
    std::string error;
    ASSERT_TRUE(parse_key_script("<click:25,80><rclick>x<snap><rclick:3, 4><click:1,1>", items, error)) << error;
    // Fatal, since the lines below index up to items[5].
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, ScriptItem::kClick);
    EXPECT_EQ(items[0].buttons, 1);
    // Rows and columns count from 1, so 25,80 is the last cell accepted and 1,1 the first.
    EXPECT_EQ(items[0].row, 25);
    EXPECT_EQ(items[0].col, 80);
    EXPECT_EQ(items[1].kind, ScriptItem::kClick);
    EXPECT_EQ(items[1].buttons, 2);
    EXPECT_EQ(items[1].row, 0);  // right click where the pointer is
    EXPECT_EQ(items[2].kind, ScriptItem::kKey);
    EXPECT_EQ(items[3].kind, ScriptItem::kSnap);
    EXPECT_EQ(items[4].buttons, 2);
    EXPECT_EQ(items[4].row, 3);
    EXPECT_EQ(items[4].col, 4);
    EXPECT_EQ(items[5].row, 1);
}

// The position is that of the opening "<", counted in the script as written: in "xy<Enter><F11x>"
// the bad name starts at column 10, after two letters and the seven characters of <Enter>. A click
// outside the screen gets the same message as a misspelt name.
TEST(KeyScript, ErrorsNameTheirPosition) {
    struct Case {
        std::string script;
        std::string error;
    } cases[] = {
        {"ab<Foo>", "line 1, column 3: unknown key name <Foo>"},
        {"abc\n\nxy<Enter><F11x>", "line 3, column 10: unknown key name <F11x>"},
        {"é<Bogus>", "line 1, column 2: unknown key name <Bogus>"},  // columns count characters
        {"<C-1>", "line 1, column 1: unknown key name <C-1>"},
        {"<S-a>", "line 1, column 1: unknown key name <S-a>"},
        {"<F0>", "line 1, column 1: unknown key name <F0>"},
        {"<click:26,1>", "line 1, column 1: unknown key name <click:26,1>"},  // off the screen
        {"<click:0,5>", "line 1, column 1: unknown key name <click:0,5>"},
        {"<click:5>", "line 1, column 1: unknown key name <click:5>"},
        {"<>", "line 1, column 1: unknown key name <>"},
        {"x\n a < b", "line 2, column 4: \"<\" without a closing \">\" (write <lt> for a literal \"<\")"},
        {"ab<Enter\n>", "line 1, column 3: \"<\" without a closing \">\" (write <lt> for a literal \"<\")"},
        {"a\tb", "line 1, column 2: control character 9 (use a key name such as <Tab>)"},
        {"x€", "line 1, column 2: character € is not in code page 437"},
        {"ok\xC3", "line 1, column 3: not valid UTF-8"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptItem> items;
        std::string error;
        EXPECT_FALSE(parse_key_script(c.script, items, error)) << c.script;
        // The whole message is compared, so a change of wording in the parser has to be made in
        // the table too.
        EXPECT_EQ(error, c.error) << c.script;
    }
}

// The sgr form gives button, column, row, whereas the table and the wheel names put the row first:
// "<sgr:0;50;6M>" is row 6, column 50. Button codes 0 and 2 become buttons 1 and 2.
TEST(KeyScript, SgrMouseReports) {
    struct Row {
        const char* script;
        bool parses;
        ScriptItem::Kind kind;
        int buttons, row, col;
        // Rows that leave this out still check that a press or release carries no wheel step.
        int wheel = 0;
    } rows[] = {
        {"<sgr:0;50;6M>", true, ScriptItem::kPress, 1, 6, 50},
        {"<sgr:0;50;6m>", true, ScriptItem::kRelease, 1, 6, 50},  // lower-case m: the release
        {"<SGR:2;80;25M>", true, ScriptItem::kPress, 2, 25, 80},
        {"<sgr:32;5;5M>", false, ScriptItem::kKey, 0, 0, 0},      // motion
        {"<sgr:64;5;7M>", true, ScriptItem::kWheel, 0, 7, 5, -1},  // button 4: the wheel up
        {"<sgr:65;5;7M>", true, ScriptItem::kWheel, 0, 7, 5, 1},   // button 5: down
        {"<sgr:66;5;5M>", false, ScriptItem::kKey, 0, 0, 0},      // the wheel sideways
        {"<sgr:64;81;5M>", false, ScriptItem::kKey, 0, 0, 0},     // a wheel off the screen
        {"<sgr:1;5;5M>", false, ScriptItem::kKey, 0, 0, 0},       // middle button
        {"<sgr:0;81;1M>", false, ScriptItem::kKey, 0, 0, 0},      // off the screen
        {"<sgr:0;5;5>", false, ScriptItem::kKey, 0, 0, 0},        // no final letter
        {"<sgr:0;5;5Mx>", false, ScriptItem::kKey, 0, 0, 0},      // more than one report
        {"<wheel-up:3,4>", true, ScriptItem::kWheel, 0, 3, 4, -1},
        {"<Wheel-Down:25, 80>", true, ScriptItem::kWheel, 0, 25, 80, 1},
        {"<wheel-down:26,1>", false, ScriptItem::kKey, 0, 0, 0},  // off the screen
        {"<wheel-up>", false, ScriptItem::kKey, 0, 0, 0},         // the cell is needed
    };
    for (const Row& r : rows) {
        std::vector<ScriptItem> items;
        std::string error;
        // Fatal, because a script that unexpectedly failed might leave no items[0] to read; the
        // rows after it are then not run.
        ASSERT_EQ(parse_key_script(r.script, items, error), r.parses) << r.script << " " << error;
        // For rejected scripts the kind and the zeros in the table are only fillers and are not
        // compared.
        if (!r.parses) continue;
        ASSERT_EQ(items.size(), 1u) << r.script;
        EXPECT_EQ(items[0].kind, r.kind) << r.script;
        EXPECT_EQ(items[0].buttons, r.buttons) << r.script;
        EXPECT_EQ(items[0].row, r.row) << r.script;
        EXPECT_EQ(items[0].col, r.col) << r.script;
        EXPECT_EQ(items[0].wheel, r.wheel) << r.script;
    }
}

}  // namespace
}  // namespace orvek
