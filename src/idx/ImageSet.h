// The one open data set: its header as read, its geometry, where its image bytes are,
// and the lines of its side file.
#pragma once

#include "files/InputFile.h"
#include "idx/ImageShape.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// The bytes of a set held in memory. Not zero-filled on creation: the reader overwrites them.
class ImageBuffer {
  public:
    explicit ImageBuffer(std::size_t size)
        : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size)), size_(size) {}
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::span<std::uint8_t> bytes() { return {bytes_.get(), size_}; }
    std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_;
};

inline constexpr int kMaxDims = 6;
// Sets up to this many bytes are held in memory; larger ones are read from their file.
inline constexpr std::uint64_t kHeldLimit = 10'000'000;

// Three states: empty (no storage), in memory (ImageData set), streamed (StreamFile open,
// Streaming true). Images follow one another; the shape (SizeX, SizeY, Channels) is the
// one the display uses now: "Old RGB" may have changed Channels and SizeY since the load,
// while ImageSize stays the bytes of one image as the file stores it.
struct ImageSet : ImageShape {
    std::optional<ImageBuffer> ImageData;
    std::uint32_t Signature = 0;
    std::uint32_t NumImages = 0;
    std::uint32_t ImageSize = 0;
    std::uint32_t NumDims = 0;
    std::array<std::uint32_t, kMaxDims> Dims{};
    std::vector<std::string> StatLines;
    std::vector<std::string> InfoLines;
    std::int32_t StatCount = 0;
    InputFile StreamFile;
    bool Streaming = false;
    bool SwapBytes = false;

    bool hasStorage() const { return ImageData.has_value() || static_cast<bool>(StreamFile); }
    const ImageShape& shape() const { return *this; }
};

}  // namespace tesselo
