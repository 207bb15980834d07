// The pair search of each image of the first set, shared by worker threads, with the pairs
// handed on in the order of the images on the calling thread, a few pieces at a time.
#pragma once

#include "dups/ImagePair.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tesselo {

// Appends the pairs of image `a`, sorted by b, to `out`.
using SearchOne = std::function<void(std::uint32_t a, std::vector<ImagePair>& out)>;

// Runs `search` for every image of [0, count) on `threads` workers and hands each image's
// pairs (none for an image without) to `take`, in the order of the images, on this thread.
// What waits between them is bounded: a few pieces of pairs a worker. An exception of a
// worker reaches the caller through its future; one of `take` stops the workers. `done`
// hears, on this thread too, how many images have been handed on so far.
void searchInOrder(std::uint32_t count, unsigned threads, const SearchOne& search,
                   const std::function<void(std::span<const ImagePair>)>& take,
                   const std::function<void(std::uint32_t done)>& done = {});

}  // namespace tesselo
