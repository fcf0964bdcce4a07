// Printer output as a PDF: the bytes a job sends to the printer, one page
// for each form feed, set in a monospaced font.
#pragma once

#include <string>
#include <string_view>

namespace orvek {

// Lines end with LF (a CR before it is dropped), pages with FF; other
// control bytes are dropped, and bytes the font cannot show print as the
// line-drawing answer "No" prints them. false with a reason in error when
// the PDF could not be made or written.
bool write_pdf_pages(std::string_view printer_bytes, const std::string& path, std::string& error);

// The whole PDF file write_pdf_pages writes: US Letter pages, the standard
// Courier font (not embedded), a line overstruck after a bare CR drawn
// over itself, 132-column pages set smaller so that they fit.
std::string pdf_document(std::string_view printer_bytes);

}  // namespace orvek
