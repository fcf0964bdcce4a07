/*
 * Turns a captured stream of printer bytes into a Letter-size PDF with libharu. split_pages cuts
 * the bytes into pages, lines and overprinted strikes, and write_pdf_pages sets the pages in
 * Courier, at a size chosen for the widest line on the page. Library errors arrive through a
 * callback that sets one flag, and that flag decides the result.
 */
#include "printing/pdf_pages.h"

#include <hpdf.h>

#include <algorithm>
#include <vector>

#include "printing/print_output.h"

namespace orvek {

namespace {

// The library reports errors here, with data being the flag passed to HPDF_New. It is set and not
// cleared, so one error fails the whole document.
void on_error(HPDF_STATUS, HPDF_STATUS, void* data) { *static_cast<bool*>(data) = true; }

// A printed line: the strikes over it, the first its text, the others what
// a carriage return without a line feed printed over it (underlining).
using PrintedLine = std::vector<std::string>;

std::vector<std::vector<PrintedLine>> split_pages(std::string_view bytes) {
    std::vector<std::vector<PrintedLine>> pages(1);
    PrintedLine line(1);
    bool line_open = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        switch (c) {
            case '\f':
                if (line_open) pages.back().push_back(line);
                line.assign(1, "");
                line_open = false;
                pages.emplace_back();
                break;
            case '\n':
                pages.back().push_back(line);
                line.assign(1, "");
                line_open = false;
                break;
            case '\r':
                // A CR opens a new strike on the same line only when something other than LF or FF
                // follows: "AB", CR, "__", LF gives one line with two strikes, while "AB", CR, LF
                // gives one strike.
                if (i + 1 < bytes.size() && bytes[i + 1] != '\n' && bytes[i + 1] != '\f') line.emplace_back();
                break;
            default:
                if (static_cast<unsigned char>(c) < 32) break;  // control strings
                line.back().push_back(c);
                line_open = true;
        }
    }
    if (line_open) pages.back().push_back(line);
    // The eject after the last form leaves an empty page behind it.
    while (pages.size() > 1 && pages.back().empty()) pages.pop_back();
    return pages;
}

}  // namespace

bool write_pdf_pages(std::string_view printer_bytes, const std::string& path, std::string& error) {
    bool failed = false;
    HPDF_Doc pdf = HPDF_New(on_error, &failed);
    if (pdf == nullptr) {
        error = "cannot start a PDF document";
        return false;
    }
    HPDF_Font font = HPDF_GetFont(pdf, "Courier", nullptr);
    const std::vector<std::vector<PrintedLine>> pages = split_pages(printer_bytes);
    constexpr float kMargin = 36.0f, kSize = 9.5f, kLeading = 10.8f;
    for (const std::vector<PrintedLine>& lines : pages) {
        if (failed) break;
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
        const float height = HPDF_Page_GetHeight(page);
        const float width = HPDF_Page_GetWidth(page) - 2 * kMargin;
        size_t widest = 80;
        for (const PrintedLine& l : lines)
            for (const std::string& strike : l) widest = std::max(widest, strike.size());
        // Courier's advance is 0.6 em: 132-column lines get a smaller size.
        const float size = std::min(kSize, width / (0.6f * static_cast<float>(widest)));
        // Letter leaves 540 points between the margins, so 80 columns keep size 9.5 while 132
        // columns get 540 / 79.2, about 6.8. The leading shrinks in step, from 10.8 to about 7.8.
        const float leading = std::max(kLeading * size / kSize, size * 1.1f);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, size);
        float y = height - kMargin - size;
        for (const PrintedLine& l : lines) {
            for (const std::string& strike : l)
                if (!strike.empty()) HPDF_Page_TextOut(page, kMargin, y, without_line_drawing(strike).c_str());
            y -= leading;
        }
        HPDF_Page_EndText(page);
    }
    if (!failed) HPDF_SaveToFile(pdf, path.c_str());
    HPDF_Free(pdf);
    // A failed save also sets the flag through on_error, so it has to be read after
    // HPDF_SaveToFile.
    if (failed) error = "cannot write " + path;
    return !failed;
}

}  // namespace orvek
