/*
 * Finds, opens and creates data files, asking the user whenever the answer is not clear.
 * locate_file builds a path from the request, has probe_file say what is there, and then opens the
 * file or lets the user pick another way, going round again after a new place or a retry.
 * choose_new_file_place runs locate_file with no menu offered, just to learn whether the name is
 * taken, and then has create_probe make the file. Paths are formed by plain joining of directory
 * and name, so a typed directory goes through without_name and normalize_directory first.
 */
#include "ui/file_dialogs.h"

#include <vector>

#include "ui/field_editor.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "util/text.h"

namespace orvek {

namespace {

// A colon counts too, so folder_of turns "C:A.TAX" into "C:".
bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The folder part of a DOS-style path, with its final separator; empty for a bare name.
std::string folder_of(std::string_view path) {
    // i stays one ahead of the character it looks at, so the unsigned count can stop at 0 without
    // wrapping.
    for (size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1])) return std::string(path.substr(0, i));
    return "";
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Everything from the file name on is dropped: users often type the whole path.
std::string without_name(std::string text, std::string_view name) {
    // find_text counts from 1 and gives 0 for no match. For "C:\TAX\A.TAX" and the name "A.TAX" it
    // gives 8, and erasing from index 7 leaves "C:\TAX\".
    if (int at = find_text(name, text)) text.erase(static_cast<size_t>(at - 1));
    return text;
}

// Opens a file the probe found, read-write only when it may be written.
bool open_found(const FileRequest& request, const std::string& path, bool writable, FileHandle& handle) {
    bool opened;
    // A write-protected file is opened read-only even when the request says replace or append;
    // between those two, replace wins.
    if (!writable)
        opened = file_open(path, OpenMode::ReadOnly, handle);
    else if (request.replace)
        opened = file_create(path, handle);
    else if (request.append)
        opened = file_open_append(path, handle);
    else
        opened = file_open(path, OpenMode::ReadWrite, handle);
    // Whatever the mode, append included, the caller gets the handle at the start of the file.
    if (opened) file_seek(handle, 0);
    return opened;
}

// What the menu rows of locate_file stand for. GiveUp has no row: it covers leaving the menu
// without picking one.
enum class MissingChoice { GiveUp, LookElsewhere, Retry, CreateNew, ChangeName };

}  // namespace

FileProbe probe_file(std::string_view path) {
    FileProbe probe;
    bool exists = false;
    // Filled in by file_lookup; both the call's own result and exists must be true before the
    // probe goes on.
    int64_t size = 0;
    // The file services report device errors and names that mean nothing
    // here as failures; both count as a missing file.
    if (!file_lookup(path, exists, size) || !exists) return probe;
    probe.exists = true;
    probe.size = size;
    // A file in a write-protected folder is as good as a write-protected disk.
    probe.writable = file_writable(path) && directory_writable(folder_of(path));
    probe.free_bytes = free_space(path);
    return probe;
}

bool create_probe(std::string_view path, int64_t offset) {
    FileHandle handle;
    if (!file_create(path, handle)) return false;
    const int64_t reached = file_seek(handle, offset);
    // Closed before any result is judged, so no return below leaves the handle open. A failed
    // close counts as a failed create.
    const bool closed = file_close(handle);
    if (!closed || reached != offset) return false;
    // Positioning past the end reserves nothing here; ask the disk whether
    // the room is there.
    if (offset > 0) {
        const int64_t free = free_space(path);
        // A negative figure means the free space is unknown, and that does not count against the
        // file.
        if (free >= 0 && free < offset) return false;
    }
    return true;
}

std::string normalize_directory(std::string_view text) {
    std::string dir = trim(text);
    // Empty stays empty, so that directory + name is the bare name. "C:" is left alone as well: a
    // backslash would turn the drive's current directory into its root.
    if (dir.empty() || dir.back() == ':' || dir.back() == '\\' || dir.back() == '/') return dir;
    if (dir.size() == 1 && is_letter(dir[0]))
        dir += ':';
    else
        dir += '\\';
    return dir;
}

// Loops until the file is open, the user decides otherwise or a step fails. An outcome of
// kFileGaveUp with cancelled still false means that the file was missing or could not be opened or
// created, not that the user backed out.
FileOutcome locate_file(Ui& ui, FileRequest& request) {
    const std::string first_name = request.name;
    const std::string first_directory = request.directory;
    FileOutcome out;
    bool created = false;  // the create-without-asking step runs once

    for (;;) {
        // Built anew on each pass, because "Look elsewhere" changes request.directory.
        const std::string path = request.directory + request.name;
        FileProbe probe = probe_file(path);

        // Yes leaves the loop with writable still false, so the file is opened read-only below. No
        // probes again after the warning, and the loop ends by itself once the file is writable or
        // gone; a file that is gone is then handled as missing.
        while (probe.exists && !probe.writable && !request.accept_read_only) {
            int special = 0;
            const bool yes = yes_no_box(ui, kYesDefault, "Do you want " + request.name + " opened in read-only mode? ",
                                        kExtraCancel, &special);
            if (special == kExtraCancel) {
                out.cancelled = true;
                return out;
            }
            if (yes) break;
            warning_box(ui, "Make file write-enabled then continue.");
            probe = probe_file(path);
        }

        if (probe.exists) {
            out.writable = probe.writable;
            out.free_bytes = probe.free_bytes;
            if (!open_found(request, path, probe.writable, out.handle)) {
                // Callers may rely on the handle only with kFileOpened, so whatever the failed
                // open left in it is dropped.
                out.handle = FileHandle{};
                error_box(ui, "Found but cannot access file: " + request.name);
                return out;
            }
            out.outcome = kFileOpened;
            return out;
        }

        // Appending to a missing file creates it first and goes round again, so that the new file
        // passes the same probe and open as an old one. The created flag keeps this from looping
        // if the probe still does not see the file.
        if (request.append && (request.replace || (request.offers & kOfferCreate)) && !created) {
            created = true;
            if (!create_probe(path, 1)) return out;
            continue;
        }

        if (!(request.offers & kOfferMenu)) {
            request.name = first_name;
            request.directory = first_directory;
            return out;
        }

        ChoiceMenu menu;
        menu.title = "Cannot find: " + request.name + " on " +
                     (request.directory.empty() ? std::string("default drive and directory.") : request.directory);
        // Runs parallel to menu.entries, so push to both together. Rows count from 1: with
        // kOfferCreate alone, row 3 is meaning[2], CreateNew; kOfferRename adds ChangeName as row
        // 4.
        std::vector<MissingChoice> meaning;
        menu.entries = {"Look elsewhere", "Retry"};
        meaning = {MissingChoice::LookElsewhere, MissingChoice::Retry};
        if (request.offers & (kOfferCreate | kOfferRename)) {
            menu.entries.push_back("Create new file");
            meaning.push_back(MissingChoice::CreateNew);
        }
        if (request.offers & kOfferRename) {
            menu.entries.push_back("change file Name");
            meaning.push_back(MissingChoice::ChangeName);
        }
        menu.initial = 1;
        menu.exits = request.exits | kExitQuit;
        menu.help = "Q-abort file request;";
        const ChoiceResult r = choice_menu(ui, menu);
        // Leaving by an exit command gives no valid row, and that becomes GiveUp.
        const MissingChoice choice =
            r.entry >= 1 && r.entry <= int(meaning.size()) ? meaning[r.entry - 1] : MissingChoice::GiveUp;

        switch (choice) {
        case MissingChoice::GiveUp:
            out.cancelled = true;
            // kExitQuit was added for this menu only; it is reported back only if the caller
            // listed it too.
            if (r.exit & request.exits) out.exit = r.exit;
            return out;
        case MissingChoice::LookElsewhere: {
            AskString ask;
            ask.prompt = " Enter new drive specification: ";
            ask.max_length = 40;
            ask.help = "Enter new drive (& optionally path) to look for file.";
            std::string text = request.directory;
            if (!ask_string(ui, ask, text)) {
                out.cancelled = true;
                return out;
            }
            // Typing "D:\RET\A.TAX" for A.TAX gives "D:\RET\", and the next pass looks there.
            request.directory = normalize_directory(without_name(text, request.name));
            break;
        }
        case MissingChoice::Retry:
            break;
        // Nothing is created here; the caller finds the last place chosen in request.directory.
        case MissingChoice::CreateNew:
            out.outcome = kFileCreateNew;
            return out;
        case MissingChoice::ChangeName:
            out.outcome = kFileChangeName;
            return out;
        }
    }
}

// A directory that is not blank is tried at first without a question. After a No or a failed
// create the user is asked each time.
bool choose_new_file_place(Ui& ui, std::string& directory, std::string_view name, int64_t offset) {
    bool first = true;
    for (;;) {
        std::string answer = directory;
        if (!first || trim(directory).empty()) {
            AskString ask;
            ask.prompt = "Enter the drive and path for the new file: ";
            ask.max_length = 40;
            ask.help =
                "Enter any legal, available (not write-protected) device (and directory) or just <Return> for current "
                "drive.";
            if (!ask_string(ui, ask, answer)) return false;
        }
        first = false;
        answer = normalize_directory(without_name(trim(answer), name));

        FileRequest existing;
        existing.name = std::string(name);
        existing.directory = answer;
        // With this set and offers left at 0, locate_file asks nothing: a missing file simply
        // comes back as not opened.
        existing.accept_read_only = true;
        FileOutcome found = locate_file(ui, existing);
        if (found.outcome == kFileOpened) {
            // Only its existence mattered, and create_probe is about to open the same file.
            file_close(found.handle);
            ChoiceMenu menu;
            menu.title = answer.empty()
                             ? "File " + std::string(name) + " already exists. Destroy old one?"
                             : "File " + std::string(name) + " already exists on " + answer + ". Destroy old one?";
            menu.entries = {"Yes", "No"};
            // Starts on No, since Yes lets create_probe empty the old file.
            menu.initial = 2;
            menu.exits = kExitQuit;
            const ChoiceResult r = choice_menu(ui, menu);
            if (r.entry == 2) continue;
            if (r.entry != 1) return false;
        }

        // Stored before the attempt, so after a failure the next question starts from the place
        // that failed.
        directory = answer;
        const std::string path = directory + std::string(name);
        if (create_probe(path, offset)) return true;
        error_box(ui, "Could not create file: " + path + ".");
    }
}

}  // namespace orvek
