// What the engine asks or tells the user, in one narrow interface the
// caller supplies: the program answers with message boxes and dialogs,
// batch mode with plain text and its options, tests with a recorder.
// Nothing here knows how a question is shown.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/file_places.h"
#include "util/text_sink.h"

namespace orvek {

// Where a message of a computation goes when its caller takes it over.
using MessageSink = std::function<void(std::string_view)>;

enum class MessageKind { Error, Warning, Note, Internal, Caution, Question, Status };

enum class Answer { Yes, No, Backup, Cancel };

struct YesNoQuestion {
    std::string text;
    bool yes_default = false;
    bool offer_backup = false;
    bool offer_cancel = false;
};

// A line of text to type. row and col place the prompt where the screen
// shows one (0: the prompt row).
struct TextQuestion {
    std::string prompt;
    std::string help;           // shown while the text is edited
    std::string default_text;   // shown untouched while the text starts empty
    int max_length = 40;
    bool allow_empty = true;
    bool numeric = false;
    int row = 0, col = 0;
};

// Long operations that count down, each with its own fixed layout on screen.
enum class ProgressKind {
    ReadingCells,          // " Reading data cells. "
    UpdatingPrintFormats,  // version "A" conversion: forms, then lines
    Recalculating,         // " Recalculating cells "
    CopyingFormText,       // cloning a form: "  Copying form text. "
    CloningCells,          // " Cloning data cells. "
    UpdatingDependents,    // " Updating cell dependents."
    // The stages of validation, each on a cleared screen.
    CheckingCrossLinks,
    CheckingDependentsPass1,
    CheckingDependentsPass2,
    CheckingFormReferences,  // forms, then lines
    CheckingUnreferencedCells,
};

// Whole-screen states the engine passes through, for the screen to show.
enum class Scene {
    Clear,                   // an empty screen
    ProceedWithoutRegister,  // the explanation before "Do you want to proceed without reading TELMIR.REG?"
    RegisterYear,            // the register file's year line while it is read (text: the line)
};

struct UserIo {
    virtual ~UserIo() = default;

    virtual void error(std::string_view text) = 0;
    virtual void warning(std::string_view text) = 0;
    virtual void note(std::string_view text) = 0;
    virtual void internal_error(std::string_view text) = 0;
    // Proceed / Cancel Request before a risky step: true to proceed.
    virtual bool caution(std::string_view text) = 0;
    virtual Answer yes_no(const YesNoQuestion& question) = 0;
    // false when the user gave up (text unchanged).
    virtual bool ask_text(const TextQuestion& question, std::string& text) = 0;

    // The file-location dialog: finds and opens request's file, asking the
    // user where it is when it is missing or write-protected.
    virtual FileOutcome locate_file(FileRequest& request) = 0;
    // The new-file dialog: a place for a new file of offset bytes;
    // directory comes back as the place used. false when the user gave up.
    virtual bool choose_new_file_place(std::string& directory, std::string_view name, int64_t offset) = 0;

    // Count-downs. begin shows the frame, count one of its counters (field
    // 0 or 1), end takes it away.
    virtual void progress_begin(ProgressKind) {}
    virtual void progress_count(ProgressKind, int field, long remaining) {}
    virtual void progress_end(ProgressKind) {}
    // "Please wait"-style boxes and the status row.
    virtual void busy_begin(std::string_view text) {}
    virtual void busy_end() {}
    virtual void status(std::string_view text) {}
    virtual void status_clear() {}
    virtual void scene(Scene, std::string_view text = {}) {}

    // What printing needs of the screen and the keyboard. The defaults are
    // those of a run with nobody there: no key waits, menus are cancelled,
    // a box takes its Esc button, nothing is shown.
    // A key typed while printing asks to stop; flush_keys throws the keys away.
    virtual bool key_waiting() { return false; }
    virtual void flush_keys() {}
    // The lettered menu: the chosen entry (1-based), 0 when cancelled.
    virtual int choose(std::string_view text, const std::vector<std::string>& entries, std::string_view cancel_row) {
        return 0;
    }
    // A message box; buttons may start with "%D" (Enter) or "%E" (Esc).
    // Returns the button's index.
    virtual int choose_button(std::string_view text, const std::vector<std::string>& buttons);
    // The screen as a print destination: text at a row from a column,
    // normal or highlighted.
    virtual void screen_text(int row, int col, std::string_view text, bool highlight) {}
    // "Strike SPACE BAR to continue" and wait; false when the user pressed Esc.
    virtual bool wait_for_space(std::string_view text) { return true; }
};

// Answers from fixed settings and writes every message as one plain line
// ("Error: ...") to a sink: batch mode.
struct PlainIo : UserIo {
    TextSink* out = nullptr;  // null: messages are only counted
    bool proceed = false;         // caution boxes
    Answer answer = Answer::No;   // yes/no questions
    bool read_only = false;       // files are opened read-only
    int errors = 0, warnings = 0;

    explicit PlainIo(TextSink* sink = nullptr) : out(sink) {}
    void error(std::string_view text) override;
    void warning(std::string_view text) override;
    void note(std::string_view text) override;
    void internal_error(std::string_view text) override;
    bool caution(std::string_view text) override;
    Answer yes_no(const YesNoQuestion& question) override;
    bool ask_text(const TextQuestion& question, std::string& text) override;
    // Opens the file where the request says, never asking (read-only when
    // read_only is set).
    FileOutcome locate_file(FileRequest& request) override;
    bool choose_new_file_place(std::string& directory, std::string_view name, int64_t offset) override;
};

// Keeps every message as (kind, text) and hands out queued answers; with
// the queue empty, questions get the safe answer (No, Cancel Request, give
// up). For tests, tools and the builder.
struct RecordingIo : UserIo {
    std::vector<std::pair<MessageKind, std::string>> messages;
    std::deque<Answer> answers;
    std::deque<std::string> texts;  // typed answers for ask_text
    // Files located as PlainIo does when true; otherwise given up.
    bool open_files = true;

    void error(std::string_view text) override;
    void warning(std::string_view text) override;
    void note(std::string_view text) override;
    void internal_error(std::string_view text) override;
    bool caution(std::string_view text) override;
    Answer yes_no(const YesNoQuestion& question) override;
    bool ask_text(const TextQuestion& question, std::string& text) override;
    FileOutcome locate_file(FileRequest& request) override;
    bool choose_new_file_place(std::string& directory, std::string_view name, int64_t offset) override;
    void status(std::string_view text) override;

    // Texts of one kind, in order.
    std::vector<std::string> of(MessageKind kind) const;
    // Every text, kind-tagged ("error: ..."), joined with newlines.
    std::string joined() const;
};

// Passes everything to another UserIo; a base for wrappers that take over
// a few kinds of message.
struct ForwardingIo : UserIo {
    UserIo& inner;
    explicit ForwardingIo(UserIo& to) : inner(to) {}
    void error(std::string_view text) override { inner.error(text); }
    void warning(std::string_view text) override { inner.warning(text); }
    void note(std::string_view text) override { inner.note(text); }
    void internal_error(std::string_view text) override { inner.internal_error(text); }
    bool caution(std::string_view text) override { return inner.caution(text); }
    Answer yes_no(const YesNoQuestion& q) override { return inner.yes_no(q); }
    bool ask_text(const TextQuestion& q, std::string& t) override { return inner.ask_text(q, t); }
    FileOutcome locate_file(FileRequest& r) override { return inner.locate_file(r); }
    bool choose_new_file_place(std::string& d, std::string_view n, int64_t o) override {
        return inner.choose_new_file_place(d, n, o);
    }
    void progress_begin(ProgressKind k) override { inner.progress_begin(k); }
    void progress_count(ProgressKind k, int f, long r) override { inner.progress_count(k, f, r); }
    void progress_end(ProgressKind k) override { inner.progress_end(k); }
    void busy_begin(std::string_view t) override { inner.busy_begin(t); }
    void busy_end() override { inner.busy_end(); }
    void status(std::string_view t) override { inner.status(t); }
    void status_clear() override { inner.status_clear(); }
    void scene(Scene s, std::string_view t) override { inner.scene(s, t); }
    bool key_waiting() override { return inner.key_waiting(); }
    void flush_keys() override { inner.flush_keys(); }
    int choose(std::string_view t, const std::vector<std::string>& e, std::string_view c) override {
        return inner.choose(t, e, c);
    }
    int choose_button(std::string_view t, const std::vector<std::string>& b) override {
        return inner.choose_button(t, b);
    }
    void screen_text(int r, int c, std::string_view t, bool h) override { inner.screen_text(r, c, t, h); }
    bool wait_for_space(std::string_view t) override { return inner.wait_for_space(t); }
};

// Answers nothing and shows nothing: for evaluations whose messages are
// not wanted.
struct SilentIo : UserIo {
    void error(std::string_view) override {}
    void warning(std::string_view) override {}
    void note(std::string_view) override {}
    void internal_error(std::string_view) override {}
    bool caution(std::string_view) override { return false; }
    Answer yes_no(const YesNoQuestion& q) override { return q.offer_cancel ? Answer::Cancel : Answer::No; }
    bool ask_text(const TextQuestion&, std::string&) override { return false; }
    FileOutcome locate_file(FileRequest&) override {
        FileOutcome out;
        out.cancelled = true;
        return out;
    }
    bool choose_new_file_place(std::string&, std::string_view, int64_t) override { return false; }
};

// Takes every default button, as a user pressing Enter at each box would:
// Proceed, the yes/no default, the file where it is. Messages are counted.
struct DefaultsIo : SilentIo {
    long shown = 0;
    void error(std::string_view) override { ++shown; }
    void warning(std::string_view) override { ++shown; }
    void note(std::string_view) override { ++shown; }
    void internal_error(std::string_view) override { ++shown; }
    bool caution(std::string_view) override {
        ++shown;
        return true;
    }
    Answer yes_no(const YesNoQuestion& q) override {
        ++shown;
        return q.yes_default ? Answer::Yes : Answer::No;
    }
    FileOutcome locate_file(FileRequest& request) override { return open_located(request); }
};

// The plain-text form of a message kind: "Error", "Warning", ...
const char* message_kind_name(MessageKind kind);

}  // namespace orvek
