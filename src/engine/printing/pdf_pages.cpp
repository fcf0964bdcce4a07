#include "printing/pdf_pages.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "printing/print_output.h"

namespace orvek {

namespace {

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

// PDF numbers are written the same whatever the C locale says.
void append_number(std::string& out, double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    char* last = end;
    while (last > buffer && last[-1] == '0') --last;
    if (last > buffer && last[-1] == '.') --last;
    if (last == buffer || (last - buffer == 1 && buffer[0] == '-')) {
        out += '0';
        return;
    }
    out.append(buffer, last);
}

void append_int(std::string& out, size_t value) { out += std::to_string(value); }

// A literal string: the delimiters and the escape character escaped, any
// byte outside printable ASCII as an octal escape.
void append_string(std::string& out, std::string_view text) {
    out += '(';
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (ch < 32 || ch > 126) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", ch);
            out += octal;
        } else {
            out += c;
        }
    }
    out += ')';
}

constexpr double kPageWidth = 612, kPageHeight = 792;  // US Letter, in points
constexpr double kMargin = 36, kSize = 9.5, kLeading = 10.8;

std::string page_contents(const std::vector<PrintedLine>& lines) {
    size_t widest = 80;
    for (const PrintedLine& l : lines)
        for (const std::string& strike : l) widest = std::max(widest, strike.size());
    // Courier's advance is 0.6 em: 132-column lines get a smaller size.
    const double size = std::min(kSize, (kPageWidth - 2 * kMargin) / (0.6 * static_cast<double>(widest)));
    const double leading = std::max(kLeading * size / kSize, size * 1.1);
    std::string out = "BT\n/F1 ";
    append_number(out, size);
    out += " Tf\n";
    const double top = kPageHeight - kMargin - size;
    for (size_t i = 0; i < lines.size(); ++i) {
        // From the top each time, so that long pages gather no rounding.
        const double y = top - static_cast<double>(i) * leading;
        for (const std::string& strike : lines[i]) {
            if (strike.empty()) continue;
            out += "1 0 0 1 ";
            append_number(out, kMargin);
            out += ' ';
            append_number(out, y);
            out += " Tm\n";
            append_string(out, without_line_drawing(strike));
            out += " Tj\n";
        }
    }
    out += "ET";
    return out;
}

// Objects 1 to 3 are the catalogue, the page tree and the font; page i
// (0-based) is object 4 + 2i and its contents 5 + 2i.
struct PdfFile {
    std::string bytes;
    std::vector<size_t> offsets{0};  // of object k at [k]; entry 0 is the free head

    void begin_object() {
        offsets.push_back(bytes.size());
        append_int(bytes, offsets.size() - 1);
        bytes += " 0 obj\n";
    }
    void end_object() { bytes += "\nendobj\n"; }
};

}  // namespace

std::string pdf_document(std::string_view printer_bytes) {
    const std::vector<std::vector<PrintedLine>> pages = split_pages(printer_bytes);
    PdfFile pdf;
    // The comment of bytes above 127 marks the file as binary for transfers.
    pdf.bytes = "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n";
    pdf.begin_object();
    pdf.bytes += "<< /Type /Catalog /Pages 2 0 R >>";
    pdf.end_object();
    pdf.begin_object();
    pdf.bytes += "<< /Type /Pages /Kids [";
    for (size_t i = 0; i < pages.size(); ++i) {
        pdf.bytes += ' ';
        append_int(pdf.bytes, 4 + 2 * i);
        pdf.bytes += " 0 R";
    }
    pdf.bytes += " ] /Count ";
    append_int(pdf.bytes, pages.size());
    pdf.bytes += " >>";
    pdf.end_object();
    pdf.begin_object();
    // The printer's bytes are ASCII after without_line_drawing; the font's
    // own encoding shows them as the printer did.
    pdf.bytes += "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /StandardEncoding >>";
    pdf.end_object();
    for (size_t i = 0; i < pages.size(); ++i) {
        pdf.begin_object();
        pdf.bytes += "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 ";
        append_number(pdf.bytes, kPageWidth);
        pdf.bytes += ' ';
        append_number(pdf.bytes, kPageHeight);
        pdf.bytes += " ] /Resources << /ProcSet [ /PDF /Text ] /Font << /F1 3 0 R >> >> /Contents ";
        append_int(pdf.bytes, 5 + 2 * i);
        pdf.bytes += " 0 R >>";
        pdf.end_object();
        const std::string contents = page_contents(pages[i]);
        pdf.begin_object();
        pdf.bytes += "<< /Length ";
        append_int(pdf.bytes, contents.size());
        pdf.bytes += " >>\nstream\n";
        pdf.bytes += contents;
        pdf.bytes += "\nendstream";
        pdf.end_object();
    }
    // Cross-reference entries are exactly 20 bytes: ten digits of offset,
    // five of generation, the kind, and a two-byte line end.
    const size_t xref = pdf.bytes.size();
    pdf.bytes += "xref\n0 ";
    append_int(pdf.bytes, pdf.offsets.size());
    pdf.bytes += "\n0000000000 65535 f \n";
    for (size_t k = 1; k < pdf.offsets.size(); ++k) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.offsets[k]);
        pdf.bytes += entry;
    }
    pdf.bytes += "trailer\n<< /Size ";
    append_int(pdf.bytes, pdf.offsets.size());
    pdf.bytes += " /Root 1 0 R >>\nstartxref\n";
    append_int(pdf.bytes, xref);
    pdf.bytes += "\n%%EOF\n";
    return std::move(pdf.bytes);
}

bool write_pdf_pages(std::string_view printer_bytes, const std::string& path, std::string& error) {
    const std::string document = pdf_document(printer_bytes);
    // A pipe or a device is refused without waiting for a reader.
    FileHandle file;
    const int refused = file_open_as(path, OpenKind::Create, file);
    if (refused != 0) {
        error = refused == kNotRegularFile || refused == EISDIR ? path + " is not a plain file" : "cannot write " + path;
        return false;
    }
    const int64_t size = static_cast<int64_t>(document.size());
    bool ok = file_write(file, document.data(), size) == size;
    if (!file_close(file)) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace orvek
