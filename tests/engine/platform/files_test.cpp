#include "support/ordinary_user.h"
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvek {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvek_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        clear_faults();
    }
    void TearDown() override {
        clear_faults();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    void put(const std::string& rel, const std::string& content) {
        fs::create_directories(fs::path(dir + "/" + rel).parent_path());
        std::ofstream(dir + "/" + rel, std::ios::binary) << content;
    }
    std::string slurp(const std::string& rel) {
        std::ifstream in(dir + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temp dir written the DOS way.
    std::string dos(const std::string& rel) {
        std::string s = dir + "\\" + rel;
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }
    std::string dir;
};

TEST_F(FilesTest, ResolvesDosNamesCaseInsensitivelyComponentByComponent) {
    put("Data/TELMIR.TAX", "x");
    put("lower/telmir.cfg", "y");
    struct Row {
        std::string name;      // relative to the temp dir, DOS style
        std::string expected;  // relative path on disk
    } rows[] = {
        {"Data\\TELMIR.TAX", "Data/TELMIR.TAX"},   // exact
        {"data\\telmir.tax", "Data/TELMIR.TAX"},   // both components differ in case
        {"DATA/Telmir.Tax", "Data/TELMIR.TAX"},    // forward slash accepted too
        {"LOWER\\TELMIR.CFG", "lower/telmir.cfg"},
        {"data\\NEW.TAX", "Data/NEW.TAX"},         // missing file keeps the typed case
        {"nowhere\\Sub\\f.txt", "nowhere/Sub/f.txt"},  // missing folder: the rest as typed
        {"data\\\\telmir.tax", "Data/TELMIR.TAX"},  // doubled separator
        {"data\\", "Data/"},                         // a folder keeps its trailing separator
        {".\\data\\..\\Data\\telmir.tax", "./Data/../Data/TELMIR.TAX"},
    };
    for (const Row& row : rows) {
        std::string path;
        ASSERT_TRUE(resolve_path(dos(row.name), path)) << row.name;
        EXPECT_EQ(path, dir + "/" + row.expected) << row.name;
    }
}

TEST_F(FilesTest, ExactMatchWinsOverCaseVariants) {
    put("MIXED.TXT", "upper");
    put("Mixed.txt", "mixed");
    std::string path;
    ASSERT_TRUE(resolve_path(dos("Mixed.txt"), path));
    EXPECT_EQ(path, dir + "/Mixed.txt");
    ASSERT_TRUE(resolve_path(dos("MIXED.TXT"), path));
    EXPECT_EQ(path, dir + "/MIXED.TXT");
    // No exact match: the lowest name in byte order, whatever the directory order.
    ASSERT_TRUE(resolve_path(dos("mixed.TXT"), path));
    EXPECT_EQ(path, dir + "/MIXED.TXT");
}

TEST_F(FilesTest, RelativeNamesResolveFromTheCurrentFolder) {
    put("Sub/Report.OUT", "z");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string path;
    bool ok = resolve_path("sub\\report.out", path);
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(path, "Sub/Report.OUT");
}

TEST_F(FilesTest, DriveLettersAndEmptyNamesDoNotResolve) {
    for (const char* name : {"C:\\TELMIR.TAX", "a:", "A:TELMIR.TAX", "z:/x", ""}) {
        std::string path = "unchanged";
        EXPECT_FALSE(resolve_path(name, path)) << name;
        EXPECT_EQ(path, "unchanged") << name;
    }
    bool exists = true;
    int64_t size = 7;
    EXPECT_FALSE(file_lookup("C:\\TELMIR.TAX", exists, size));
    FileHandle h;
    EXPECT_FALSE(file_create("C:\\TELMIR.TAX", h));
    EXPECT_FALSE(h.is_open());
    EXPECT_EQ(free_space("C:\\"), -1);
    EXPECT_FALSE(directory_exists("C:\\"));
}

TEST_F(FilesTest, CreateOpenReadWriteSeek) {
    put("old.tax", "previous content");
    FileHandle h;
    ASSERT_TRUE(file_create(dos("OLD.TAX"), h));  // found ignoring case, then emptied
    EXPECT_EQ(file_size(h), 0);
    ASSERT_EQ(file_write(h, "0123456789", 10), 10);
    EXPECT_EQ(file_seek(h, 4), 4);
    char buf[16] = {};
    EXPECT_EQ(file_read(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "456");
    // Fewer bytes at the end of the file, none beyond it.
    EXPECT_EQ(file_seek(h, 8), 8);
    EXPECT_EQ(file_read(h, buf, 5), 2);
    EXPECT_EQ(file_read(h, buf, 5), 0);
    EXPECT_EQ(file_seek(h, 0, true), 10);
    EXPECT_EQ(file_seek(h, -3, true), 7);
    EXPECT_EQ(file_seek(h, -1), -1);
    EXPECT_EQ(file_size(h), 10);
    EXPECT_TRUE(file_close(h));
    EXPECT_FALSE(h.is_open());
    EXPECT_EQ(slurp("old.tax"), "0123456789");
    EXPECT_FALSE(file_close(h));  // closing twice is an error, not a crash
    EXPECT_EQ(file_read(h, buf, 1), -1);
    EXPECT_EQ(file_write(h, buf, 1), -1);
    EXPECT_EQ(file_seek(h, 0), -1);

    EXPECT_FALSE(file_open(dos("missing.tax"), OpenMode::ReadWrite, h));
    EXPECT_FALSE(file_open(dos("missing.tax"), OpenMode::ReadOnly, h));
    EXPECT_FALSE(h.is_open());
    EXPECT_FALSE(file_open(dir, OpenMode::ReadOnly, h));  // a folder is not a file
}

// A new file never takes the place of one that exists, in whatever case
// its name was typed; a name that is free is created empty.
TEST_F(FilesTest, CreateNewRefusesATakenName) {
    put("next.tax", "kept");
    FileHandle h;
    EXPECT_FALSE(file_create_new(dos("next.tax"), h));
    EXPECT_FALSE(file_create_new(dos("NEXT.TAX"), h));
    EXPECT_FALSE(h.is_open());
    EXPECT_EQ(slurp("next.tax"), "kept");
    ASSERT_TRUE(file_create_new(dos("OTHER.TAX"), h));
    EXPECT_EQ(file_size(h), 0);
    ASSERT_EQ(file_write(h, "new", 3), 3);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(slurp("OTHER.TAX"), "new");
    inject_fault(FaultOp::Create, 1, FaultKind::Fail);
    EXPECT_FALSE(file_create_new(dos("THIRD.TAX"), h));
    EXPECT_FALSE(fs::exists(dir + "/THIRD.TAX"));
}

TEST_F(FilesTest, ReadOnlyOpenCannotWriteAndAppendGoesToTheEnd) {
    put("telmir.out", "first\r\n");
    FileHandle h;
    ASSERT_TRUE(file_open(dos("TELMIR.OUT"), OpenMode::ReadOnly, h));
    EXPECT_EQ(file_write(h, "x", 1), -1);
    file_close(h);

    ASSERT_TRUE(file_open_append(dos("TELMIR.OUT"), h));
    file_seek(h, 0);  // appending ignores the position
    EXPECT_TRUE(write_text_line(h, "second"));
    file_close(h);
    EXPECT_EQ(slurp("telmir.out"), "first\r\nsecond\r\n");

    ASSERT_TRUE(file_open_append(dos("NEW.OUT"), h));  // a missing print file is created
    EXPECT_TRUE(write_text_line(h, ""));
    file_close(h);
    EXPECT_EQ(slurp("NEW.OUT"), "\r\n");
}

TEST_F(FilesTest, TextLines) {
    std::string longer(255, 'L');  // CR ends one read-ahead block, LF starts the next
    put("cfg", "a\r\nbb\r\n\r\n" + longer + "\r\nunix\nlast");
    FileHandle h;
    ASSERT_TRUE(file_open(dos("cfg"), OpenMode::ReadOnly, h));
    std::vector<std::string> lines;
    std::string line;
    while (read_text_line(h, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bb", "", longer, "unix", "last"}));
    EXPECT_FALSE(read_text_line(h, line));
    file_close(h);

    ASSERT_TRUE(file_create(dos("w"), h));
    EXPECT_TRUE(write_text_line(h, "Label=1"));
    EXPECT_TRUE(write_text_line(h, ""));
    file_close(h);
    EXPECT_EQ(slurp("w"), "Label=1\r\n\r\n");

    put("empty", "");
    ASSERT_TRUE(file_open(dos("empty"), OpenMode::ReadOnly, h));
    EXPECT_FALSE(read_text_line(h, line));
    file_close(h);
}

TEST_F(FilesTest, LookupReportsExistenceAndSize) {
    put("Data/TELMIR.REG", std::string(1234, 'r'));
    struct Row {
        std::string name;
        bool ok, exists;
        int64_t size;
    } rows[] = {
        {"data\\telmir.reg", true, true, 1234},
        {"data\\telmir.tax", true, false, 0},
        {"nodir\\telmir.tax", true, false, 0},
        {"data", true, false, 0},                      // a folder is no file of that name
        {"data\\telmir.reg\\x", true, false, 0},       // a file used as a folder
    };
    for (const Row& row : rows) {
        bool exists = !row.exists;
        int64_t size = -5;
        EXPECT_EQ(file_lookup(dos(row.name), exists, size), row.ok) << row.name;
        EXPECT_EQ(exists, row.exists) << row.name;
        EXPECT_EQ(size, row.size) << row.name;
    }
    EXPECT_TRUE(directory_exists(dos("DATA")));
    EXPECT_FALSE(directory_exists(dos("data\\telmir.reg")));
    EXPECT_FALSE(directory_exists(dos("none")));
    EXPECT_TRUE(directory_exists(""));  // the current folder
    EXPECT_TRUE(directory_writable(dos("data")));
    EXPECT_FALSE(directory_writable(dos("none")));
}

TEST_F(FilesTest, ReadOnlyFileIsWriteProtected) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root opens a 0444 file for writing regardless
    put("TELMIR.TAX", "tax");
    EXPECT_TRUE(file_writable(dos("telmir.tax")));
    ASSERT_EQ(chmod((dir + "/TELMIR.TAX").c_str(), 0444), 0);
    // The probe reads the cleared write bits, so this holds for every account.
    EXPECT_FALSE(file_writable(dos("telmir.tax")));
    EXPECT_FALSE(file_writable(dos("missing.tax")));
    EXPECT_FALSE(file_writable(dir));
    FileHandle h;
    EXPECT_TRUE(file_open(dos("telmir.tax"), OpenMode::ReadOnly, h));
    file_close(h);
    EXPECT_FALSE(file_open(dos("telmir.tax"), OpenMode::ReadWrite, h));
}

TEST_F(FilesTest, ReadOnlyFolderRefusesNewFiles) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root may create files in a 0555 folder
    fs::create_directory(dir + "/ro");
    ASSERT_EQ(chmod((dir + "/ro").c_str(), 0555), 0);
    EXPECT_FALSE(directory_writable(dos("ro")));
    FileHandle h;
    EXPECT_FALSE(file_create(dos("ro\\TELMIR.TAX"), h));
}

TEST_F(FilesTest, FreeSpaceOfFilesAndOfFilesNotYetCreated) {
    put("a.tax", "x");
    int64_t of_file = free_space(dos("a.tax"));
    EXPECT_GT(of_file, 0);
    EXPECT_GT(free_space(dos("not\\yet\\made.tax")), 0);
    EXPECT_GT(free_space(""), 0);
}

TEST_F(FilesTest, InjectedFaultsHitTheNthCallOnly) {
    FileHandle h;
    ASSERT_TRUE(file_create(dos("f"), h));
    ASSERT_EQ(file_write(h, "abcdefgh", 8), 8);

    inject_fault(FaultOp::Write, 2, FaultKind::Fail);
    inject_fault(FaultOp::Write, 3, FaultKind::Short);
    EXPECT_EQ(file_write(h, "12", 2), 2);
    EXPECT_EQ(file_write(h, "34", 2), -1);
    EXPECT_EQ(file_write(h, "5678", 4), 2);  // comes back short, as on a full disk
    EXPECT_EQ(file_write(h, "9", 1), 1);
    EXPECT_EQ(file_size(h), 13);

    inject_fault(FaultOp::Read, 1, FaultKind::Fail);
    inject_fault(FaultOp::Read, 2, FaultKind::Short);
    char buf[8];
    file_seek(h, 0);
    EXPECT_EQ(file_read(h, buf, 4), -1);
    EXPECT_EQ(file_read(h, buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(file_read(h, buf, 4), 4);

    inject_fault(FaultOp::Seek, 1, FaultKind::Fail);
    inject_fault(FaultOp::Seek, 2, FaultKind::Short);
    EXPECT_EQ(file_seek(h, 5), -1);
    int64_t reached = file_seek(h, 5);
    EXPECT_NE(reached, 5);
    EXPECT_GE(reached, 0);
    EXPECT_EQ(file_seek(h, 5), 5);

    inject_fault(FaultOp::Read, 1, FaultKind::Fail);
    clear_faults();
    EXPECT_EQ(file_read(h, buf, 1), 1);
    file_close(h);
}

TEST_F(FilesTest, MappingGivesTheBytesOrRefuses) {
    put("M.BIN", std::string("0123456789", 10));
    FileHandle h;
    ASSERT_TRUE(file_open(dir + "/M.BIN", OpenMode::ReadWrite, h));
    {
        FileMapping whole;
        ASSERT_TRUE(file_map(h, 10, whole));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.data), 10), "0123456789");
        EXPECT_FALSE(file_map(h, 10, whole)) << "a mapping is made once";
        file_unmap(whole);
        EXPECT_EQ(whole.data, nullptr);
        ASSERT_TRUE(file_map(h, 4, whole)) << "and again once given back";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.data), 4), "0123");
    }
    FileMapping too_long, none, faulted;
    EXPECT_FALSE(file_map(h, 11, too_long));  // past the end: the caller reads instead
    EXPECT_FALSE(file_map(h, 0, none));
    inject_fault(FaultOp::Seek, 5, FaultKind::Fail);  // any armed fault: the reads stay reads
    EXPECT_FALSE(file_map(h, 10, faulted));
    EXPECT_EQ(faulted.data, nullptr);
    clear_faults();
    file_close(h);
    FileMapping closed;
    EXPECT_FALSE(file_map(h, 10, closed));
}

TEST_F(FilesTest, ForgottenPagesOfAMappingReadTheSameAgain) {
    std::string text(3 * 4096 + 100, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    put("BIG.BIN", text);
    FileHandle h;
    ASSERT_TRUE(file_open(dir + "/BIG.BIN", OpenMode::ReadOnly, h));
    FileMapping whole;
    const int64_t size = static_cast<int64_t>(text.size());
    ASSERT_TRUE(file_map(h, size, whole));
    auto mapped = [&] { return std::string(reinterpret_cast<const char*>(whole.data), text.size()); };
    ASSERT_EQ(mapped(), text);
    file_map_forget(whole, 4096, 2 * 4096);
    EXPECT_EQ(mapped(), text);
    file_map_forget(whole, 0, size);
    EXPECT_EQ(mapped(), text);
    // Parts outside the mapping are left alone.
    file_map_forget(whole, 4096, size);
    file_map_forget(whole, -4096, 4096);
    EXPECT_EQ(mapped(), text);
    file_unmap(whole);
    file_map_forget(whole, 0, 4096);  // nothing mapped: nothing to do
    file_close(h);
}

}  // namespace
}  // namespace orvek
