// Validation of the open tax file: finds records claimed twice, dependents
// lists that do not match the equations, cell fields out of range, line
// entries naming missing or repeated cells, cells in the wrong form and
// cells no line shows, repairs each, and rebuilds the free-record list.
#pragma once

#include "equations/evaluation.h"

namespace orvek {

struct ValidationOutcome {
    bool ran = false;          // false: the user cancelled at the backup question
    bool cross_links = false;  // two cells shared a record
    int messages = 0;          // warnings and errors shown about the file
    bool needs_validation = false;  // some cell could not be evaluated
    bool write_failed = false;
};

// ctx gives the open file (ctx.tax), where messages go (ctx.io), today and
// the register data for the evaluations. ask: the backup question first
// (the File menu); false after a version "A" conversion.
ValidationOutcome validate_tax_file(EvaluationContext& ctx, bool ask);

}  // namespace orvek
