// The count-down windows: counts are drawn once something else is shown
// or the count-down ends, never for every cell, and then show the latest count.
#include <gtest/gtest.h>

#include "support/headless_ui.h"
#include "ui/screen.h"

namespace orvek {
namespace {

TEST(CountDown, ShowsTheLatestCountWhenAnythingElseIsDrawn) {
    struct Case {
        ProgressKind kind;
        int col;  // of the five-digit counter on row 11
        const char* title;
    } cases[] = {
        {ProgressKind::ReadingCells, 43, " Reading data cells. "},
        {ProgressKind::Recalculating, 44, " Recalculating cells "},
    };
    for (const Case& c : cases) {
        test::HeadlessUi h("<Enter>");  // closes the note
        h.io.progress_begin(c.kind);
        EXPECT_EQ(read_text(h.ui, 10, 29, 21), c.title);
        for (long left = 300; left >= 7; --left) h.io.progress_count(c.kind, 0, left);
        h.io.status("Working");
        EXPECT_EQ(read_text(h.ui, 11, c.col, 5), "    7") << c.title;
        h.io.progress_count(c.kind, 0, 0);
        h.io.note("Done");  // a box drawn over the count-down
        EXPECT_EQ(read_text(h.ui, 11, c.col, 5), "    0") << c.title;
        h.io.progress_end(c.kind);
    }
}

TEST(CountDown, PrintFormatUpdateKeepsBothCounters) {
    test::HeadlessUi h;
    h.io.progress_begin(ProgressKind::UpdatingPrintFormats);
    h.io.progress_count(ProgressKind::UpdatingPrintFormats, 0, 3);
    for (long left = 299; left >= 120; --left) h.io.progress_count(ProgressKind::UpdatingPrintFormats, 1, left);
    h.io.progress_count(ProgressKind::UpdatingPrintFormats, 0, 2);
    h.io.status("Working");
    EXPECT_EQ(read_text(h.ui, 11, 19, 32), " Number to go Forms:   2 Lines: ");
    EXPECT_EQ(read_text(h.ui, 11, 52, 4), " 120");
}

}  // namespace
}  // namespace orvek
