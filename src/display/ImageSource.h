// Fetching the bytes of one image: a view into the set held in memory, or one image read
// from the file of a streamed set.
#pragma once

#include "idx/ImageSet.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tesselo {

// Seeks move by at most this many bytes, so every seek offset fits a signed 32-bit value.
inline constexpr std::uint32_t kMaxSeek = 0x40000000;

// How a forward offset is reached: `steps` seeks of kMaxSeek, then one of `last`
// (at most kMaxSeek).
struct SeekPlan {
    std::uint64_t steps = 0;
    std::uint32_t last = 0;
    bool operator==(const SeekPlan&) const = default;
};
SeekPlan planSeek(std::uint64_t offset);

// File offset of image i of a streamed set: header length plus i x image bytes, in 64 bits.
std::uint64_t streamOffset(std::uint32_t numDims, std::uint32_t index, std::uint64_t imageBytes);

// The bytes available from the first byte of image `index` on. For a streamed set they are
// read into `buffer`, made for this image: its first `shownBytes` bytes at most (the
// planes a cell shows, so that a header of millions of planes never asks for gigabytes);
// bytes the file no longer holds read as 0.
std::span<const std::uint8_t> fetchImage(ImageSet& set, std::uint32_t index,
                                         std::optional<ImageBuffer>& buffer,
                                         std::uint64_t shownBytes = UINT64_MAX);

}  // namespace tesselo
