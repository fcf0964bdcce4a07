#include "util/text_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace orvek {
namespace {

// Standard output and error sent to one file, as 2>&1 does: a message
// comes after the output written before it, although the output is
// buffered and the messages are not.
TEST(TextSink, MessagesFollowTheOutputBeforeThemInOneFile) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::FILE* out_file = fdopen(dup(fileno(file)), "w");
    std::FILE* err_file = fdopen(dup(fileno(file)), "w");
    ASSERT_NE(out_file, nullptr);
    ASSERT_NE(err_file, nullptr);
    std::setvbuf(out_file, nullptr, _IOFBF, 4096);
    std::setvbuf(err_file, nullptr, _IONBF, 0);
    TextSink out = file_sink(out_file), err = file_sink(err_file, out_file);
    out << "form,cell\n" << std::string("F1,C1") << '\n';
    err << "orvek: " << 'x' << "\n";
    out << "F1,C2\n";
    std::fclose(out_file);
    std::fclose(err_file);
    std::rewind(file);
    char buffer[128] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, n), "form,cell\nF1,C1\norvek: x\nF1,C2\n");
}

TEST(TextSink, StringSinkKeepsEverythingInOrder) {
    std::string text = "kept ";
    TextSink sink = string_sink(text);
    sink << "a" << 'b' << std::string("cd") << std::string_view("e\n");
    EXPECT_EQ(text, "kept abcde\n");
}

}  // namespace
}  // namespace orvek
