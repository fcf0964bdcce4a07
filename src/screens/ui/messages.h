// Message boxes, questions and one-line prompts; word wrapping.
#pragma once


#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace orvek {

enum MessageFlags {
    kBoxTop = 2,
    kBoxBottom = 4,
    kBoxWide = 8,
    kBoxNoRepaint = 16,
};

// Buttons: labels, optionally starting with "%D" (Enter), "%E" (Esc) or "%B" (Tab).
int message_box(Ui& ui, int flags, std::string_view title, std::string_view text,
                const std::vector<std::string>& buttons);
void error_box(Ui& ui, std::string_view text);
void warning_box(Ui& ui, std::string_view text);
// What a command or key that is not there yet says.
inline constexpr std::string_view kNotAvailableYet = "This command is not available yet.";

void note_box(Ui& ui, std::string_view text);
void note_box_at(Ui& ui, int flags, std::string_view text);
void internal_error(Ui& ui, std::string_view text);
bool caution_box(Ui& ui, std::string_view text);

enum YesNoFlags { kYesDefault = 1 };
enum YesNoExtras { kExtraBackup = 1, kExtraCancel = 4 };
// Returns yes; special gets 0, or 1 for Backup, 4 for Cancel.
bool yes_no_box(Ui& ui, int flags, std::string_view text, int extras, int* special = nullptr);

void ok_box(Ui& ui, int window, int row, int col);

struct WrappedLine {
    int start = 0;   // 0-based offset into the text
    int length = 0;
};
std::vector<WrappedLine> wrap(std::string_view text, int width);

}  // namespace orvek
