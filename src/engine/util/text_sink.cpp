/*
 * Text goes to the stream if one is set, else to the string, else nowhere. Failures are kept in
 * the sink instead of being returned, so writes can be chained and checked once with flush_sink.
 */
#include "util/text_sink.h"

#include <cerrno>

namespace orvek {

namespace {

void note_failure(TextSink& sink) {
    // A later failure must not replace the first error value.
    if (sink.failed) return;
    sink.failed = true;
    sink.error = errno;
}

}  // namespace

TextSink& operator<<(TextSink& sink, std::string_view text) {
    if (sink.file != nullptr && sink.flush_first != nullptr) std::fflush(sink.flush_first);
    if (sink.file != nullptr) {
        if (std::fwrite(text.data(), 1, text.size(), sink.file) != text.size()) note_failure(sink);
    } else if (sink.text != nullptr) {
        sink.text->append(text);
    }
    return sink;
}

TextSink& operator<<(TextSink& sink, char c) {
    if (sink.file != nullptr && sink.flush_first != nullptr) std::fflush(sink.flush_first);
    if (sink.file != nullptr) {
        if (std::fputc(static_cast<unsigned char>(c), sink.file) == EOF) note_failure(sink);
    } else if (sink.text != nullptr) {
        sink.text->push_back(c);
    }
    return sink;
}

bool flush_sink(TextSink& sink) {
    // A sink without a file has nothing to flush.
    if (sink.file != nullptr && (std::fflush(sink.file) != 0 || std::ferror(sink.file))) note_failure(sink);
    return !sink.failed;
}

}  // namespace orvek
