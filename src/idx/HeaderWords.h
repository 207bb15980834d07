// Header words to bytes and back, in a file's byte order: the one codec every writer of IDX
// headers uses (the viewer's save, import, label files, subsets) and every reader beside
// the viewer's parser. `swapBytes` is true for a big-endian file, as the set state names it.
#pragma once

#include "idx/ByteOrder.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tesselo {

inline std::vector<std::uint8_t> headerBytes(std::span<const std::uint32_t> words, bool swapBytes) {
    std::vector<std::uint8_t> bytes(4 * words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::uint32_t word = words[k];
        FixByteOrder(word, swapBytes);
        std::memcpy(bytes.data() + 4 * k, &word, 4);
    }
    return bytes;
}

inline std::uint32_t headerWord(std::span<const std::uint8_t, 4> bytes, bool swapBytes) {
    std::uint32_t word = loadWord(bytes);
    FixByteOrder(word, swapBytes);
    return word;
}

// Whether a content starting with these bytes is an IDX file at all: a magic word of two
// zero bytes, a data type the format has (unsigned or signed bytes, short, int, float,
// double) and at least one dimension, in either byte order.
inline bool looksLikeIdx(std::span<const std::uint8_t> start) {
    if (start.size() < 4) return false;
    const std::uint32_t magic = headerWord(start.first<4>(), isBigEndianStart(start[0]));
    const std::uint32_t type = (magic >> 8) & 0xFF;
    const bool knownType = type == 0x08 || type == 0x09 || (type >= 0x0B && type <= 0x0E);
    return (magic >> 16) == 0 && knownType && (magic & 0xFF) > 0;
}

}  // namespace tesselo
