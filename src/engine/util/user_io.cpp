/*
 * Gives the answers of a run with nobody at the screen. PlainIo counts errors and warnings, writes
 * messages through put_line and answers from its settings. RecordingIo stores each message in one
 * list and takes its answers from the front of two queues, so they must be queued in the order the
 * questions come. Both leave the finding of files to open_located, except when PlainIo is
 * read-only or RecordingIo has open_files off.
 */
#include "util/user_io.h"

namespace orvek {

// The first button starting with "%E" wins, else the last one: {"%DOK", "%EQuit"} gives 1. An
// empty list gives 0, which is then no valid index.
int UserIo::choose_button(std::string_view, const std::vector<std::string>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].rfind("%E", 0) == 0) return static_cast<int>(i);
    return buttons.empty() ? 0 : static_cast<int>(buttons.size()) - 1;
}

const char* message_kind_name(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error: return "Error";
        case MessageKind::Warning: return "Warning";
        case MessageKind::Note: return "Note";
        case MessageKind::Internal: return "Internal error";
        case MessageKind::Caution: return "Caution";
        case MessageKind::Question: return "Question";
        case MessageKind::Status: return "Status";
    }
    return "Message";
}

namespace {

void put_line(TextSink* out, MessageKind kind, std::string_view text) {
    if (out != nullptr) *out << message_kind_name(kind) << ": " << text << '\n';
}

}  // namespace

// ---- PlainIo ----

void PlainIo::error(std::string_view text) {
    ++errors;
    put_line(out, MessageKind::Error, text);
}
void PlainIo::warning(std::string_view text) {
    ++warnings;
    put_line(out, MessageKind::Warning, text);
}
void PlainIo::note(std::string_view text) { put_line(out, MessageKind::Note, text); }
void PlainIo::internal_error(std::string_view text) {
    // Internal errors share the counter of ordinary errors.
    ++errors;
    put_line(out, MessageKind::Internal, text);
}
bool PlainIo::caution(std::string_view text) {
    put_line(out, MessageKind::Caution, text);
    return proceed;
}
Answer PlainIo::yes_no(const YesNoQuestion& question) {
    put_line(out, MessageKind::Question, question.text);
    // A fixed answer the question does not offer turns into No, so callers never get Cancel or
    // Backup unasked.
    if (answer == Answer::Cancel && !question.offer_cancel) return Answer::No;
    if (answer == Answer::Backup && !question.offer_backup) return Answer::No;
    return answer;
}
bool PlainIo::ask_text(const TextQuestion&, std::string&) { return false; }
FileOutcome PlainIo::locate_file(FileRequest& request) {
    if (read_only) {
        FileOutcome out;
        // Directory and name are joined as they stand, so the directory must bring its own
        // separator.
        const std::string path = request.directory + request.name;
        const FileProbe probe = probe_file(path);
        out.not_regular = probe.not_regular;
        // The open is tried only after the probe has found the file; not_regular is already set,
        // so a caller sees it on failure too.
        if (!probe.exists || !file_open(path, OpenMode::ReadOnly, out.handle, request.files)) {
            out.cancelled = true;
            return out;
        }
        out.outcome = kFileOpened;
        return out;
    }
    FileOutcome found = open_located(request);
    // Nobody can be asked for another place, so each outcome but an opened file counts as giving
    // up.
    if (found.outcome != kFileOpened) found.cancelled = true;
    return found;
}
bool PlainIo::choose_new_file_place(std::string&, std::string_view, int64_t) { return false; }

// ---- RecordingIo ----

void RecordingIo::error(std::string_view text) { messages.emplace_back(MessageKind::Error, std::string(text)); }
void RecordingIo::warning(std::string_view text) { messages.emplace_back(MessageKind::Warning, std::string(text)); }
void RecordingIo::note(std::string_view text) { messages.emplace_back(MessageKind::Note, std::string(text)); }
void RecordingIo::internal_error(std::string_view text) {
    messages.emplace_back(MessageKind::Internal, std::string(text));
}
bool RecordingIo::caution(std::string_view text) {
    messages.emplace_back(MessageKind::Caution, std::string(text));
    if (answers.empty()) return false;
    // Takes from the same queue as yes_no; an answer other than Yes declines.
    const Answer a = answers.front();
    answers.pop_front();
    return a == Answer::Yes;
}
Answer RecordingIo::yes_no(const YesNoQuestion& question) {
    messages.emplace_back(MessageKind::Question, question.text);
    if (answers.empty()) return question.offer_cancel ? Answer::Cancel : Answer::No;
    // The queued answer is returned as it is, without a check against what the question offers.
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}
bool RecordingIo::ask_text(const TextQuestion& question, std::string& text) {
    messages.emplace_back(MessageKind::Question, question.prompt);
    if (texts.empty()) return false;
    text = texts.front();
    texts.pop_front();
    return true;
}
FileOutcome RecordingIo::locate_file(FileRequest& request) {
    if (!open_files) {
        FileOutcome out;
        out.cancelled = true;
        return out;
    }
    FileOutcome found = open_located(request);
    if (found.outcome != kFileOpened) found.cancelled = true;
    return found;
}
bool RecordingIo::choose_new_file_place(std::string& directory, std::string_view name, int64_t offset) {
    return new_file_fits(directory + std::string(name), offset);
}
void RecordingIo::status(std::string_view text) { messages.emplace_back(MessageKind::Status, std::string(text)); }

std::vector<std::string> RecordingIo::of(MessageKind kind) const {
    std::vector<std::string> out;
    for (const auto& [k, text] : messages)
        if (k == kind) out.push_back(text);
    return out;
}

std::string RecordingIo::joined() const {
    std::string all;
    for (const auto& [k, text] : messages) {
        // Each entry adds at least its kind and ": ", so all is empty only before the first one,
        // even when texts are empty. An error "a" and a note "b" give "Error: a", a newline and
        // "Note: b".
        if (!all.empty()) all += '\n';
        all += message_kind_name(k);
        all += ": ";
        all += text;
    }
    return all;
}

}  // namespace orvek
