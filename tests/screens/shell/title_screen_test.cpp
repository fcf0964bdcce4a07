// The title screen on the headless device, drawn alone and while the
// register file is read, with and without the file.
#include "shell/title_screen.h"

#include <filesystem>

#include "support/register_fixture.h"
#include "support/headless_ui.h"
#include "ui/screen.h"
#include "util/user_io.h"

namespace orvek::test {
namespace {

std::string row_of(const Ui& ui, int row) { return read_text(ui, row, 1, kScreenCols); }

TEST(TitleScreen, FramesNameVersionAndEmptyYearLine) {
    HeadlessUi s;
    draw_title_screen(s.ui, 401, true);
    EXPECT_EQ(spaced_package_name(), "  T   E   L   M   I   R  ");
    // Three nested frames in their roles.
    struct Corner {
        int row, col, role;
    } corners[] = {{1, 13, kRoleTitleOuter}, {25, 68, kRoleTitleOuter}, {2, 15, kRoleTitleMiddle},
                   {24, 66, kRoleTitleMiddle}, {3, 17, kRoleTitleInner}, {23, 64, kRoleTitleInner}};
    for (const Corner& c : corners) {
        EXPECT_NE(read_char(s.ui, c.row, c.col), ' ') << c.row << "," << c.col;
        EXPECT_EQ(read_attr(s.ui, c.row, c.col), role_attr(s.ui, c.role)) << c.row << "," << c.col;
    }
    // The two halves met: the name once, inside its box, nothing else on the row.
    EXPECT_EQ(read_text(s.ui, 9, 28, 25), spaced_package_name());
    EXPECT_EQ(read_text(s.ui, 9, 18, 9), std::string(9, ' '));
    EXPECT_EQ(read_text(s.ui, 9, 54, 10), std::string(10, ' '));
    EXPECT_EQ(read_attr(s.ui, 9, 30), role_attr(s.ui, kRoleTitleFill));
    EXPECT_NE(read_char(s.ui, 8, 27), ' ');
    EXPECT_NE(read_char(s.ui, 10, 53), ' ');
    EXPECT_NE(row_of(s.ui, 7).find(" Presents "), std::string::npos);
    const std::string version = " Version  4.01 ";
    EXPECT_EQ(read_text(s.ui, 18, (80 - int(version.size())) / 2 + 1, int(version.size())), version);
    // The inner area's rows the slide passed over and nothing else wrote.
    for (int row : {11, 15, 16, 17, 22}) EXPECT_EQ(read_text(s.ui, row, 18, 46), std::string(46, ' ')) << row;
}

TEST(TitleScreen, StillDrawingLeavesTheSameScreen) {
    HeadlessUi a, b;
    draw_title_screen(a.ui, 401, true);
    draw_title_screen(b.ui, 401, false);
    for (int row = 1; row <= kScreenRows; ++row) {
        EXPECT_EQ(row_of(a.ui, row), row_of(b.ui, row)) << row;
        EXPECT_EQ(read_attrs(a.ui, row, 1, 80), read_attrs(b.ui, row, 1, 80)) << row;
    }
}

TEST(TitleScreen, GraphicsModeFillsTheWholeInnerArea) {
    HeadlessUi text, graphics;
    graphics.ui.screen.graphics_mode = true;
    draw_title_screen(text.ui, 401, true);
    draw_title_screen(graphics.ui, 401, true);
    const uint8_t fill = role_attr(graphics.ui, kRoleTitleFill);
    // Columns 18 and 63 lie outside the centred blank lines of text mode.
    for (int row : {4, 11, 22}) {
        EXPECT_EQ(read_attr(graphics.ui, row, 18), fill) << row;
        EXPECT_EQ(read_attr(graphics.ui, row, 63), fill) << row;
        EXPECT_NE(read_attr(text.ui, row, 18), fill) << row;
    }
    EXPECT_EQ(read_text(graphics.ui, 9, 28, 25), spaced_package_name());
}

// The screen's answers, with files found where they are named and the
// question to go on without TELMIR.REG answered Yes.
struct TitleRigIo : ForwardingIo {
    using ForwardingIo::ForwardingIo;
    Answer yes_no(const YesNoQuestion&) override { return Answer::Yes; }
    FileOutcome locate_file(FileRequest& request) override { return open_located(request); }
};

TEST_F(RegisterFileTest, TitleScreenWhileTheRegisterIsRead) {
    RegisterDescription d = sample_description();
    d.year = 1990;
    d.fiscal_last_month = 6;
    write(d);
    HeadlessUi s;
    TitleRigIo io(s.io);
    Session session;
    start_session(session, io, SessionOptions{});
    RegisterOptions options;
    options.directory = dir_;
    EXPECT_EQ(read_register_under_title(session, s.ui, options, 401), RegisterOutcome::Loaded);
    ASSERT_TRUE(session.reg.register_loaded);
    EXPECT_EQ(read_text(s.ui, 9, 28, 25), spaced_package_name());
    const size_t at = row_of(s.ui, 16).find("July 1989 - June 1990");
    ASSERT_NE(at, std::string::npos) << row_of(s.ui, 16);
    EXPECT_EQ(read_attr(s.ui, 16, int(at) + 1), role_attr(s.ui, kRoleFrame));
}

TEST_F(RegisterFileTest, TitleScreenWithoutTheRegisterHasNoYear) {
    // No file: the user proceeds without it.
    HeadlessUi s;
    TitleRigIo io(s.io);
    Session session;
    start_session(session, io, SessionOptions{});
    RegisterOptions options;
    options.directory = dir_;
    EXPECT_EQ(read_register_under_title(session, s.ui, options, 401), RegisterOutcome::WentOnWithout);
    EXPECT_FALSE(session.reg.register_loaded);
    EXPECT_EQ(read_text(s.ui, 9, 28, 25), spaced_package_name());
    EXPECT_EQ(read_text(s.ui, 16, 18, 46), std::string(46, ' '));
}

}  // namespace
}  // namespace orvek::test
