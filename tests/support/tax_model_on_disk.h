// Gives a TaxModel a real, empty tax file in a fresh folder under /tmp, so
// that what the code writes can be read back from disk. Call it through
// ASSERT_NO_FATAL_FAILURE: it stops at the first step that fails.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/tax_model.h"
#include "records/record_io.h"

namespace orvek::testing {

// prefix names the folder, e.g. "orvek_tables"; dir receives its path.
inline void open_tax_file_on_disk(TaxModel& m, const std::string& prefix, std::string& dir) {
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    FileHandle h;
    ASSERT_TRUE(file_create(dir + "/TELMIR.TAX", h));
    ASSERT_TRUE(record_file_attach(m.tf.file, h, -1));
    ASSERT_TRUE(write_empty_tax_file(m.tf.file, m.io));
}

inline void close_tax_file_on_disk(TaxModel& m, const std::string& dir) {
    record_file_close(m.tf.file);
    std::filesystem::remove_all(dir);
}

}  // namespace orvek::testing
