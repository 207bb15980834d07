// Holding a set: its size judged from the header, then its bytes read into place.
#include "sets/HeldImages.h"

#include "basics/LargePages.h"

namespace tesselo {

Result<std::unique_ptr<ImageStream>> openSearched(const std::string& path) {
    return openSearched(path, openSource(path));
}

Result<std::unique_ptr<ImageStream>> openSearched(const std::string& path, OpenedSource opened) {
    Result<std::unique_ptr<ImageStream>> stream = ImageStream::open(path, std::move(opened));
    if (!stream.ok()) return asRefusal(stream.error());
    return stream;
}

Result<HeldImages> holdImages(ImageStream& stream, const std::string& path) {
    // Widened to 64 bits before multiplying: 70000 images of 65536 bytes make 4587520000, which 32
    // bits would wrap to 292552704 and let past the limit below.
    const std::uint64_t total = std::uint64_t{stream.count()} * stream.imageBytes();
    if (total > kMaxHeldForPairs)
        return {Outcome::Unreadable, "\"" + path + "\" holds " + std::to_string(total) +
                                         " bytes of images; sets over 2 GB are not searched yet"};
    HeldImages held;
    held.count = stream.count();
    held.imageBytes = stream.imageBytes();
    held.shape = stream.header().geometry;
    // Sized before the read, since the span handed to nextImages takes its length from the vector.
    resizeOnLargePages(held.bytes, static_cast<std::size_t>(total));
    // Read straight into place: a block read aside first would hold the set twice.
    if (Result<void> r = stream.nextImages(held.bytes); !r.ok()) return asRefusal(r);
    // An error from finish refuses the set even though every image is already in memory.
    if (Result<void> r = stream.finish(); !r.ok()) return asRefusal(r);
    return held;
}

Result<std::vector<std::uint8_t>> imagesAt(ImageStream& stream,
                                           const std::vector<std::uint32_t>& wanted) {
    const std::size_t size = stream.imageBytes();
    std::vector<std::uint8_t> bytes(wanted.size() * size);
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        // The skip counts from where the stream stands, just past the image read last: for 3 and 7
        // from position 0 it skips 3, reads image 3, then skips 3 more from 4. A number out of
        // order or repeated would lie behind the position.
        stream.skipImages(wanted[w] - stream.position());
        // Images are packed by their place in `wanted`, not by their number in the set.
        if (Result<void> r = stream.next(std::span(bytes).subspan(w * size, size)); !r.ok())
            return asRefusal(r);
    }
    return bytes;
}

Result<HeldImages> holdImages(const std::string& path) {
    Result<std::unique_ptr<ImageStream>> stream = openSearched(path);
    if (!stream.ok()) return stream.error();
    // The stream closes on return; the result owns its bytes.
    return holdImages(**stream, path);
}

Result<void> sameImageSize(const IdxHeader& first, const std::string& firstPath,
                           const IdxHeader& second, const std::string& secondPath) {
    const Geometry& a = first.geometry;
    const Geometry& b = second.geometry;
    // The image counts may differ: 60000 and 10000 images of 28x28 in one channel match.
    if (a.SizeX == b.SizeX && a.SizeY == b.SizeY && a.Channels == b.Channels) return {};
    return {Outcome::Usage,
            "\"" + firstPath + "\" and \"" + secondPath + "\" hold images of different sizes"};
}

}  // namespace tesselo
