// Checks that only mean something for an ordinary user (root may write a
// read-only file or into a read-only folder). When the suite runs as root,
// the test runs again in a child, as the user nobody through setpriv, in
// a folder of its own, and passes or fails with it: it is never skipped.
//
//   TEST(Files, ReadOnlyFolder) {
//       if (!test::run_as_ordinary_user()) return;  // the child did the checks
//       ...the checks...
//   }
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvek::test {

// True where the checks are to run now: an ordinary user's run, or the
// child. False in root's run, after the child ran (its result is this
// test's result).
inline bool run_as_ordinary_user() {
    if (geteuid() != 0) return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    char pattern[] = "/tmp/orvek_ordinary_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        ADD_FAILURE() << "no folder for the ordinary user";
        return false;
    }
    const std::string home = pattern;
    constexpr uid_t kNobody = 65534;
    if (chown(home.c_str(), kNobody, kNobody) != 0 || chmod(home.c_str(), 0700) != 0) {
        ADD_FAILURE() << "cannot give " << home << " to the ordinary user";
        return false;
    }
    // The child runs a copy of this binary that nobody may read.
    const std::string binary = home + "/test";
    std::error_code ec;
    std::filesystem::copy_file("/proc/self/exe", binary, ec);
    if (ec || chmod(binary.c_str(), 0755) != 0) {
        ADD_FAILURE() << "cannot copy the test binary: " << ec.message();
        return false;
    }
    const std::string command = "cd '" + home + "' && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME='" +
                                home + "' TMPDIR='" + home + "' '" + binary + "' --gtest_filter='" + filter +
                                "' 2>&1";
    std::string output;
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        ADD_FAILURE() << "cannot start the ordinary user's run";
        return false;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), child)) > 0) output.append(buffer.data(), n);
    const int status = pclose(child);
    std::filesystem::remove_all(home, ec);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as the user nobody:\n" << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return false;
}

}  // namespace orvek::test
