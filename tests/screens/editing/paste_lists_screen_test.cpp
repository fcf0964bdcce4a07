// Ctrl-L in a field: the paste lists on the headless device, over a small
// tax model and a register file built on disk.
#include "editing/paste_lists.h"

#include "support/register_fixture.h"
#include "support/headless_ui.h"
#include "support/tax_model.h"
#include "ui/field_editor.h"

namespace orvek::test {
namespace {

using orvek::testing::TaxModel;

// Two forms; F1 is current. A1 and TOTAL on F2, B1 and an unnamed cell on F1.
struct Model {
    TaxModel m;
    int f1 = 0, f2 = 0;
    Model() {
        f1 = m.add_form("F1");
        f2 = m.add_form("F2");
        m.add_cell(f1, "B1", CellType::DollarAmount, "1");
        m.add_cell(f1, "", CellType::DollarAmount, "");
        m.add_cell(f2, "A1", CellType::DollarAmount, "2");
        m.add_cell(f2, "TOTAL", CellType::DollarAmount, "A1");
        m.add_table("Single", {{0, 0}, {1000, 100}});
        m.tf.current.position = 1;
        m.tf.current.form_id = static_cast<int16_t>(f1);
    }
};

// Edits a 69-character field starting with text, the keys given, Ctrl-L
// taken by the caller and wired to the lists, as the cell content's is.
std::string edit_with(HeadlessUi& s, PasteLists& lists, std::string text, int* exit = nullptr) {
    install_paste_lists(s.ui, lists);
    FieldEdit f;
    f.key_callback = [](Ui& u, Key& k) {
        if (k.code != kKeyCtrlL) return false;
        paste_list_into_field(u);
        return true;
    };
    f.row = 20;
    f.col = 2;
    f.max_length = 69;
    f.initial = text;
    f.cursor = static_cast<int>(text.size());
    int e = edit_field(s.ui, f, text);
    if (exit) *exit = e;
    return text;
}

TEST(PasteLists, TemplatesLoseOnlyATrailingRemark) {
    const auto& t = function_templates();
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(template_to_paste(t[6]), "@text_cell(cell name)");
    EXPECT_EQ(template_to_paste(t[7]), "@today()");
    EXPECT_EQ(template_to_paste(t[1]), "@[%]lookup(table name, amount to look up)");
    EXPECT_EQ(template_to_paste(t[0]), t[0]);
}

TEST(PasteLists, MenuHasFourEntriesWithoutRegisterData) {
    PasteLists lists;
    EXPECT_EQ(paste_menu_entries(lists).size(), 4u);
    RegisterData reg;
    lists.reg = &reg;
    EXPECT_EQ(paste_menu_entries(lists).size(), 4u);
    reg.register_loaded = true;
    EXPECT_EQ(paste_menu_entries(lists).back(), "saVings names");
    EXPECT_EQ(paste_menu_entries(lists).size(), 8u);
}

TEST(PasteLists, CellNameOfAnotherFormCarriesTheFormName) {
    struct Case {
        const char* keys;  // after Ctrl-L: the entry, the form, the cell
        const char* pasted;
    } cases[] = {
        {"<C-L><Enter><Down><Enter><Enter><Enter>", "1+F2.A1"},  // F2's first cell
        {"<C-L><Enter><Enter><Enter><Enter>", "1+B1"},            // F1 is being edited
    };
    for (const Case& c : cases) {
        Model model;
        PasteLists lists;
        lists.tax = &model.m.tf;
        HeadlessUi s(c.keys);
        EXPECT_EQ(edit_with(s, lists, "1+"), c.pasted) << c.keys;
    }
    EXPECT_EQ(named_cells(Model().m.tf, 1), std::vector<std::string>{"B1"});
}

TEST(PasteLists, FormWithoutNamedCellsIsTold) {
    Model model;
    int f3 = model.m.add_form("Empty");
    model.m.add_cell(f3, "", CellType::DollarAmount, "");
    PasteLists lists;
    lists.tax = &model.m.tf;
    HeadlessUi s("<C-L><Enter><Down><Down><Enter><snap><Enter><Enter>");
    EXPECT_EQ(edit_with(s, lists, "x"), "x");
    EXPECT_TRUE(s.dumps_show("There are no named cells in form Empty."));
}

TEST(PasteLists, TableNameReplacesTheTextAndEndsTheEdit) {
    Model model;
    PasteLists lists;
    lists.tax = &model.m.tf;
    HeadlessUi s("<C-L>t<Enter>");  // Table names, the first table; the queued Enter ends the field
    int exit = -1;
    EXPECT_EQ(edit_with(s, lists, "old text", &exit), "Single");
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(lists.last_entry, kPasteTables);
}

TEST(PasteLists, FunctionTemplateIsInsertedAtTheCursor) {
    Model model;
    PasteLists lists;
    lists.tax = &model.m.tf;
    HeadlessUi s("<Home><C-L>p<Down><Down><Down><Down><Down><Down><Enter><Enter>");
    EXPECT_EQ(edit_with(s, lists, "+1"), "@text_cell(cell name)+1");
}

TEST(PasteLists, ShownOnlyOutsideAField) {
    Model model;
    for (int k = 0; k < 8; ++k) model.m.add_cell(model.f1, "C" + std::to_string(k), CellType::DollarAmount, "");
    PasteLists lists;
    lists.tax = &model.m.tf;
    // Cell names of F1 (the current form): nine names, seven to a row. The
    // window is read while it waits for the space bar.
    std::vector<std::string> rows;
    HeadlessUi s("<Enter><Enter>", {.options = when_waiting([&rows](HeadlessDevice& d) {
                     if (!rows.empty()) return;
                     for (int r = 1; r <= kScreenRows; ++r) {
                         std::string line;
                         for (int c = 1; c <= kScreenCols; ++c) line += static_cast<char>(d.char_at(r, c));
                         rows.push_back(line);
                     }
                     std::string e;
                     d.add_script(" ", e);
                 })});
    EXPECT_FALSE(show_paste_list(s.ui, lists, false, nullptr, nullptr));
    ASSERT_EQ(rows.size(), 25u);
    // Window row 1 on screen row 2; window column c on screen column c + 1.
    EXPECT_EQ(rows[1].substr(3, 2), "B1") << rows[1];
    EXPECT_EQ(rows[1].substr(14, 2), "C0") << rows[1];
    EXPECT_EQ(rows[1].substr(69, 2), "C5") << rows[1];
    EXPECT_EQ(rows[2].substr(3, 2), "C6") << rows[2];
    bool prompt = false, title = false;
    for (const std::string& r : rows) {
        prompt = prompt || r.find("Strike SPACE BAR to continue") != std::string::npos;
        title = title || r.find(" F1 ") != std::string::npos;
    }
    EXPECT_TRUE(prompt);
    EXPECT_TRUE(title);
}

TEST_F(RegisterFileTest, CategoryAndAccountNamesArePastedFromTheListWindow) {
    write(sample_description());
    load();
    ASSERT_TRUE(reg.register_loaded);
    Model model;
    PasteLists lists;
    lists.tax = &model.m.tf;
    lists.reg = &reg;
    {
        // Budget categories; typing "re" highlights Rent, Enter pastes it.
        HeadlessUi s("<C-L>bre<Enter><Enter>");
        EXPECT_EQ(edit_with(s, lists, "@expense("), "@expense(Rent");
    }
    {
        // Account names; "sa" finds Savings.
        HeadlessUi s("<C-L>asa<Enter><Enter>");
        EXPECT_EQ(edit_with(s, lists, "@balance("), "@balance(Savings");
    }
    {
        // Loan names: the only loan. The keys typed ahead are dropped with
        // the paste, so the Enter that ends the field comes afterwards.
        HeadlessUi s("<C-L>l<Enter><Enter><Enter>", {.options = when_waiting([](HeadlessDevice& d) {
                         std::string e;
                         d.add_script("<Enter>", e);
                     })});
        load_loans_savings(reg);
        EXPECT_EQ(edit_with(s, lists, ""), "Car");
    }
}

}  // namespace
}  // namespace orvek::test
