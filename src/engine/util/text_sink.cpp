#include "util/text_sink.h"

namespace orvek {

TextSink& operator<<(TextSink& sink, std::string_view text) {
    if (sink.file != nullptr && sink.flush_first != nullptr) std::fflush(sink.flush_first);
    if (sink.file != nullptr)
        std::fwrite(text.data(), 1, text.size(), sink.file);
    else if (sink.text != nullptr)
        sink.text->append(text);
    return sink;
}

TextSink& operator<<(TextSink& sink, char c) {
    if (sink.file != nullptr && sink.flush_first != nullptr) std::fflush(sink.flush_first);
    if (sink.file != nullptr)
        std::fputc(static_cast<unsigned char>(c), sink.file);
    else if (sink.text != nullptr)
        sink.text->push_back(c);
    return sink;
}

}  // namespace orvek
