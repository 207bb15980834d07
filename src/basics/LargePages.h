// Buffers a search reads in no order: with small pages most of its reads would also miss the
// processor's table of pages, so a large one asks the system for large pages where it has
// them (elsewhere it is an ordinary buffer).
#pragma once

#include <cstddef>
#include <vector>

namespace tesselo {

// Asks that the whole pages of [data, data + bytes) be backed by large pages; only advice.
void adviseLargePages(const void* data, std::size_t bytes);

// v.resize(n), its new storage advised before it is first written.
template <typename T>
void resizeOnLargePages(std::vector<T>& v, std::size_t n) {
    if (n > v.capacity()) {
        v.reserve(n);
        adviseLargePages(v.data(), n * sizeof(T));
    }
    v.resize(n);
}

}  // namespace tesselo
