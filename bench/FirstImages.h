// The in-process search benchmarks' slices of a set: its first images, held.
#pragma once

#include "sets/HeldImages.h"

#include <algorithm>
#include <string>

namespace bench {

inline tesselo::HeldImages firstImages(const std::string& path, std::uint32_t count) {
    tesselo::HeldImages held;
    tesselo::holdImages(path, held);
    held.count = std::min(held.count, count);
    held.bytes.resize(std::size_t{held.count} * held.imageBytes);
    return held;
}

}  // namespace bench
