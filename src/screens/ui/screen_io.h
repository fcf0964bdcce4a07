// The program's answer to the engine's questions: message boxes, the
// file-location dialogs, prompts and the count-down windows, each drawn
// exactly where the program has always drawn it.
#pragma once

#include <chrono>

#include "ui/ui.h"
#include "util/user_io.h"

namespace orvek {

struct ScreenIo : UserIo {
    Ui& ui;
    explicit ScreenIo(Ui& u) : ui(u) {}

    void error(std::string_view text) override;
    void warning(std::string_view text) override;
    void note(std::string_view text) override;
    void internal_error(std::string_view text) override;
    bool caution(std::string_view text) override;
    Answer yes_no(const YesNoQuestion& question) override;
    bool ask_text(const TextQuestion& question, std::string& text) override;
    FileOutcome locate_file(FileRequest& request) override;
    bool choose_new_file_place(std::string& directory, std::string_view name, int64_t offset) override;
    void progress_begin(ProgressKind kind) override;
    void progress_count(ProgressKind kind, int field, long remaining) override;
    void progress_end(ProgressKind kind) override;
    void busy_begin(std::string_view text) override;
    void busy_end() override;
    void status(std::string_view text) override;
    void status_clear() override;
    void scene(Scene scene, std::string_view text) override;
    bool key_waiting() override;
    void flush_keys() override;
    int choose(std::string_view text, const std::vector<std::string>& entries, std::string_view cancel_row) override;
    int choose_button(std::string_view text, const std::vector<std::string>& buttons) override;
    void screen_text(int row, int col, std::string_view text, bool highlight) override;
    bool wait_for_space(std::string_view text) override;

    // Draws the latest counts of the loading and recalculation count-downs:
    // done before anything else is drawn or the count-down ends, since the
    // screen reaches the terminal only then, never for each cell counted.
    void draw_counts();

  private:
    static constexpr int kProgressClockEvery = 256;
    static constexpr int kProgressShowMs = 100;
    int counts_since_clock_ = 0;
    std::chrono::steady_clock::time_point last_shown_{};
    int window_ = 0;  // the open count-down window, 0 when none
    int validation_pointer_ = -1;  // the pointer state validation hid, -1 when none
    ProgressKind counting_ = ProgressKind::ReadingCells;
    long count_[2] = {0, 0};     // the latest count of each field
    bool undrawn_[2] = {false, false};
};

}  // namespace orvek
