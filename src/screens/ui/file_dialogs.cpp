/*
 * Finds and opens an existing data file, and picks a directory in which a new file can be written.
 * Both functions are question loops: they test a place, ask the user when it will not do, and test
 * again with the new answer. choose_new_file_place runs locate_file to learn whether the name is
 * already taken there. Paths are made by joining directory and name directly, so typed directories
 * pass through without_name and normalize_directory first.
 */
#include "ui/file_dialogs.h"

#include <vector>

#include "ui/field_editor.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "util/text.h"

namespace orvek {

namespace {

// Everything from the file name on is dropped: users often type the whole path.
std::string without_name(std::string text, std::string_view name) {
    // find_text counts from 1 and gives 0 for no match. With the name X.DAT in C:\DATA\X.DAT the
    // match is at 9, so erase(8) leaves C:\DATA\.
    if (int at = find_text(name, text)) text.erase(static_cast<size_t>(at - 1));
    return text;
}

enum class MissingChoice { GiveUp, LookElsewhere, Retry, CreateNew, ChangeName };

}  // namespace

// Loops until the file is opened, the user gives up, or the caller has to take over. A directory
// typed on the way stays in request even when the user then gives up; only the exit without a menu
// puts the first name and directory back.
FileOutcome locate_file(Ui& ui, FileRequest& request) {
    const std::string first_name = request.name;
    const std::string first_directory = request.directory;
    FileOutcome out;
    bool created = false;  // the create-without-asking step runs once

    for (;;) {
        const std::string path = request.directory + request.name;
        FileProbe probe = probe_file(path);
        // Clearing writable here also makes the file open read-only further down, where
        // probe.writable is passed to open_found.
        if (request.read_only) probe.writable = false;
        // Never opened, never waited on: the caller says so.
        if (probe.not_regular) {
            out.not_regular = true;
            return out;
        }

        // The file is probed again after each warning, so one made writable in the meantime ends
        // the loop. One that has vanished ends it too and is then handled as missing.
        while (probe.exists && !probe.writable && !request.accept_read_only && !request.read_only) {
            int special = 0;
            const bool yes = yes_no_box(ui, kYesDefault, "Do you want " + request.name + " opened in read-only mode? ",
                                        kExtraCancel, &special);
            if (special == kExtraCancel) {
                out.cancelled = true;
                return out;
            }
            // Yes leaves probe.writable false, and with it the file is opened for reading only.
            if (yes) break;
            warning_box(ui, "Make file write-enabled then continue.");
            probe = probe_file(path);
        }

        if (probe.exists) {
            out.writable = probe.writable;
            out.free_bytes = probe.free_bytes;
            // A failed open returns with an emptied handle and without kFileOpened, so callers
            // must test the outcome and not the handle.
            if (!open_found(request, path, probe.writable, out.handle)) {
                out.handle = FileHandle{};
                error_box(ui, "Found but cannot access file: " + request.name);
                return out;
            }
            out.outcome = kFileOpened;
            return out;
        }

        if (request.append && (request.replace || (request.offers & kOfferCreate)) && !created) {
            created = true;
            if (!create_probe(path, 1, request.files)) {
                out.create_failed = true;
                return out;
            }
            // The new file is not opened here: the next turn probes it and opens it like one that
            // was there before. If it is still not found, created is set and the menu or the plain
            // return follows instead of a second attempt.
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
        // Runs parallel to menu.entries, because the optional rows shift the numbering. With
        // kOfferRename there are four rows and entry 4 gives meaning[3], ChangeName; with
        // kOfferCreate alone there are three. Each row added needs its partner here.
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
        // Esc can leave the menu even if the caller did not list it, but out.exit reports only
        // exits that the caller did list.
        menu.exits = request.exits | kExitQuit;
        menu.help = "Q-abort file request;";
        const ChoiceResult r = choice_menu(ui, menu);
        const MissingChoice choice =
            r.entry >= 1 && r.entry <= int(meaning.size()) ? meaning[r.entry - 1] : MissingChoice::GiveUp;

        switch (choice) {
        case MissingChoice::GiveUp:
            out.cancelled = true;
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
            request.directory = normalize_directory(without_name(text, request.name));
            break;
        }
        case MissingChoice::Retry:
            break;
        // Nothing is created or renamed for these two answers; the caller acts on the outcome.
        case MissingChoice::CreateNew:
            out.outcome = kFileCreateNew;
            return out;
        case MissingChoice::ChangeName:
            out.outcome = kFileChangeName;
            return out;
        }
    }
}

bool choose_new_file_place(Ui& ui, std::string& directory, std::string_view name, int64_t offset) {
    // A directory that is not blank is tried unasked on the first turn only. Each later turn
    // follows a refusal or a failure, so it asks.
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
        // Spares the user the read-only question, as the file is only looked for here and closed
        // again at once.
        existing.accept_read_only = true;
        FileOutcome found = locate_file(ui, existing);
        if (found.outcome == kFileOpened) {
            file_close(found.handle);
            ChoiceMenu menu;
            menu.title = answer.empty()
                             ? "File " + std::string(name) + " already exists. Destroy old one?"
                             : "File " + std::string(name) + " already exists on " + answer + ". Destroy old one?";
            menu.entries = {"Yes", "No"};
            // No is preselected, so Enter alone destroys nothing. No asks for another place, while
            // leaving the menu without an entry gives up altogether.
            menu.initial = 2;
            menu.exits = kExitQuit;
            const ChoiceResult r = choice_menu(ui, menu);
            if (r.entry == 2) continue;
            if (r.entry != 1) return false;
        }

        // Stored before the test, so after a failure the next question starts from the place that
        // was just tried.
        directory = answer;
        const std::string path = directory + std::string(name);
        // Only the place is tried: the new file takes the old one's place
        // whole once it is written, so nothing is destroyed before that.
        if (new_file_fits(path, offset)) return true;
        error_box(ui, "Could not create file: " + path + ".");
    }
}

}  // namespace orvek
