// The new-form-name prompt and the memory messages, over the headless screen.
#include <gtest/gtest.h>

#include <string>

#include "forms/tax_file.h"
#include "support/headless_ui.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

struct Rig : test::HeadlessUi {
    using HeadlessUi::HeadlessUi;
    // The text of every dump with frames dropped and blanks collapsed, so a
    // message wrapped over several box rows reads as one sentence.
    std::string shown() const {
        std::string all;
        for (const auto& d : dev->dumps()) {
            for (unsigned char c : d) {
                bool blank = c == ' ' || c == '\n' || c >= 0x80;
                if (blank) {
                    if (!all.empty() && all.back() != ' ') all.push_back(' ');
                } else {
                    all.push_back(static_cast<char>(c));
                }
            }
        }
        return all;
    }
};

TEST(NewFormName, RejectsUntilTheNameIsNew) {
    testing::TaxModel m;
    m.add_form("Schedule A");
    // "schedule a" collides, "A.B" breaks a rule, "Schedule" is accepted;
    // each retry starts from the text typed before.
    const std::string erase = "<BS><BS><BS><BS><BS><BS><BS><BS><BS><BS>";
    Rig rig("schedule a<Enter><snap><Enter>" + erase + "A.B<Enter><snap><Enter><BS><BS>" + "<BS>Schedule<Enter>");
    std::string name;
    ASSERT_TRUE(ask_new_form_name(m.tf, rig.io, "Enter name of form to create: ", name));
    EXPECT_EQ(name, "Schedule");
    EXPECT_NE(rig.shown().find("New form name must not be identical to or contained within another"),
              std::string::npos)
        << rig.shown();
    EXPECT_NE(rig.shown().find("Names must not contain the decimal character."), std::string::npos);
    EXPECT_EQ(rig.dev->remaining(), 0u);
}

TEST(NewFormName, CancelAndTheSixteenthForm) {
    testing::TaxModel m;
    Rig cancel("<Esc>");
    std::string name = "unchanged";
    EXPECT_FALSE(ask_new_form_name(m.tf, cancel.io, "Name: ", name));
    EXPECT_EQ(name, "unchanged");

    for (int i = 0; i < 15; ++i) m.add_form("F" + std::to_string(i));
    Rig full("<snap><Enter>");
    EXPECT_FALSE(ask_new_form_name(m.tf, full.io, "Name: ", name));
    EXPECT_NE(full.shown().find("Maximum number of forms already defined."), std::string::npos) << full.shown();
}

TEST(CellMemory, MessagesWhenMemoryRunsOut) {
    {
        Rig rig("<snap><Enter>");
        TaxFile tf;
        CellBudget budget{0};
        EXPECT_EQ(build_cell_store(tf, rig.io, &budget), StoreBuild::NoPointerMemory);
        EXPECT_NE(rig.shown().find("Insufficient memory for reading basic tax file."), std::string::npos);
    }
    {
        Rig rig("<snap><Enter>");
        TaxFile tf;
        tf.file.header.cell_count = 500;
        CellBudget budget{300};  // the first block of 250 fits, the second does not
        EXPECT_EQ(build_cell_store(tf, rig.io, &budget), StoreBuild::Incomplete);
        EXPECT_EQ(tf.store.memory_limit, 249);
        EXPECT_NE(rig.shown().find("Insufficient memory for reading basic tax file."), std::string::npos);
    }
    {
        Rig rig("<snap><Enter>");
        TaxFile tf;
        ASSERT_EQ(build_cell_store(tf, rig.io), StoreBuild::Ok);
        CellBudget budget{49};
        EXPECT_FALSE(cell_memory_for(tf, rig.io, 50, &budget));
        EXPECT_EQ(tf.store.memory_limit, 49);
        EXPECT_NE(rig.shown().find("Insufficient memory for defining additional cells."), std::string::npos) << rig.shown();
    }
    {
        // Thirty blocks at most, the pointer and chain arrays included; a
        // large file may load with more, and then takes no new block.
        Rig rig("<snap><Enter>");
        TaxFile tf;
        tf.file.header.cell_count = 7000;
        ASSERT_EQ(build_cell_store(tf, rig.io), StoreBuild::Ok);
        EXPECT_EQ(tf.store.block_count, 31);
        EXPECT_FALSE(cell_memory_for(tf, rig.io, tf.store.memory_limit + 1));
        EXPECT_NE(rig.shown().find("Too many memory blocks - exit and restart ORVEK."), std::string::npos);
    }
}

TEST(CellMemory, CountAvailableCells) {
    Rig rig("<snap><Enter><snap><Enter>");
    testing::TaxModel m;
    int f = m.add_form("F");
    for (int i = 0; i < 5; ++i) m.add_cell(f, "c" + std::to_string(i), CellType::Number);
    m.cell(2).record = 0;  // a deleted cell's number can be reused
    m.cell(4).record = -1;
    EXPECT_EQ(count_available_cells(m.tf, rig.io), 500);
    EXPECT_NE(rig.shown().find("There is sufficient available memory for at least 500 additional cells."),
              std::string::npos)
        << rig.shown();
    const CellBudget budget{95};  // 498 cells do not fit; 98, 88 ... down to 88
    EXPECT_EQ(count_available_cells(m.tf, rig.io, &budget), 90);
}

}  // namespace
}  // namespace orvek
