// Holding a set: its size judged from the header, then its bytes read in blocks.
#include "sets/HeldImages.h"

#include <cstring>

namespace tesselo {
namespace {

Result unreadableIfProblems(Result r) {
    if (r.outcome == Outcome::Problems) r.outcome = Outcome::Unreadable;
    return r;
}

}  // namespace

Result openSearched(const std::string& path, std::unique_ptr<ImageStream>& stream) {
    return unreadableIfProblems(ImageStream::open(path, stream));
}

Result holdImages(ImageStream& stream, const std::string& path, HeldImages& held) {
    const std::uint64_t total = std::uint64_t{stream.count()} * stream.imageBytes();
    if (total > kMaxHeldForPairs)
        return {Outcome::Unreadable, "\"" + path + "\" holds " + std::to_string(total) +
                                         " bytes of images; sets over 2 GB are not searched yet"};
    held.count = stream.count();
    held.imageBytes = stream.imageBytes();
    held.shape = stream.header().geometry;
    held.bytes.resize(static_cast<std::size_t>(total));
    std::size_t at = 0;
    const bool whole = stream.forEachBlock(kSearchBlockBytes, [&](std::uint32_t, auto block) {
        std::memcpy(held.bytes.data() + at, block.data(), block.size());
        at += block.size();
    });
    return whole ? Result{} : unreadableIfProblems(stream.readFailure(path));
}

Result holdImages(const std::string& path, HeldImages& held) {
    std::unique_ptr<ImageStream> stream;
    if (Result r = openSearched(path, stream); !r.ok()) return r;
    return holdImages(*stream, path, held);
}

Result sameImageSize(const IdxHeader& first, const std::string& firstPath, const IdxHeader& second,
                     const std::string& secondPath) {
    const Geometry& a = first.geometry;
    const Geometry& b = second.geometry;
    if (a.SizeX == b.SizeX && a.SizeY == b.SizeY && a.Channels == b.Channels) return {};
    return {Outcome::Usage,
            "\"" + firstPath + "\" and \"" + secondPath + "\" hold images of different sizes"};
}

}  // namespace tesselo
