// Finding and opening data files, with the dialog for a missing or
// write-protected file, and choosing the place for a new file. Names are
// DOS-style (drive letter, backslashes) as the user types them; the file
// services map them onto this file system.
#pragma once


#include <cstdint>
#include <string>
#include <string_view>

#include "util/file_places.h"
#include "ui/ui.h"

namespace orvek {

FileOutcome locate_file(Ui& ui, FileRequest& request);

// The new-file dialog: takes the directory given (or asks for one), asks
// before destroying an existing file and creates it with create_probe.
// directory is updated with the place used. False when the user gave up.
bool choose_new_file_place(Ui& ui, std::string& directory, std::string_view name, int64_t offset);

}  // namespace orvek
