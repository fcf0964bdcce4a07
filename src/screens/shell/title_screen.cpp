/*
 * Paints the title screen and times it around the reading of the register. Drawing goes through ui
 * in layers, each over the last: frames, background, sliding name, fixed text, then a box with the
 * name again. The register has to be opened before the title is drawn and loaded after it, so that
 * the title stands while the data are read.
 */
#include "shell/title_screen.h"

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orvek {

namespace {

constexpr int kInnerWidth = 44;  // the centred blank lines of the inner area
constexpr int kLeftHalfFirst = 19, kLeftHalfLast = 40;
constexpr int kRightHalfFirst = 41, kRightHalfLast = 62;

// Gives a 1-based column: 44 characters start at (80 - 44) / 2 + 1 = 19 and end at 62, the outer
// edges of the two halves above.
int centre_col(std::string_view text) { return (kScreenCols - static_cast<int>(text.size())) / 2 + 1; }

void centred(Ui& ui, int row, int role, std::string_view text) {
    put_str(ui, row, centre_col(text), role_attr(ui, role), text);
}

// The part of text starting at column start that falls in columns first..last.
void clipped(Ui& ui, int row, int start, int first, int last, uint8_t attr, std::string_view text) {
    for (int k = 0; k < static_cast<int>(text.size()); ++k) {
        const int col = start + k;
        if (col >= first && col <= last) put_char(ui, row, col, attr, static_cast<uint8_t>(text[k]));
    }
}

// The last two digits are the minor part and keep their zero: 205 gives "2.05".
std::string version_text(int version) {
    return std::to_string(version / 100) + "." + std::to_string(version / 10 % 10) + std::to_string(version % 10);
}

}  // namespace

std::string spaced_package_name() {
    const std::string word = "TELMIR";
    std::string s = "  ";
    for (size_t k = 0; k < word.size(); ++k) {
        s += word[k];
        if (k + 1 < word.size()) s += "   ";
    }
    return s + "  ";
}

void draw_title_screen(Ui& ui, int version, bool animate) {
    const int pointer = pointer_state(ui, 0);
    clear_screen(ui);
    draw_frame(ui, 1, 25, 13, 56, role_attr(ui, kRoleTitleOuter), false, 0);
    draw_frame(ui, 2, 23, 15, 52, role_attr(ui, kRoleTitleMiddle), false, 0);
    draw_frame(ui, 3, 21, 17, 48, role_attr(ui, kRoleTitleInner), false, 0);
    const uint8_t fill = role_attr(ui, kRoleTitleFill);
    const std::string blank_line(kInnerWidth, ' ');
    if (ui.screen.graphics_mode) {
        fill_rect(ui, 4, 19, 18, 46, fill);
    } else {
        for (int row = 4; row <= 7; ++row) centred(ui, row, kRoleTitleFill, blank_line);
    }
    centred(ui, 5, kRoleTitleText2, " Telmir Home Software ");
    centred(ui, 7, kRoleTitleText, " Presents ");

    const std::string name = spaced_package_name();
    // s is both the row being blanked and the step of the slide. The left copy starts at column s
    // + 6 and the right one at 50 - s, so they go from 14 and 42 to meet at 28 when s is 22, each
    // clipped to its own half.
    for (int s = 8; s <= 22; ++s) {
        if (!animate && s != 22) {
            if (!ui.screen.graphics_mode) centred(ui, s, kRoleTitleFill, blank_line);
            continue;
        }
        // Blanking comes before the name is drawn, because at s = 9 it clears the name's own row.
        if (!ui.screen.graphics_mode) centred(ui, s, kRoleTitleFill, blank_line);
        clipped(ui, 9, s + 6, kLeftHalfFirst, kLeftHalfLast, fill, name);
        clipped(ui, 9, 50 - s, kRightHalfFirst, kRightHalfLast, fill, name);
        if (animate && ui.device) ui.device->flush();
    }

    centred(ui, 12, kRoleTitleText2, " The home accounting package ");
    centred(ui, 13, kRoleTitleText2, " ORVEK tax forms calculator ");
    centred(ui, 14, kRoleTitleText2, " with budget and register figures ");
    centred(ui, 18, kRoleTitleText, " Version  " + version_text(version) + " ");
    centred(ui, 19, kRoleTitleText2, " Telmir Home Software ");
    centred(ui, 20, kRoleTitleText2, " All rights reserved. ");
    centred(ui, 21, kRoleTitleText2, " Made for one user and one PC ");

    draw_box(ui, 8, 3, 27, 27, 1, fill);
    put_str(ui, 9, 28, fill, name);
    pointer_state(ui, pointer);
}

RegisterOutcome read_register_under_title(Session& s, Ui& ui, const RegisterOptions& options, int version) {
    const RegisterOutcome opened = open_register(s, options);
    // An ended opening returns before the title is drawn or any data are loaded.
    if (opened == RegisterOutcome::Ended) return opened;
    draw_title_screen(ui, version, true);
    load_register(s);
    return opened;
}

void hold_title_screen(Ui& ui, int milliseconds) {
    // With no device, or with a key already queued, there is no pause.
    if (!ui.device || !ui.keys.queue.empty()) return;
    ui.device->flush();
    ui.device->wait_input(milliseconds);
}

}  // namespace orvek
