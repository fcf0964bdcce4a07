// What-if runs: cell contents changed in memory before an export, a print
// or a comparison, each through the session's cell-change operation with
// the checks the cell edit window makes, then one recalculation. The tax
// file is never written: the session works on a copy in memory.
#pragma once

#include <string>
#include <vector>

#include "batch/batch.h"
#include "session/session.h"
#include "util/text_sink.h"

namespace orvek {

// One change: FORM.CELL=CONTENT.
struct WhatIf {
    std::string form, cell;  // in the file's code page
    std::string content;     // likewise
    std::string given;       // as written, for messages
};

// Text from the command line (UTF-8) in the file's code page; what has no
// code page letter is taken byte for byte.
std::string in_code_page(const std::string& utf8);

// FORM.CELL=CONTENT, split at the first "." and the first "=" after it (no
// name holds a "."); names and content are taken from UTF-8 into the
// file's code page. false with the reason when it is not of that shape.
bool parse_what_if(const std::string& text, WhatIf& change, std::string& error);

// The changes of the arguments in their order, a --set-file's lines where
// it stands (lines that are blank or start with "#" are left out). false
// after saying on err what could not be read or taken apart.
bool read_what_ifs(const std::vector<WhatIfArgument>& arguments, std::vector<WhatIf>& changes, TextSink& err);

// Makes the changes, in order, then recalculates once; nothing when there
// are none. The session works on a copy (open_tax_file_copy): a file opened
// read-only takes no change. Refused, with the program's messages through the session's io
// and a line on err, and false: a form or cell that does not exist, a
// content longer than the cell takes, a content whose check fails ("There
// was an error in the new contents for this cell."), one the cycle test
// refuses, and a protected cell when the caution is not answered Proceed.
bool apply_what_ifs(Session& s, const std::vector<WhatIfArgument>& arguments, TextSink& err);

}  // namespace orvek
