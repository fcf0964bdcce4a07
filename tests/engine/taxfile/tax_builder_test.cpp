/*
 * Checks which descriptions build_tax_file refuses and with what message: clashing or malformed
 * names, equations that run in a circle, and equations that name no cell. Each test builds into a
 * temporary folder of its own, which is removed when the test ends.
 */
#include "taxfile/tax_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace orvek {
namespace {

struct Dir {
    std::string path;
    Dir() {
        char pattern[] = "/tmp/orvek_builder_XXXXXX";
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
        // string literal.
        path = mkdtemp(pattern);
    }
    ~Dir() { std::filesystem::remove_all(path); }
    std::string file() const { return path + "/TELMIR.TAX"; }
};

// Gives each cell a line of its own, because amount() puts them all at column 60.
TaxFileDescription one_form(std::vector<BuiltCell> cells) {
    TaxFileDescription d;
    BuiltForm f{"F", true, true, {}};
    for (BuiltCell& c : cells) f.lines.push_back({"", kFormatPrinting, {c}});
    d.forms = {f};
    return d;
}

BuiltCell amount(std::string name, std::string content) {
    return {std::move(name), CellType::DollarAmount, 60, 10, std::move(content), false};
}

TEST(TaxBuilder, RefusesNamesTheProgramWouldRefuse) {
    Dir dir;
    std::string error;
    // Names are compared without regard to case, so 'ck' and 'CK' clash on one form.
    EXPECT_FALSE(build_tax_file(dir.file(), one_form({amount("ck", "1"), amount("CK", "2")}), error));
    EXPECT_NE(error.find("The new name 'CK' has already been used by a cell in this form."), std::string::npos) << error;
    EXPECT_FALSE(build_tax_file(dir.file(), one_form({amount("A.B", "1")}), error));
    EXPECT_NE(error.find("decimal character"), std::string::npos) << error;
    // The same name on two forms is fine.
    TaxFileDescription two = one_form({amount("X", "1")});
    two.forms.push_back({"G", true, true, {{"", kFormatPrinting, {amount("x", "F.X+1")}}}});
    EXPECT_TRUE(build_tax_file(dir.file(), two, error)) << error;
}

TEST(TaxBuilder, FailingCellsAndCyclesOnlyWhenAskedFor) {
    Dir dir;
    std::string error;
    const TaxFileDescription cycle = one_form({amount("A", "B+1"), amount("B", "A+1")});
    EXPECT_FALSE(build_tax_file(dir.file(), cycle, error));
    EXPECT_NE(error.find(" references itself through "), std::string::npos) << error;
    const TaxFileDescription failing = one_form({amount("A", "NOSUCH*2")});
    EXPECT_FALSE(build_tax_file(dir.file(), failing, error));

    // The same descriptions pass once failures are allowed, so the refusals above came from
    // evaluating the equations and not from their layout.
    TaxFileDescription allowed = cycle;
    allowed.allow_failures = true;
    EXPECT_TRUE(build_tax_file(dir.file(), allowed, error)) << error;
    allowed = failing;
    allowed.allow_failures = true;
    EXPECT_TRUE(build_tax_file(dir.file(), allowed, error)) << error;
}

}  // namespace
}  // namespace orvek
