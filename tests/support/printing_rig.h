// Shared helpers for the printing tests: a scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvek::test {

// Makes a new folder under /tmp for one object's lifetime and deletes it with its contents
// afterwards; file names are appended directly to its path.
struct ScratchDir {
    std::string path;  // ends in "/"
    ScratchDir() {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/orvek_print_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = std::string(made ? made : "/tmp") + "/";
    }
    ~ScratchDir() {
        // Takes the error, so a failed removal doesn't throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + name, std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as empty; exists() tells a missing one from an empty one.
    std::string read(const std::string& name) const {
        std::ifstream in(path + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path + name); }
};

}  // namespace orvek::test
