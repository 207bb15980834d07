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

}  // namespace tesselo
