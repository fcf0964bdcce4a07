#include <gtest/gtest.h>

#include <string>

#include "batch/batch.h"

namespace orvek {
namespace {

// Fields come in code page 437 and leave in UTF-8; quoting works on what
// leaves, so a letter above ASCII never needs it.
TEST(BatchFields, CsvQuotingOfCodePageText) {
    struct Row {
        std::string text, field;
    } rows[] = {
        {"", ""},
        {"Dollar amount", "Dollar amount"},  // blanks inside are no reason
        {" 2", "\" 2\""},
        {"Pat ", "\"Pat \""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"one\r\ntwo", "\"one\r\ntwo\""},
        {"one\ntwo", "\"one\ntwo\""},
        {"C:\\TAX\t1", "C:\\TAX\t1"},
        {"Caf\x82", "Café"},
        {"M\x81ller, \"Zo\x89\"", "\"Müller, \"\"Zoë\"\"\""},
        {"\xFF", "\u00A0"},  // a no-break space is not a blank to quote
        {"\xC9\xCD\xBB", "╔═╗"},
    };
    for (const Row& r : rows) EXPECT_EQ(csv_field(r.text), r.field) << testing::PrintToString(r.text);
}

TEST(BatchFields, JsonStringsOfCodePageText) {
    struct Row {
        std::string text, json;
    } rows[] = {
        {"", "\"\""},
        {"Caf\x82 \xAB", "\"Café ½\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"one\r\ntwo\t", "\"one\\r\\ntwo\\t\""},
        {std::string("\x00\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"\x80\xE1\xFF", "\"Çß\u00A0\""},
        {"~ }", "\"~ }\""},
    };
    for (const Row& r : rows) EXPECT_EQ(json_string(r.text), r.json) << testing::PrintToString(r.text);
}

}  // namespace
}  // namespace orvek
