// Where batch mode's text goes: a stdio stream, written through as it
// comes (the program's standard output and error), or a string (tests).
// No C++ stream object is made for it: the first one sets up the locale
// with all its facets, which cost the program a tenth of its start-up.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orvek {

struct TextSink {
    std::FILE* file = nullptr;    // written to when set
    std::string* text = nullptr;  // else appended to; neither: dropped
    // Flushed before each write to file, so that messages on standard
    // error come after the output before them when both go to one place.
    std::FILE* flush_first = nullptr;
    // A write to file failed (a full disk, a closed pipe): what was written
    // is not all there. The errno value of the first failure.
    bool failed = false;
    int error = 0;
};

inline TextSink file_sink(std::FILE* file, std::FILE* flush_first = nullptr) {
    return TextSink{file, nullptr, flush_first};
}
inline TextSink string_sink(std::string& text) { return TextSink{nullptr, &text, nullptr}; }

TextSink& operator<<(TextSink& sink, std::string_view text);
TextSink& operator<<(TextSink& sink, char c);
// Everything written so far handed to the system; false when any write
// or this flush failed.
bool flush_sink(TextSink& sink);

}  // namespace orvek
