// The in-process search benchmarks' slices of a set: its first images, held.
#pragma once

#include "sets/HeldImages.h"

#include <algorithm>
#include <string>

namespace bench {

inline tesselo::HeldImages firstImages(const std::string& path, std::uint32_t count) {
    tesselo::Result<tesselo::HeldImages> read = tesselo::holdImages(path);
    tesselo::HeldImages held = read.ok() ? std::move(*read) : tesselo::HeldImages{};
    held.count = std::min(held.count, count);
    held.bytes.resize(std::size_t{held.count} * held.imageBytes);
    return held;
}

}  // namespace bench
