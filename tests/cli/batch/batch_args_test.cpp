#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch.h"

namespace orvek {
namespace {

TEST(BatchArgs, WhatTheCommandLineAsksFor) {
    struct Row {
        std::vector<std::string> args;
        bool batch;
        BatchMode mode;
        std::string error;  // empty: good usage
    } rows[] = {
        {{"TELMIR.TAX"}, false, BatchMode::None, "say --export=csv, --export=json, --print or --recalc"},
        {{"g", "-x"}, false, BatchMode::None, "say --export=csv, --export=json, --print or --recalc"},
        {{"--help"}, true, BatchMode::Help, ""},
        {{"-h"}, true, BatchMode::Help, ""},
        {{"--version"}, true, BatchMode::Version, ""},
        {{"--bogus", "--version"}, true, BatchMode::Version, ""},  // help and version win
        {{"--export=csv", "A.TAX", "--help"}, true, BatchMode::Help, ""},
        {{"--export=csv", "A.TAX"}, true, BatchMode::ExportCsv, ""},
        {{"--frobnicate"}, true, BatchMode::None, "unknown option --frobnicate"},
        // An unknown option is not taken for the tax file name.
        {{"--recalc", "--A.TAX"}, true, BatchMode::Recalc, "unknown option --A.TAX"},
        {{"--"}, true, BatchMode::None, "unknown option --"},
        {{"--export=csv"}, true, BatchMode::ExportCsv, "no tax file named"},
    };
    for (const Row& r : rows) {
        std::string what = testing::PrintToString(r.args);
        EXPECT_EQ(wants_batch(r.args), r.batch) << what;
        BatchOptions o = parse_batch_args(r.args);
        EXPECT_EQ(o.mode, r.mode) << what;
        EXPECT_EQ(o.error, r.error) << what;
    }
}

TEST(BatchArgs, HelpVersionAndBadUsageOutput) {
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string out_starts, err;
    } rows[] = {
        {{"--version"}, 0, "orvek 4.01\n", ""},
        {{"-h"}, 0, "Usage: orvek [TAXFILE] [G]\n", ""},
        {{"--bogus", "A.TAX"}, 2, "", "orvek: unknown option --bogus\nTry 'orvek --help' for more information.\n"},
    };
    for (const Row& r : rows) {
        std::string out_text, err_text;
        TextSink out = string_sink(out_text), err = string_sink(err_text);
        EXPECT_EQ(run_batch(parse_batch_args(r.args), out, err), r.code);
        EXPECT_EQ(out_text.substr(0, r.out_starts.size()), r.out_starts);
        if (r.out_starts.empty()) {
            EXPECT_EQ(out_text, "");
        }
        EXPECT_EQ(err_text, r.err);
    }
}

}  // namespace
}  // namespace orvek
