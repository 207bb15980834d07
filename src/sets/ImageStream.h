// An image set read image by image, plain or compressed, in constant memory: the commands
// that copy, convert or draw images (subset, export, montage) read through it.
#pragma once

#include "basics/Result.h"
#include "compressed/ByteSource.h"
#include "idx/IdxHeader.h"
#include "sets/Selection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

class ImageStream {
  public:
    // Opens a set the viewer reads whose data is whole: a file with any problem `check`
    // names is refused (Problems), one that cannot be read is Unreadable. The file is opened
    // and its header parsed once, by the inspection, which hands both on.
    static Result<std::unique_ptr<ImageStream>> open(const std::string& path);
    // The same for a set the caller opened (with openSource) to look at it first.
    static Result<std::unique_ptr<ImageStream>> open(const std::string& path, OpenedSource opened);

    // The header as the file holds it; its geometry is the viewer's reading: NumImages
    // images of ImageSize bytes.
    const IdxHeader& header() const { return header_; }
    std::uint32_t count() const { return header_.geometry.NumImages; }
    std::uint32_t imageBytes() const { return header_.geometry.ImageSize; }

    // The next image into `image`, or its first image.size() bytes (the rest is passed
    // over). A read that fails says how, naming the file: the data is damaged, ends before
    // the images its header announces, or the file changed.
    Result<void> next(std::span<std::uint8_t> image);
    // The next whole images into `images`, whose size is a multiple of imageBytes().
    Result<void> nextImages(std::span<std::uint8_t> images);
    // Hands the images from here to the end to `sink` in blocks of at most `blockBytes`
    // (one image at least), each with its first image's number, reading each block in one go.
    // The block's bytes are the sink's to move about, and valid only during the call. Then
    // the content must end: a
    // compressed stream's checksum is verified and nothing may follow the last image: data
    // that goes on is Problems.
    using ImagesSink = std::function<void(std::uint32_t first, std::span<std::uint8_t>)>;
    Result<void> forEachBlock(std::uint64_t blockBytes, const ImagesSink& sink);
    // Passes over `images` images.
    void skipImages(std::uint64_t images);
    std::uint32_t position() const { return position_; }
    // Passes over the images not read yet and checks that the content ends soundly after the
    // last: a compressed stream's checksum verified, nothing following. A command calls it
    // before it keeps anything it wrote from the images (copyImages() does it itself).
    Result<void> finish();

    // Hands the bytes of the chosen images to `sink` in the choice's order, with the number
    // of the block's first image. In ascending order, in blocks of about a megabyte: runs of
    // neighbouring images are read together. In any other order, one image a block: the
    // images are gathered in passes over the file of at most `reorderBytes` each (the
    // stream starts again from the file's beginning when a pass needs it). Then the content
    // is read to its end, as finish() does. Fails when the set ends early or is damaged, or
    // its file cannot be read again; Done when `sink` says stop, which keeps its own reason.
    using BlockSink = std::function<bool(std::uint32_t first, std::span<const std::uint8_t>)>;
    Result<void> copyImages(const Choice& chosen, const BlockSink& sink,
                            std::uint64_t reorderBytes = kReorderBytes);

    static constexpr std::uint64_t kReorderBytes = std::uint64_t{64} << 20;

  private:
    // Why a read gave less than asked: damaged compressed data, or a file that changed.
    Result<void> readFailure() const;
    bool readImage(std::span<std::uint8_t> image);
    bool readImages(std::span<std::uint8_t> images);
    // After the last image: true when the content ends there, soundly.
    bool endsHere();
    // Passes over the rest of the images; true when the content ends soundly after them.
    bool toTheEnd();
    bool copyAscending(const Choice& chosen, const BlockSink& sink);
    bool copyInListOrder(const Choice& chosen, const BlockSink& sink, std::uint64_t passBytes);
    // Reads `wanted` (ascending, each once) into `images`, from the start when need be.
    bool gather(const std::vector<std::uint32_t>& wanted, std::vector<std::uint8_t>& images);
    bool rewind();

    std::string path_;
    IdxHeader header_;
    std::unique_ptr<ByteSource> source_;
    std::uint32_t position_ = 0;
    bool goesOn_ = false;      // bytes were found past the last image
    std::string reopenError_;  // why the file could not be read again from its start
};

}  // namespace tesselo
