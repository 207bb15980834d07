// Opening a set: the header, then whole images held in memory or the file kept for streaming.
#include "idx/IdxReader.h"

#include <algorithm>

namespace tesselo {
namespace {

std::string dataNote(std::uint32_t announced, std::uint64_t held) {
    return "The header announces " + std::to_string(announced) + " images; the file holds " +
           std::to_string(held) + " whole images.";
}

// Whole images that the data part of the file holds, at most the announced count.
std::uint32_t imagesInFile(const IdxHeader& h, std::uint64_t fileSize) {
    const std::uint64_t start = h.headerLength();
    const std::uint64_t data = fileSize > start ? fileSize - start : 0;
    const std::uint64_t whole = data / h.geometry.ImageSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, h.geometry.NumImages));
}

void readStorage(IdxLoad& load, InputFile&& file) {
    Geometry& g = load.header.geometry;
    const std::uint32_t announced = g.NumImages;
    const bool streamed = g.totalBytes() > kHeldLimit;
    std::uint32_t held = imagesInFile(load.header, file.size());
    if (streamed) {
        load.Streaming = true;
        load.StreamFile = std::move(file);
    } else {
        // The read position stands right after the header.
        load.ImageData.emplace(std::size_t{held} * g.ImageSize);
        const std::size_t got = file.read(load.ImageData->bytes());
        // A file that shrank since its size was taken: keep the whole images that came.
        held = std::min<std::uint32_t>(held, static_cast<std::uint32_t>(got / g.ImageSize));
    }
    g.NumImages = held;
    if (held >= announced) return;
    load.header.report.push_back(dataNote(announced, held));
    load.data = {Outcome::Problems,
                 "This file ends before the images its header announces: it holds " +
                     std::to_string(held) + " whole images of " + std::to_string(announced) +
                     ". Only those are shown."};
}

}  // namespace

IdxLoad readIdxFile(const std::string& path) {
    IdxLoad load;
    Result<InputFile> opening = InputFile::open(path);
    if (!opening.ok()) {
        load.opening = {Outcome::Unreadable,
                        "Cannot open \"" + path + "\": " + opening.error().message + "."};
        return load;
    }
    InputFile file = std::move(opening).value();
    // Read exactly to the header's end, so the data follows.
    load.header =
        readIdxHeader([&file](std::span<std::uint8_t> bytes) { return file.read(bytes); });
    if (!load.header.result.ok()) return load;
    readStorage(load, std::move(file));
    return load;
}

void applyGeometry(ImageSet& set, const Geometry& geometry) {
    set.NumImages = geometry.NumImages;
    set.Channels = geometry.Channels;
    set.SizeY = geometry.SizeY;
    set.SizeX = geometry.SizeX;
}

void adoptStorage(ImageSet& set, IdxLoad& load) {
    set.NumDims = load.header.numDims;
    set.Dims = load.header.dims;
    set.ImageData.reset();
    set.StreamFile.close();
    set.Streaming = false;
    set.ImageSize = load.header.geometry.ImageSize;
    set.ImageData = std::move(load.ImageData);
    set.StreamFile = std::move(load.StreamFile);
    set.Streaming = load.Streaming;
}

}  // namespace tesselo
