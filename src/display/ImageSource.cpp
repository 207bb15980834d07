// Image bytes from the held buffer, or one image read from the file of a streamed set.
#include "display/ImageSource.h"

#include "idx/IdxHeader.h"
#include "idx/ImageSet.h"

#include <algorithm>

namespace tesselo {

SeekPlan planSeek(std::uint64_t offset) {
    SeekPlan plan;
    while (offset > kMaxSeek) {
        ++plan.steps;
        offset -= kMaxSeek;
    }
    plan.last = static_cast<std::uint32_t>(offset);
    return plan;
}

std::uint64_t streamOffset(std::uint32_t numDims, std::uint32_t index, std::uint64_t imageBytes) {
    return headerLengthOf(numDims) + std::uint64_t{index} * imageBytes;
}

std::span<const std::uint8_t> fetchImage(ImageSet& set, std::uint32_t index,
                                         std::optional<ImageBuffer>& buffer,
                                         std::uint64_t shownBytes) {
    const std::uint64_t imageBytes = set.imageBytes();
    if (!set.Streaming) {
        if (!set.ImageData) return {};
        const auto all = std::span<const std::uint8_t>(set.ImageData->bytes());
        const std::uint64_t start = std::uint64_t{index} * imageBytes;
        return start < all.size() ? all.subspan(static_cast<std::size_t>(start)) : all.last(0);
    }
    // Not zero-filled first: the read fills it, and only what it leaves is cleared.
    buffer.emplace(static_cast<std::size_t>(std::min(imageBytes, shownBytes)));
    std::size_t got = 0;
    const SeekPlan plan = planSeek(streamOffset(set.NumDims, index, imageBytes));
    bool placed = set.StreamFile.seekStart();
    for (std::uint64_t i = 0; placed && i < plan.steps; ++i)
        placed = set.StreamFile.seekForward(kMaxSeek);
    if (placed && set.StreamFile.seekForward(plan.last)) got = set.StreamFile.read(buffer->bytes());
    std::fill(buffer->data() + got, buffer->data() + buffer->size(), 0);
    return buffer->bytes();
}

}  // namespace tesselo
