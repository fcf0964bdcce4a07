// Walks a record kind's field table: each row in turn gets a value of its
// own, and the encoded image must carry that value, in the bytes the test
// works out for itself, at the offset the test writes out, and nowhere
// else; decoding the image must give the record back. Then all rows at
// once. The expected offsets and widths never come from the table.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "util/field_table.h"

namespace orvek::test {

// Where the test says a row's bytes lie. chars: the characters a text row
// keeps. literal: the bytes a row that writes no member of its own must
// put there (a constant, a stamp, a value worked out from other fields).
struct Placement {
    const char* field;
    int offset;
    int width;
    int chars = 0;
    std::vector<uint8_t> literal = {};
};

using Image = std::vector<uint8_t>;

inline void push16(Image& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
inline void push32(Image& out, int64_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
}
inline void push_single(Image& out, float v) { push32(out, std::bit_cast<uint32_t>(v)); }

// A value of row k: bytes that no default of a record holds (0, -1, 1, 6, 10).
inline int16_t word_value(int k, int i = 0) { return static_cast<int16_t>(0x1357 + 0x0102 * k + 0x0201 * i); }
inline int32_t long_value(int k, int i = 0) { return 0x13572468 + 0x01020304 * k + 0x00010203 * i; }
inline float single_value(int k, int i = 0) { return 1234.5f + 100.0f * static_cast<float>(k) + static_cast<float>(i) * 0.25f; }
inline std::string text_value(int k, int chars) {
    std::string s;
    for (int j = 0; j < chars; ++j) s += static_cast<char>('A' + (k + j) % 26);
    return s;
}

// Each poke sets the row's member in r to the value of row k and returns the
// bytes the row must then write.
template <class R, class M>
Image poke(const WordField<R, M>& f, R& r, int k, const Placement&) {
    r.*f.member = static_cast<M>(word_value(k));
    Image out;
    push16(out, word_value(k));
    return out;
}
template <class R>
Image poke(const ByteField<R>& f, R& r, int k, const Placement&) {
    r.*f.member = static_cast<uint8_t>(0x61 + k);
    return {static_cast<uint8_t>(0x61 + k)};
}
template <class R>
Image poke(const FlagField<R>& f, R& r, int, const Placement&) {
    r.*f.member = true;
    return {1, 0};
}
template <class R, size_t N>
Image poke(const WordsField<R, N>& f, R& r, int k, const Placement&) {
    Image out;
    for (size_t i = 0; i < N; ++i) {
        (r.*f.member)[i] = word_value(k, static_cast<int>(i));
        push16(out, word_value(k, static_cast<int>(i)));
    }
    return out;
}
template <class R>
Image poke(const LongField<R>& f, R& r, int k, const Placement&) {
    r.*f.member = long_value(k);
    Image out;
    push32(out, long_value(k));
    return out;
}
template <class R, size_t N>
Image poke(const LongsField<R, N>& f, R& r, int k, const Placement&) {
    Image out;
    for (size_t i = 0; i < N; ++i) {
        (r.*f.member)[i] = long_value(k, static_cast<int>(i));
        push32(out, long_value(k, static_cast<int>(i)));
    }
    return out;
}
template <class R, class M>
Image poke(const SingleField<R, M>& f, R& r, int k, const Placement&) {
    r.*f.member = single_value(k);
    Image out;
    push_single(out, single_value(k));
    return out;
}
template <class R, size_t N>
Image poke(const SinglesField<R, N>& f, R& r, int k, const Placement&) {
    Image out;
    for (size_t i = 0; i < N; ++i) {
        (r.*f.member)[i] = single_value(k, static_cast<int>(i));
        push_single(out, single_value(k, static_cast<int>(i)));
    }
    return out;
}
template <class R, class B, size_t N>
Image poke(const RawField<R, B, N>& f, R& r, int k, const Placement&) {
    Image out;
    for (size_t i = 0; i < N; ++i) {
        const auto v = static_cast<uint8_t>(0x80 + 7 * k + static_cast<int>(i));
        (r.*f.member)[i] = static_cast<B>(v);
        out.push_back(v);
    }
    return out;
}
template <class R>
Image poke(const TextField<R>& f, R& r, int k, const Placement& p) {
    r.*f.member = text_value(k, p.chars);
    Image out((r.*f.member).begin(), (r.*f.member).end());
    out.resize(static_cast<size_t>(p.width), 0);
    return out;
}
template <class R>
Image poke(const EndedTextField<R>& f, R& r, int k, const Placement& p) {
    r.*f.member = text_value(k, p.chars);
    Image out((r.*f.member).begin(), (r.*f.member).end());
    out.push_back(0);
    return out;
}
template <class R, class M>
Image poke(const StampField<R, M>& f, R& r, int, const Placement& p) {
    // The member holds what the row always writes, so the record comes back.
    r.*f.member = static_cast<M>(p.literal.at(0) | (p.literal.at(1) << 8));
    return p.literal;
}
template <class R>
Image poke(const ConstantWordField&, R&, int, const Placement& p) {
    return p.literal;
}
template <class R>
Image poke(const DerivedLongField<R>&, R&, int, const Placement& p) {
    return p.literal;
}

// encode: R -> Image; decode: Image -> R. base: the record every row is
// poked into (its image holds what lies between the rows). worked_out:
// bytes that follow other fields (as offsets follow a file's limits), left
// out of the check that nothing outside a row changes.
template <class R, class Table, class Encode, class Decode>
void check_field_table(const Table& table, const std::vector<Placement>& placements, Encode encode, Decode decode,
                       const R& base, const std::vector<FieldExtent>& worked_out = {}) {
    ASSERT_EQ(std::tuple_size_v<Table>, placements.size()) << "a row without a placement, or one too many";
    const Image base_image = encode(base);
    int k = 0;
    R all = base;
    for_each_field(table, [&](const auto& row) {
        const Placement& p = placements[static_cast<size_t>(k)];
        SCOPED_TRACE(p.field);
        R one = base;
        const Image want = poke(row, one, k, p);
        poke(row, all, k, p);
        ++k;
        ASSERT_EQ(want.size(), static_cast<size_t>(p.width));
        const Image got = encode(one);
        ASSERT_EQ(got.size(), base_image.size());
        ASSERT_LE(static_cast<size_t>(p.offset + p.width), got.size());
        for (size_t j = 0; j < got.size(); ++j) {
            const bool inside = j >= static_cast<size_t>(p.offset) && j < static_cast<size_t>(p.offset + p.width);
            bool follows = false;
            for (const FieldExtent& w : worked_out) {
                follows = follows || (j >= static_cast<size_t>(w.offset) && j < static_cast<size_t>(w.offset + w.width));
            }
            if (inside) {
                EXPECT_EQ(got[j], want[j - static_cast<size_t>(p.offset)]) << "byte " << j;
            } else if (!follows) {
                EXPECT_EQ(got[j], base_image[j]) << "byte " << j << " outside the field changed";
            }
        }
        EXPECT_TRUE(decode(got) == one) << "does not decode back";
    });
    EXPECT_TRUE(decode(encode(all)) == all) << "all fields at once do not decode back";
}

}  // namespace orvek::test
