#include "shell/printing_setup.h"

#include <gtest/gtest.h>

#include <memory>

#include "shell/program.h"

namespace orvek {
namespace {

TEST(ProgramPreferences, AppliedWhereTheProgramUsesThem) {
    auto app = std::make_unique<App>();
    // With no TELMIR.CFG read, leaving is not confirmed.
    EXPECT_FALSE(app->state.exit_confirmation);
    EXPECT_TRUE(exit_question(*app));

    app->state.today = 18000;
    Preferences& p = app->printing.prefs;
    p.colour_scheme = 2;
    p.month_first = false;
    p.verify_exit = true;
    p.tax_location = "/tmp";
    apply_program_preferences(*app);
    EXPECT_EQ(app->ui.screen.colour_set, 2);
    EXPECT_EQ(app->state.colour_set, 2);
    EXPECT_FALSE(app->session.dates.month_first);
    EXPECT_EQ(app->state.today_text, format_date(app->session.dates, 18000, 13));
    EXPECT_TRUE(app->state.exit_confirmation);
    EXPECT_EQ(app->session.file.preferred_location, "/tmp\\");  // a folder: the tax file's name goes after it

    p.tax_location.clear();
    apply_program_preferences(*app);
    EXPECT_EQ(app->session.file.preferred_location, "");
}

}  // namespace
}  // namespace orvek
