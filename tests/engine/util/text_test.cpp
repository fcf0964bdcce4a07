/*
 * Checks the string helpers by table and by example: case mapping, comparison, trimming, padding,
 * editing in place and word moves. Positions count from 1, and a search that finds nothing gives
 * 0. The editing tests carry one string through successive calls, so each expected value depends
 * on the calls above it, and a step put in between changes the later ones.
 */
#include "util/text.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(CaseMapping, AsciiAndCodePage437Pairs) {
    struct Case {
        unsigned char lower, upper;
    } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0xA4, 0xA5}, {0x87, 0x80}};
    for (const auto& c : pairs) {
        // Plain char may be signed. Without the cast back to unsigned char, 0x8E could come out as
        // -114 and never equal 142.
        EXPECT_EQ(static_cast<unsigned char>(upper_char(static_cast<char>(c.lower))), c.upper) << int(c.lower);
        EXPECT_EQ(static_cast<unsigned char>(lower_char(static_cast<char>(c.upper))), c.lower) << int(c.upper);
    }
    // No capital form in the set, box characters and punctuation stay as they are.
    for (int c : {0x83, 0x85, 0xC4, 0xB1, int('1'), int('@'), int('{')})
        EXPECT_EQ(static_cast<unsigned char>(upper_char(static_cast<char>(c))), c) << c;
    // A hex escape takes in every hex digit that follows it. The x and X here end it, but a letter
    // from a to f would become part of the number.
    EXPECT_EQ(to_upper("tax\x84x 1"), "TAX\x8EX 1");
}

TEST(EqualNames, CaseAndTrailingBlanks) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Sched A", "SCHED A  ", true},
        {"line1", "LINE1", true},
        {" line1", "line1", false},  // leading blanks count
        {"line1", "line12", false},
        {"", "   ", true},
        {"M\x84rz", "M\x8ERZ", true},
        {"ab", "a b", false},
    };
    for (const auto& c : cases) {
        // Both orders are tried because only one side has the trailing blanks or the capitals, and
        // the answer must not depend on which.
        EXPECT_EQ(equal_names(c.a, c.b), c.equal) << c.a << "|" << c.b;
        EXPECT_EQ(equal_names(c.b, c.a), c.equal) << c.b << "|" << c.a;
    }
}

TEST(PrefixMatch, ShorterLengthIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"S", "September", true}, {"sept", "Sep", true}, {"Ju", "June", true},
        {"Jx", "June", false},    {"", "June", false},   {"June", "", false},
    };
    // "sept" and "Sep" are compared over three characters. An empty text matches nothing, although
    // no character of it differs.
    for (const auto& c : cases) EXPECT_EQ(prefix_match(c.a, c.b), c.match) << c.a << "|" << c.b;
}

TEST(Trim, BlanksOnly) {
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_EQ(trim_left("  a b  "), "a b  ");
    EXPECT_EQ(trim_right("  a b  "), "  a b");
    EXPECT_EQ(trim("    "), "");
    EXPECT_EQ(trim("\tx"), "\tx");
}

TEST(Padding, CutPadJustify) {
    EXPECT_EQ(pad_or_cut("abc", 5), "abc  ");
    EXPECT_EQ(pad_or_cut("abcdef", 3), "abc");
    EXPECT_EQ(pad_or_cut("abc", -1), "");
    EXPECT_EQ(right_justify("42", 5), "   42");
    EXPECT_EQ(right_justify("123456", 3), "123456");  // never loses characters
    EXPECT_EQ(blanks(3), "   ");
    EXPECT_EQ(blanks(-2), "");
    // A request for 500 blanks is held to 132.
    EXPECT_EQ(blanks(500).size(), 132u);
    EXPECT_EQ(centre_into("----------", "ab"), "----ab----");
    EXPECT_EQ(centre_into("---", "abcdef"), "abc");
    EXPECT_EQ(copy_max("abcdef", 4), "abcd");
    std::string d = "abc";
    append_max(d, "defgh", 6);
    EXPECT_EQ(d, "abcdef");
    // The limit applies to the whole result, not just to the added part: d already has 6
    // characters and is cut to 4.
    append_max(d, "x", 4);
    EXPECT_EQ(d, "abcd");
}

TEST(EditingHelpers, PositionsAreOneBasedAndClipped) {
    std::string t = "abcdef";
    // Overwriting never lengthens the text: from position 5 of 6 there is room for X and Y, and Z
    // is dropped.
    overwrite_at(t, 5, "XYZ");
    EXPECT_EQ(t, "abcdXY");
    overwrite_at(t, 7, "Q");  // past the end: nothing
    overwrite_at(t, 0, "Q");
    EXPECT_EQ(t, "abcdXY");

    t = "abc";
    insert_char('X', t, 1);
    EXPECT_EQ(t, "Xabc");
    // Unlike overwriting, an insertion past the end is not ignored; the character goes on the end.
    insert_char('Y', t, 99);
    EXPECT_EQ(t, "XabcY");
    insert_text("--", t, 3);
    EXPECT_EQ(t, "Xa--bcY");

    delete_chars(t, 2, 3);
    EXPECT_EQ(t, "XbcY");
    delete_chars(t, 3, 50);
    EXPECT_EQ(t, "Xb");
    delete_char(t, 5);
    delete_char(t, 0);
    EXPECT_EQ(t, "Xb");
    delete_char(t, 1);
    EXPECT_EQ(t, "b");

    EXPECT_EQ(substring("abcdef", 2, 3), "bcd");
    EXPECT_EQ(substring("abcdef", 5, 10), "ef");
    EXPECT_EQ(substring("abcdef", 7, 1), "");
    // A substring is held to 80 characters, even where 100 are asked for and present.
    EXPECT_EQ(substring(std::string(100, 'x'), 1, 100).size(), 80u);

    EXPECT_EQ(position_of('c', "abcabc"), 3);
    EXPECT_EQ(position_of('z', "abc"), 0);
    EXPECT_EQ(find_text("TOD", "x @today()"), 4);
    EXPECT_EQ(find_text("abc", "ab"), 0);
    EXPECT_EQ(find_text("", "ab"), 0);
}

TEST(WordMoves, NextAndPreviousStarts) {
    // The words start at 1, 6, 10 and 14, as the hyphen separates words too. The text has 15
    // characters, so 16 is the place just after it, where a move from the last word ends.
    const std::string t = "net  tax-due 12";
    struct Next {
        int from, to;
    } nexts[] = {{1, 6}, {3, 6}, {4, 6}, {6, 10}, {10, 14}, {14, 16}, {16, 16}, {0, 6}};
    for (const auto& c : nexts) EXPECT_EQ(next_word(t, c.from, 78), c.to) << c.from;
    EXPECT_EQ(next_word(t, 14, 15), 15);  // held within n
    struct Prev {
        int from, to;
    } prevs[] = {{16, 14}, {14, 10}, {12, 10}, {10, 6}, {6, 1}, {2, 1}, {1, 1}, {99, 14}};
    // From inside a word the move goes to that word's own start, 12 to 10; from a start it goes to
    // the word before, 14 to 10.
    for (const auto& c : prevs) EXPECT_EQ(previous_word(t, c.from), c.to) << c.from;
}

}  // namespace
}  // namespace orvek
