// The return as one web page that needs nothing else: every form as it
// prints, every figure a link to its equation and its sources (the
// engine's explanation, explain/explain.h), and with register data the
// budget against the actual amounts of each category and account the
// return uses.
#pragma once

#include <string>

#include "batch/batch.h"
#include "session/session.h"

namespace orvek {

// The page for the session's open file, forms in print style `style`.
std::string return_page(Session& s, const std::string& title, int style);

// --export=html: the page on out. 0 when every cell calculated, else 1.
int html_batch(const BatchOptions& options, Session& s, TextSink& out, TextSink& err);

// Code page 437 text in UTF-8 with &, <, >, " and ' escaped.
std::string html_text(const std::string& cp437);

}  // namespace orvek
