// The shape of one image of a set: Channels planes, each SizeY rows of SizeX bytes.
#pragma once

#include <cstdint>

namespace tesselo {

struct ImageShape {
    std::uint32_t SizeX = 0;
    std::uint32_t SizeY = 0;
    std::uint32_t Channels = 0;

    std::uint64_t planeBytes() const { return std::uint64_t{SizeX} * SizeY; }
    // In 64 bits: three 32-bit sizes can multiply past 32.
    std::uint64_t imageBytes() const { return planeBytes() * Channels; }
};

}  // namespace tesselo
