// Record layouts as tables of fields. A row names where a field sits in the
// file image and the member that holds it in memory; one decoder and one
// encoder walk the same rows, so the two directions cannot place a field
// differently. A table is a constexpr tuple of rows: the walk unrolls at
// compile time into the loads and stores a hand-written codec would make.
//
// The encoder writes the rows' bytes only. What lies between them is the
// caller's: a zeroed image for a record ORVEK owns whole, the bytes as read
// for one whose other bytes belong to another program.
//
// A layout with a field of its own kind adds a row type with decode_field,
// encode_field and field_extent overloads beside it (found by argument-
// dependent look-up).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

namespace orvek {

// Little-endian words, longs and singles; on a little-endian machine the
// file's layout is the machine's and a value is copied whole.
namespace field_bytes {

inline int16_t load16(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    }
}
inline void store16(uint8_t* p, int16_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 2);
    } else {
        const auto u = static_cast<uint16_t>(v);
        p[0] = static_cast<uint8_t>(u);
        p[1] = static_cast<uint8_t>(u >> 8);
    }
}
inline int32_t load32(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }
}
inline void store32(uint8_t* p, int32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        const auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(u >> (8 * k));
    }
}
inline float load_single(const uint8_t* p) { return std::bit_cast<float>(load32(p)); }
inline void store_single(uint8_t* p, float v) { store32(p, std::bit_cast<int32_t>(v)); }

// A run of n words.
inline void load_words(const uint8_t* p, int16_t* out, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n > 0) std::memcpy(out, p, 2 * n);
    } else {
        for (size_t k = 0; k < n; ++k) out[k] = load16(p + 2 * k);
    }
}
inline void store_words(uint8_t* p, const int16_t* in, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n > 0) std::memcpy(p, in, 2 * n);
    } else {
        for (size_t k = 0; k < n; ++k) store16(p + 2 * k, in[k]);
    }
}

// The length of a zero-ended text of at most max_len characters.
inline size_t text_length(const uint8_t* p, size_t max_len) {
    const void* end = std::memchr(p, 0, max_len);
    return end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : max_len;
}

}  // namespace field_bytes

// Where a row's bytes lie in the image.
struct FieldExtent {
    int offset = 0;
    int width = 0;
};

// ---- row kinds ----

// A 16-bit word in a member of any integer type (stored narrowed to 16 bits).
template <class R, class M>
struct WordField {
    int offset;
    M R::*member;
};
template <class R, class M>
constexpr WordField<R, M> word_field(int offset, M R::*member) { return {offset, member}; }

template <class R>
struct ByteField {
    int offset;
    uint8_t R::*member;
};
template <class R>
constexpr ByteField<R> byte_field(int offset, uint8_t R::*member) { return {offset, member}; }

// A word that holds 1 for true; any other value reads as false.
template <class R>
struct FlagField {
    int offset;
    bool R::*member;
};
template <class R>
constexpr FlagField<R> flag_field(int offset, bool R::*member) { return {offset, member}; }

template <class R, size_t N>
struct WordsField {
    int offset;
    std::array<int16_t, N> R::*member;
};
template <class R, size_t N>
constexpr WordsField<R, N> words_field(int offset, std::array<int16_t, N> R::*member) { return {offset, member}; }

template <class R>
struct LongField {
    int offset;
    int32_t R::*member;
};
template <class R>
constexpr LongField<R> long_field(int offset, int32_t R::*member) { return {offset, member}; }

template <class R, size_t N>
struct LongsField {
    int offset;
    int32_t (R::*member)[N];
};
template <class R, size_t N>
constexpr LongsField<R, N> longs_field(int offset, int32_t (R::*member)[N]) { return {offset, member}; }

// An IEEE single, held as a float or a double.
template <class R, class M>
struct SingleField {
    int offset;
    M R::*member;
};
template <class R, class M>
constexpr SingleField<R, M> single_field(int offset, M R::*member) { return {offset, member}; }

template <class R, size_t N>
struct SinglesField {
    int offset;
    std::array<float, N> R::*member;
};
template <class R, size_t N>
constexpr SinglesField<R, N> singles_field(int offset, std::array<float, N> R::*member) { return {offset, member}; }

// Bytes kept as they are, whatever they hold.
template <class R, class B, size_t N>
struct RawField {
    int offset;
    B (R::*member)[N];
};
template <class R, class B, size_t N>
constexpr RawField<R, B, N> raw_field(int offset, B (R::*member)[N]) { return {offset, member}; }

// A zero-ended text in a field of `width` bytes: read up to read_max
// characters (a missing terminator ends it there), written as at most
// write_max characters with the rest of the field zeroed.
template <class R>
struct TextField {
    int offset;
    int width;
    int read_max;
    int write_max;
    std::string R::*member;
};
template <class R>
constexpr TextField<R> text_field(int offset, int width, int read_max, int write_max, std::string R::*member) {
    return {offset, width, read_max, write_max, member};
}

// A text of at most max characters and its terminator; the bytes after the
// terminator are not the record's and are left as they are.
template <class R>
struct EndedTextField {
    int offset;
    int max;
    std::string R::*member;
};
template <class R>
constexpr EndedTextField<R> ended_text_field(int offset, int max, std::string R::*member) { return {offset, max, member}; }

// A word read into its member and always written as the same value.
template <class R, class M>
struct StampField {
    int offset;
    M R::*member;
    int16_t written;
};
template <class R, class M>
constexpr StampField<R, M> stamp_field(int offset, M R::*member, int16_t written) { return {offset, member, written}; }

// A word that holds the same value in every file; written, never read.
struct ConstantWordField {
    int offset;
    int16_t value;
};
constexpr ConstantWordField constant_word_field(int offset, int16_t value) { return {offset, value}; }

// A long worked out from the other fields: written, and on reading only
// compared (fields_consistent).
template <class R>
struct DerivedLongField {
    int offset;
    int32_t (*value)(const R&);
};
template <class R>
constexpr DerivedLongField<R> derived_long_field(int offset, int32_t (*value)(const R&)) { return {offset, value}; }

// ---- decoding, encoding and the extent of each kind ----

template <class R, class M>
inline void decode_field(const WordField<R, M>& f, const uint8_t* b, R& r) {
    r.*f.member = static_cast<M>(field_bytes::load16(b + f.offset));
}
template <class R, class M>
inline void encode_field(const WordField<R, M>& f, const R& r, uint8_t* b) {
    field_bytes::store16(b + f.offset, static_cast<int16_t>(r.*f.member));
}
template <class R, class M>
constexpr FieldExtent field_extent(const WordField<R, M>& f) { return {f.offset, 2}; }

template <class R>
inline void decode_field(const ByteField<R>& f, const uint8_t* b, R& r) { r.*f.member = b[f.offset]; }
template <class R>
inline void encode_field(const ByteField<R>& f, const R& r, uint8_t* b) { b[f.offset] = r.*f.member; }
template <class R>
constexpr FieldExtent field_extent(const ByteField<R>& f) { return {f.offset, 1}; }

template <class R>
inline void decode_field(const FlagField<R>& f, const uint8_t* b, R& r) {
    r.*f.member = field_bytes::load16(b + f.offset) == 1;
}
template <class R>
inline void encode_field(const FlagField<R>& f, const R& r, uint8_t* b) {
    field_bytes::store16(b + f.offset, r.*f.member ? 1 : 0);
}
template <class R>
constexpr FieldExtent field_extent(const FlagField<R>& f) { return {f.offset, 2}; }

template <class R, size_t N>
inline void decode_field(const WordsField<R, N>& f, const uint8_t* b, R& r) {
    field_bytes::load_words(b + f.offset, (r.*f.member).data(), N);
}
template <class R, size_t N>
inline void encode_field(const WordsField<R, N>& f, const R& r, uint8_t* b) {
    field_bytes::store_words(b + f.offset, (r.*f.member).data(), N);
}
template <class R, size_t N>
constexpr FieldExtent field_extent(const WordsField<R, N>& f) { return {f.offset, static_cast<int>(2 * N)}; }

template <class R>
inline void decode_field(const LongField<R>& f, const uint8_t* b, R& r) { r.*f.member = field_bytes::load32(b + f.offset); }
template <class R>
inline void encode_field(const LongField<R>& f, const R& r, uint8_t* b) { field_bytes::store32(b + f.offset, r.*f.member); }
template <class R>
constexpr FieldExtent field_extent(const LongField<R>& f) { return {f.offset, 4}; }

template <class R, size_t N>
inline void decode_field(const LongsField<R, N>& f, const uint8_t* b, R& r) {
    for (size_t k = 0; k < N; ++k) (r.*f.member)[k] = field_bytes::load32(b + f.offset + 4 * k);
}
template <class R, size_t N>
inline void encode_field(const LongsField<R, N>& f, const R& r, uint8_t* b) {
    for (size_t k = 0; k < N; ++k) field_bytes::store32(b + f.offset + 4 * k, (r.*f.member)[k]);
}
template <class R, size_t N>
constexpr FieldExtent field_extent(const LongsField<R, N>& f) { return {f.offset, static_cast<int>(4 * N)}; }

template <class R, class M>
inline void decode_field(const SingleField<R, M>& f, const uint8_t* b, R& r) {
    r.*f.member = field_bytes::load_single(b + f.offset);
}
template <class R, class M>
inline void encode_field(const SingleField<R, M>& f, const R& r, uint8_t* b) {
    field_bytes::store_single(b + f.offset, static_cast<float>(r.*f.member));
}
template <class R, class M>
constexpr FieldExtent field_extent(const SingleField<R, M>& f) { return {f.offset, 4}; }

template <class R, size_t N>
inline void decode_field(const SinglesField<R, N>& f, const uint8_t* b, R& r) {
    for (size_t k = 0; k < N; ++k) (r.*f.member)[k] = field_bytes::load_single(b + f.offset + 4 * k);
}
template <class R, size_t N>
inline void encode_field(const SinglesField<R, N>& f, const R& r, uint8_t* b) {
    for (size_t k = 0; k < N; ++k) field_bytes::store_single(b + f.offset + 4 * k, (r.*f.member)[k]);
}
template <class R, size_t N>
constexpr FieldExtent field_extent(const SinglesField<R, N>& f) { return {f.offset, static_cast<int>(4 * N)}; }

template <class R, class B, size_t N>
inline void decode_field(const RawField<R, B, N>& f, const uint8_t* b, R& r) {
    std::memcpy(r.*f.member, b + f.offset, N);
}
template <class R, class B, size_t N>
inline void encode_field(const RawField<R, B, N>& f, const R& r, uint8_t* b) {
    std::memcpy(b + f.offset, r.*f.member, N);
}
template <class R, class B, size_t N>
constexpr FieldExtent field_extent(const RawField<R, B, N>& f) { return {f.offset, static_cast<int>(N)}; }

// In place, so that a string's memory is reused when a record is read again.
template <class R>
inline void decode_field(const TextField<R>& f, const uint8_t* b, R& r) {
    const uint8_t* p = b + f.offset;
    (r.*f.member).assign(reinterpret_cast<const char*>(p), field_bytes::text_length(p, static_cast<size_t>(f.read_max)));
}
template <class R>
inline void encode_field(const TextField<R>& f, const R& r, uint8_t* b) {
    const std::string& text = r.*f.member;
    const size_t n = text.size() < static_cast<size_t>(f.write_max) ? text.size() : static_cast<size_t>(f.write_max);
    std::memset(b + f.offset, 0, static_cast<size_t>(f.width));
    if (n > 0) std::memcpy(b + f.offset, text.data(), n);
}
template <class R>
constexpr FieldExtent field_extent(const TextField<R>& f) { return {f.offset, f.width}; }

template <class R>
inline void decode_field(const EndedTextField<R>& f, const uint8_t* b, R& r) {
    const uint8_t* p = b + f.offset;
    (r.*f.member).assign(reinterpret_cast<const char*>(p), field_bytes::text_length(p, static_cast<size_t>(f.max)));
}
template <class R>
inline void encode_field(const EndedTextField<R>& f, const R& r, uint8_t* b) {
    const std::string& text = r.*f.member;
    const size_t n = text.size() < static_cast<size_t>(f.max) ? text.size() : static_cast<size_t>(f.max);
    if (n > 0) std::memcpy(b + f.offset, text.data(), n);
    b[f.offset + static_cast<int>(n)] = 0;
}
// The most it writes; a shorter text leaves the bytes after its terminator.
template <class R>
constexpr FieldExtent field_extent(const EndedTextField<R>& f) { return {f.offset, f.max + 1}; }

template <class R, class M>
inline void decode_field(const StampField<R, M>& f, const uint8_t* b, R& r) {
    r.*f.member = static_cast<M>(field_bytes::load16(b + f.offset));
}
template <class R, class M>
inline void encode_field(const StampField<R, M>& f, const R&, uint8_t* b) { field_bytes::store16(b + f.offset, f.written); }
template <class R, class M>
constexpr FieldExtent field_extent(const StampField<R, M>& f) { return {f.offset, 2}; }

template <class R>
inline void decode_field(const ConstantWordField&, const uint8_t*, R&) {}
template <class R>
inline void encode_field(const ConstantWordField& f, const R&, uint8_t* b) { field_bytes::store16(b + f.offset, f.value); }
constexpr FieldExtent field_extent(const ConstantWordField& f) { return {f.offset, 2}; }

template <class R>
inline void decode_field(const DerivedLongField<R>&, const uint8_t*, R&) {}
template <class R>
inline void encode_field(const DerivedLongField<R>& f, const R& r, uint8_t* b) {
    field_bytes::store32(b + f.offset, f.value(r));
}
template <class R>
constexpr FieldExtent field_extent(const DerivedLongField<R>& f) { return {f.offset, 4}; }

// Whether the image holds what a derived row works out from r; every other
// kind has nothing to compare.
template <class Row, class R>
inline bool field_consistent(const Row&, const uint8_t*, const R&) { return true; }
template <class R>
inline bool field_consistent(const DerivedLongField<R>& f, const uint8_t* b, const R& r) {
    return field_bytes::load32(b + f.offset) == f.value(r);
}

// ---- the walks ----

template <class Table, class R>
inline void decode_fields(const Table& table, const uint8_t* bytes, R& record) {
    std::apply([&](const auto&... row) { (decode_field(row, bytes, record), ...); }, table);
}

template <class Table, class R>
inline void encode_fields(const Table& table, const R& record, uint8_t* bytes) {
    std::apply([&](const auto&... row) { (encode_field(row, record, bytes), ...); }, table);
}

template <class Table, class R>
inline bool fields_consistent(const Table& table, const uint8_t* bytes, const R& record) {
    return std::apply([&](const auto&... row) { return (field_consistent(row, bytes, record) && ...); }, table);
}

// Calls fn(row) for each row in order.
template <class Table, class Fn>
constexpr void for_each_field(const Table& table, Fn&& fn) {
    std::apply([&](const auto&... row) { (fn(row), ...); }, table);
}

}  // namespace orvek
