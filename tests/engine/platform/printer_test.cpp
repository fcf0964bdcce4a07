/*
 * Runs SystemPrinter against a temporary folder in which a shell script plays the spooler client,
 * or a plain file plays the device. The script saves its arguments and standard input beside
 * itself, so a test sends bytes, calls finish and reads back what arrived. A form feed hands over
 * the held bytes as one job, and finish hands over what is left.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvek {
namespace {

struct SpoolDir {
    std::string path;
    SpoolDir() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/orvek_spool_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = std::string(made ? made : "/tmp") + "/";
    }
    ~SpoolDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // A fake spooler client: keeps its arguments and each job's bytes, exits with status.
    std::string fake_client(int status) const {
        const std::string script = path + "fake_lp";
        // The job files are counted before cat creates the next one, so jobs are numbered from 0:
        // job0, then job1. The temporary stream closes at the end of this statement, so the script
        // is complete on disk before it is run.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "d=$(dirname \"$0\")\n"
                                 "n=$(ls \"$d\" | grep -c '^job')\n"
                                 "printf '%s\\n' \"$@\" > \"$d/args\"\n"
                                 "cat > \"$d/job$n\"\n"
                                 "echo 'request id is fake-1'\n"
                                 "exit " << status << "\n";
        ::chmod(script.c_str(), 0755);
        return script;
    }
    // A missing file reads as an empty string; exists tells the two apart.
    std::string read(const std::string& name) const {
        std::ifstream in(path + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path + name); }
};

bool send_all(SystemPrinter& p, std::string_view bytes) {
    for (char c : bytes)
        if (!p.send(uint8_t(c))) return false;
    return true;
}

TEST(Printer, EachPageGoesToTheSpoolerRaw) {
    SpoolDir dir;
    SystemPrinter printer(PrinterSettings{dir.fake_client(0), "", ""});
    ASSERT_TRUE(printer.initialise());
    ASSERT_TRUE(send_all(printer, "page one\n\r\f\r"));
    EXPECT_EQ(dir.read("job0"), "page one\n\r\f");
    EXPECT_EQ(dir.read("args"), "-s\n-o\nraw\n");
    ASSERT_TRUE(send_all(printer, "page two\n\r"));
    EXPECT_FALSE(dir.exists("job1"));  // held until the job ends
    ASSERT_TRUE(printer.finish());
    // The CR sent after the form feed was no part of job0; it was held and now leads job1.
    EXPECT_EQ(dir.read("job1"), "\rpage two\n\r");
    EXPECT_EQ(printer.handed, 2);
    EXPECT_TRUE(printer.finish());  // nothing held: nothing run
    EXPECT_FALSE(dir.exists("job2"));
}

TEST(Printer, QueueNamedAndArgumentsNotThroughAShell) {
    SpoolDir dir;
    SystemPrinter printer(PrinterSettings{dir.fake_client(0), "my queue; rm -rf x", ""});
    ASSERT_TRUE(send_all(printer, "x"));
    ASSERT_TRUE(printer.finish());
    EXPECT_EQ(dir.read("args"), "-s\n-o\nraw\n-d\nmy queue; rm -rf x\n");
}

TEST(Printer, NotReady) {
    SpoolDir dir;
    struct Case {
        const char* what;
        PrinterSettings settings;
    };
    const Case cases[] = {
        {"client refuses", {dir.fake_client(1), "", ""}},
        {"client missing", {dir.path + "no_such_lp", "", ""}},
        {"device missing", {"lp", "", dir.path + "no_such_device"}},
    };
    for (const auto& c : cases) {
        SystemPrinter printer(c.settings);
        EXPECT_TRUE(printer.send('a')) << c.what;
        EXPECT_FALSE(printer.send('\f')) << c.what;
        EXPECT_EQ(printer.held, "a") << c.what;  // the form feed may be sent again
        // The refused byte is still held, so finish fails too. Once abandon drops it, finish has
        // nothing to hand over.
        EXPECT_FALSE(printer.finish()) << c.what;
        printer.abandon();
        EXPECT_TRUE(printer.finish()) << c.what;
    }
}

TEST(Printer, DeviceFile) {
    SpoolDir dir;
    std::ofstream(dir.path + "lp0") << "";
    // The client path does not exist, so success shows that the device path is used instead of the
    // client. The second job must follow the first in the file, not replace it.
    SystemPrinter printer(PrinterSettings{dir.path + "no_such_lp", "", dir.path + "lp0"});
    ASSERT_TRUE(send_all(printer, "ab\f"));
    ASSERT_TRUE(send_all(printer, "cd"));
    ASSERT_TRUE(printer.finish());
    EXPECT_EQ(dir.read("lp0"), "ab\fcd");
}

}  // namespace
}  // namespace orvek
