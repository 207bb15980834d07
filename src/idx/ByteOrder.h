// Byte order of IDX header words: every header word is stored in the file's own order,
// which the first byte of the file tells (0 means big-endian).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace tesselo {

static_assert(std::endian::native == std::endian::little,
              "header words are read as little-endian and swapped for big-endian files");

// Reverses the four bytes of a header word in place when the file is big-endian.
inline void FixByteOrder(std::uint32_t& word, bool swapBytes) {
    if (swapBytes) word = __builtin_bswap32(word);  // std::byteswap is C++23
}

// True when a file starting with this byte holds its header words big-endian.
inline bool isBigEndianStart(std::uint8_t firstByte) {
    return firstByte == 0;
}

inline std::uint32_t loadWord(std::span<const std::uint8_t, 4> bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data(), 4);
    return word;
}

}  // namespace tesselo
