// Any bytes as TELMIR.CFG: read them over the start values, apply, write the
// text back and read that again; the second reading must give the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printing/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvek;
    RecordingIo io;
    Preferences prefs;
    reset_for_load(prefs);
    read_config_text(prefs, std::string_view(reinterpret_cast<const char*>(data), size), io);
    apply_preferences(prefs);
    const std::string text = config_text(prefs);

    Preferences again;
    reset_for_load(again);
    read_config_text(again, text, io);
    apply_preferences(again);
    if (config_text(again) != text) std::abort();
    return 0;
}
