// A tax file opened for a batch run that needs more than run_batch's one
// file: the register file named (read-only, with the months of actual
// amounts that today gives), then the tax file read-only, or as a copy in
// memory that what-if changes and a new year's clearing go to. Each is a
// session of its own, so two of them can be open side by side.
#pragma once

#include <memory>
#include <string>

#include "session/session.h"
#include "util/text_sink.h"
#include "util/user_io.h"

namespace orvek {

enum class BatchFileUse { ReadOnly, Copy };

struct BatchFile {
    PlainIo io;  // messages as plain lines on standard error
    Session session;
    MemoryFile copy;  // the file's bytes, for BatchFileUse::Copy
    bool have_register = false;
    explicit BatchFile(TextSink& err) : io(&err) {}
};

// Opens and recalculates the file. Null after saying on err why it cannot
// be opened or read (the run's exit code is then kExitUsage).
std::unique_ptr<BatchFile> open_batch_file(const std::string& tax_file, const std::string& register_path,
                                           BatchFileUse use, int today, TextSink& err);

// Closes the tax file (writing a copy's changes to the copy) and the register file.
bool close_batch_file(BatchFile& file);

// Today for a batch run: the clock's, or ORVEK_TODAY's.
int batch_today();

}  // namespace orvek
