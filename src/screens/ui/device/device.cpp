/*
 * Chooses the backend; an ORVEK_KEYS that is set but empty counts as unset.
 */
#include "ui/device/device.h"

#include <cstdlib>

#include "ui/device/headless.h"
#include "ui/device/terminal.h"

namespace orvek {

std::unique_ptr<Device> open_device(std::string& error) {
    const char* keys = std::getenv("ORVEK_KEYS");
    if (keys && *keys) {
        HeadlessOptions options;
        // Without ORVEK_SCREEN the path stays empty and, as dumps are not kept either, none is
        // made.
        if (const char* screen = std::getenv("ORVEK_SCREEN")) options.dump_path = screen;
        options.keep_dumps = false;
        options.exit_when_exhausted = true;
        return open_headless(keys, std::move(options), error);
    }
    return open_terminal(error);
}

}  // namespace orvek
