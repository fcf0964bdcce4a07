/*
 * Parses the output of pdf_document with a small reader and compares the pages, text and positions
 * it finds with what each print job should show. Reader::read collects the xref offsets, object
 * uses them to fetch dictionaries and streams, and shown turns a page's contents into placed lines
 * of text. Problems are gathered as faults, and a broken link ends the reading with the pages
 * found so far. The tests therefore check faults before they trust or index the pages.
 */
#include "printing/pdf_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/tax_file_rig.h"

namespace orvek {
namespace {

// What a reader sees of a document, found the way a reader finds it: from
// startxref through the cross-reference table to the catalogue, the page
// tree, each page and its contents. Every step checks what it relies on.
struct Shown {
    // Baseline position and font size in points, with y growing up the page, so a lower line has a
    // smaller y.
    double x = 0, y = 0, size = 0;
    std::string text;
};
struct ReadPdf {
    std::vector<std::vector<Shown>> pages;
    std::vector<std::string> faults;
};

// Holds a reference to the document, so the string must outlive the reader. read appends to
// offsets and out, so a Reader is good for one reading.
struct Reader {
    const std::string& pdf;
    std::vector<size_t> offsets;
    ReadPdf out;

    void fault(const std::string& what) { out.faults.push_back(what); }

    // The dictionary and the stream of object k, from its xref offset.
    bool object(int k, std::string& dictionary, std::string* stream = nullptr) {
        // Entry 0 of the table is no usable object. This test also catches the -1 that
        // number_after gives for a missing reference, so callers pass its result straight in.
        if (k <= 0 || static_cast<size_t>(k) >= offsets.size()) {
            fault("no object " + std::to_string(k));
            return false;
        }
        const std::string head = std::to_string(k) + " 0 obj\n";
        if (pdf.compare(offsets[k], head.size(), head) != 0) {
            fault("xref offset of object " + std::to_string(k) + " points elsewhere");
            return false;
        }
        // The first endobj after the offset ends the object, so job text in these tests must not
        // contain that word.
        const size_t end = pdf.find("endobj", offsets[k]);
        if (end == std::string::npos) {
            fault("object " + std::to_string(k) + " has no end");
            return false;
        }
        const std::string body = pdf.substr(offsets[k] + head.size(), end - offsets[k] - head.size());
        // s is the index of the closing >>, which the dictionary keeps by taking s + 2 bytes. The
        // marker is 10 bytes long, so the stream's data begins at s + 10.
        const size_t s = body.find(">>\nstream\n");
        dictionary = body.substr(0, s == std::string::npos ? body.size() : s + 2);
        if (stream == nullptr) return true;
        if (s == std::string::npos) {
            fault("object " + std::to_string(k) + " has no stream");
            return false;
        }
        const long length = number_after(dictionary, "/Length ");
        const size_t data = s + 10;
        // The size test comes first because compare throws when its start lies past the end of the
        // body. Requiring the end marker exactly after length bytes catches a /Length that is too
        // short as well as one too long.
        if (length < 0 || data + static_cast<size_t>(length) > body.size() ||
            body.compare(data + static_cast<size_t>(length), 10, "\nendstream") != 0) {
            fault("the /Length of object " + std::to_string(k) + " is not its stream's length");
            return false;
        }
        *stream = body.substr(data, static_cast<size_t>(length));
        return true;
    }

    // Reads the number after the first occurrence of key, or gives -1 if the key is absent. For a
    // reference such as "/Root 1 0 R" the result is the object number, 1.
    static long number_after(const std::string& text, const std::string& key) {
        const size_t at = text.find(key);
        return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + key.size(), nullptr, 10);
    }

    // The literal string starting at text[at] == '(', unescaped. As in any
    // reader, unescaped parentheses nest.
    static std::string literal(const std::string& text, size_t& at) {
        std::string s;
        int depth = 1;
        for (++at; at < text.size(); ++at) {
            // A closing parenthesis that does not bring depth to 0 falls through and is kept as
            // text: "(a(b)c)" gives "a(b)c".
            if (text[at] == ')' && --depth == 0) break;
            if (text[at] == '(') ++depth;
            if (text[at] != '\\') {
                s += text[at];
                continue;
            }
            // Stepping over the backslash here keeps an escaped parenthesis from changing depth.
            // Three octal digits make one byte, so \315 is 3*64 + 1*8 + 5 = 205, or 0xCD. Other
            // escaped bytes stand for themselves, which covers both parentheses and the backslash.
            ++at;
            if (at + 2 < text.size() && text[at] >= '0' && text[at] <= '7') {
                s += static_cast<char>(std::stoi(text.substr(at, 3), nullptr, 8));
                at += 2;
            } else if (at < text.size()) {
                s += text[at];
            }
        }
        ++at;
        return s;
    }

    // Operands come before their operator, so they are stacked until one arrives. Position and
    // size carry over from one Tj to the next until Tm or Tf changes them; the advance of the text
    // itself is not followed.
    std::vector<Shown> shown(const std::string& contents) {
        std::vector<Shown> lines;
        std::vector<std::string> operands;
        double size = 0, x = 0, y = 0;
        std::string token;
        size_t at = 0;
        while (at < contents.size()) {
            const char c = contents[at];
            if (c == ' ' || c == '\n') {
                ++at;
                continue;
            }
            if (c == '(') {
                operands.push_back(literal(contents, at));
                continue;
            }
            const size_t end = contents.find_first_of(" \n", at);
            token = contents.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? contents.size() : end;
            const bool operand = token[0] == '/' || token[0] == '-' || token[0] == '.' ||
                                 (token[0] >= '0' && token[0] <= '9');
            if (operand) {
                operands.push_back(token);
                continue;
            }
            // In "/F1 9.5 Tf" the size is the second operand. The last two of Tm's six are the x
            // and y offsets. An unknown operator, or a known one with the wrong number of
            // operands, ends up as a fault below.
            if (token == "Tf" && operands.size() == 2) {
                size = std::atof(operands[1].c_str());
            } else if (token == "Tm" && operands.size() == 6) {
                x = std::atof(operands[4].c_str());
                y = std::atof(operands[5].c_str());
            } else if (token == "Tj" && operands.size() == 1) {
                lines.push_back({x, y, size, operands[0]});
            } else if (token != "BT" && token != "ET") {
                fault("unexpected " + token + " with " + std::to_string(operands.size()) + " operands");
            }
            operands.clear();
        }
        return lines;
    }

    ReadPdf read() {
        if (pdf.rfind("%PDF-1.", 0) != 0) fault("no PDF header");
        const size_t tail = pdf.rfind("startxref\n");
        // The size test keeps pdf.size() - 6 from wrapping round on a very short document.
        if (tail == std::string::npos || pdf.size() < 6 || pdf.compare(pdf.size() - 6, 6, "%%EOF\n") != 0) {
            fault("no startxref or %%EOF at the end");
            return out;
        }
        const size_t xref = std::strtoul(pdf.c_str() + tail + 10, nullptr, 10);
        if (pdf.compare(xref, 7, "xref\n0 ") != 0) {
            fault("startxref does not point at the xref table");
            return out;
        }
        char* after = nullptr;
        const long count = std::strtol(pdf.c_str() + xref + 7, &after, 10);
        // strtol stops at the newline after the count, so the first entry starts one byte later.
        size_t entry = static_cast<size_t>(after - pdf.c_str()) + 1;
        for (long k = 0; k < count; ++k, entry += 20) {
            // An entry is a 10-digit offset, a space, a 5-digit generation, a space, one letter
            // and a two-byte line end: 20 bytes. The size test guards the indexing after it.
            if (entry + 20 > pdf.size() || pdf[entry + 10] != ' ' || pdf[entry + 16] != ' ' ||
                pdf.compare(entry + 18, 2, " \n") != 0) {
                fault("xref entry " + std::to_string(k) + " is not 20 bytes");
                return out;
            }
            // Entry 0 is stored too, so that an object's number is its index in offsets.
            offsets.push_back(std::strtoul(pdf.c_str() + entry, nullptr, 10));
        }
        if (pdf.compare(entry, 8, "trailer\n") != 0) fault("no trailer after the xref table");
        const std::string trailer = pdf.substr(entry);
        if (number_after(trailer, "/Size ") != count) fault("the trailer's /Size is not the xref count");
        std::string catalog, tree;
        if (!object(static_cast<int>(number_after(trailer, "/Root ")), catalog)) return out;
        if (catalog.find("/Type /Catalog") == std::string::npos) fault("the root is no catalogue");
        if (!object(static_cast<int>(number_after(catalog, "/Pages ")), tree)) return out;
        const size_t kids = tree.find("/Kids [");
        if (kids == std::string::npos) {
            fault("no /Kids");
            return out;
        }
        std::istringstream list(tree.substr(kids + 7, tree.find(']', kids) - kids - 7));
        int page_object = 0, generation = 0;
        std::string r;
        // Each kid is a reference such as "3 0 R". The generation and the R are read just to step
        // past them.
        while (list >> page_object >> generation >> r) {
            std::string page, contents_dictionary, contents;
            if (!object(page_object, page)) return out;
            // The trailing space keeps /Pages from passing as /Page.
            if (page.find("/Type /Page ") == std::string::npos) fault("a kid is no page");
            if (page.find("/MediaBox [ 0 0 612 792 ]") == std::string::npos) fault("a page is not US Letter");
            const long font = number_after(page, "/F1 ");
            std::string font_dictionary;
            if (!object(static_cast<int>(font), font_dictionary)) return out;
            if (font_dictionary.find("/BaseFont /Courier ") == std::string::npos) fault("F1 is not Courier");
            if (!object(static_cast<int>(number_after(page, "/Contents ")), contents_dictionary, &contents))
                return out;
            out.pages.push_back(shown(contents));
        }
        if (number_after(tree, "/Count ") != static_cast<long>(out.pages.size()))
            fault("/Count is not the number of kids");
        return out;
    }
};

ReadPdf read_pdf(const std::string& pdf) { return Reader{pdf, {}, {}}.read(); }

std::vector<std::vector<std::string>> texts(const ReadPdf& pdf) {
    std::vector<std::vector<std::string>> pages;
    for (const auto& page : pdf.pages) {
        pages.emplace_back();
        for (const Shown& s : page) pages.back().push_back(s.text);
    }
    return pages;
}

// Joins the faults so that comparing with an empty string prints them all when a test fails.
std::string faults(const ReadPdf& pdf) {
    std::string all;
    for (const std::string& f : pdf.faults) all += f + "; ";
    return all;
}

TEST(PdfPages, PagesAndTheirText) {
    using Pages = std::vector<std::vector<std::string>>;
    struct Case {
        std::string bytes;
        Pages pages;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the E after \x1b would become part of the escape.
    const Case cases[] = {
        {"", {{}}},                                                 // an empty job still gives a page
        {"A\n\rB\n\r\f\r", {{"A", "B"}}},                           // the final eject leaves no empty page
        {"A\fB", {{"A"}, {"B"}}},                                   // the last line needs no line end
        {"A\f\fB\f", {{"A"}, {}, {"B"}}},                           // a blank page between stays
        {"\x1b" "E(x) \\y\n", {{"E(x) \\y"}}},                      // control bytes go; delimiters survive
        {"a\xcd" "b{|}~\n", {{"a*b****"}}},                         // what the font cannot show prints as *
        {"Tax   12\r________\n", {{"Tax   12", "________"}}},      // the underline struck over its line
        {"\n\n  x\r\n", {{"  x"}}},                                 // a CR before LF only ends the line
    };
    for (const Case& c : cases) {
        const ReadPdf pdf = read_pdf(pdf_document(c.bytes));
        EXPECT_EQ(faults(pdf), "") << c.bytes;
        EXPECT_EQ(texts(pdf), c.pages) << c.bytes;
    }
}

TEST(PdfPages, LinesGoDownThePageAndOverstrikesStayOnTheirLine) {
    std::string job;
    for (int i = 1; i <= 66; ++i) job += "line " + std::to_string(i) + (i == 3 ? "\r______" : "") + "\n";
    const ReadPdf pdf = read_pdf(pdf_document(job));
    ASSERT_EQ(faults(pdf), "");
    ASSERT_EQ(pdf.pages.size(), 1u);
    const std::vector<Shown>& shown = pdf.pages[0];
    ASSERT_EQ(shown.size(), 67u);
    EXPECT_EQ(shown[3].text, "______");
    EXPECT_DOUBLE_EQ(shown[3].y, shown[2].y);  // over line 3
    EXPECT_DOUBLE_EQ(shown[3].x, shown[2].x);
    for (size_t i = 1; i < shown.size(); ++i) {
        if (i == 3) continue;
        EXPECT_NEAR(shown[i - 1].y - shown[i].y, 10.8, 0.002) << shown[i].text;
    }
    // A full 66-line page fits between the margins.
    EXPECT_LE(shown.front().y + shown.front().size, 792 - 36 + 0.01);
    // The 65 steps of 10.8 take 702 points, and with a 9.5 point first line that makes 711.5 of
    // the 720 between the margins.
    EXPECT_GE(shown.back().y, 36);
    EXPECT_DOUBLE_EQ(shown.front().size, 9.5);
}

TEST(PdfPages, WideLinesAreSetSmallerToFitTheirPage) {
    // At 9.5 points this line would be 0.6 * 9.5 * 132 = 752.4 points wide, more than the whole
    // 612 point page. Filling the 540 points between 36 point margins takes a size of about 6.82.
    const std::string wide(132, 'W');
    const ReadPdf pdf = read_pdf(pdf_document("narrow\n" + wide + "\n\fnarrow\n"));
    ASSERT_EQ(faults(pdf), "");
    ASSERT_EQ(pdf.pages.size(), 2u);
    const Shown& w = pdf.pages[0][1];
    EXPECT_LT(w.size, 9.5);
    EXPECT_LE(w.x + 0.6 * w.size * 132, 612 - 36 + 0.01);  // Courier's advance is 0.6 em
    EXPECT_GT(w.x + 0.6 * w.size * 132, 612 - 36 - 1);     // and it is not set needlessly small
    EXPECT_DOUBLE_EQ(pdf.pages[0][0].size, w.size);         // one size for the whole page
    EXPECT_DOUBLE_EQ(pdf.pages[1][0].size, 9.5);            // the next page is narrow again
}

TEST(PdfPages, WritesTheDocumentOrSaysWhyNot) {
    testing::TaxFolder folder;
    const std::string job = "Page one\fPage two\n";
    std::string error;
    ASSERT_TRUE(write_pdf_pages(job, folder.path("out.pdf"), error)) << error;
    const std::vector<uint8_t> written = folder.bytes("out.pdf");
    // Comparing with a second call requires equal jobs to give equal bytes, so nothing that varies
    // between calls, such as the time, may enter the document.
    EXPECT_EQ(std::string(written.begin(), written.end()), pdf_document(job));

    // The parent folder does not exist, and the write must fail rather than create it.
    const std::string missing = folder.path("no/such/folder.pdf");
    EXPECT_FALSE(write_pdf_pages(job, missing, error));
    EXPECT_EQ(error, "cannot write " + missing);
}

}  // namespace
}  // namespace orvek
