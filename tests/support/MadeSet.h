// A set made byte by byte, for tests that need images of a given shape of values.
#pragma once

#include "sets/HeldImages.h"

#include <cstddef>
#include <cstdint>

namespace tesselo {

// `count` images of `bytes` each (one row of pixels), image i's byte t made by byte(i, t),
// in that order.
template <typename Byte>
HeldImages madeSet(std::uint32_t count, std::uint32_t bytes, Byte&& byte) {
    HeldImages set;
    set.count = count;
    set.shape = {bytes, 1, 1};
    set.imageBytes = bytes;
    set.bytes.resize(std::size_t{count} * bytes);
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t t = 0; t < bytes; ++t)
            set.bytes[std::size_t{i} * bytes + t] = static_cast<std::uint8_t>(byte(i, t));
    return set;
}

}  // namespace tesselo
