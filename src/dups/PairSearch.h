// Exact and near duplicates, within one set or between two (a test set leaking into its
// training set): every pair whose root-mean-square byte difference is at most a radius.
// Complete: pairs are passed over only by true lower bounds of their distance (the
// difference of the images' norms, and block sums compared block by block), and every
// pair that survives is measured in full. The first set is held; the second is searched
// block by block as it is read, and the pairs are handed on as they are found, never all
// held.
#pragma once

#include "dups/ImagePair.h"
#include "files/Progress.h"
#include "measure/Kernels.h"
#include "measure/SquaredDistance.h"
#include "sets/HeldImages.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// Images one after the other in bytes that someone else holds: a held set, or a block of one.
struct ImagesView {
    std::span<const std::uint8_t> bytes;
    std::uint32_t count = 0;
    std::uint32_t imageBytes = 0;
    ImageShape shape;

    std::span<const std::uint8_t> image(std::uint32_t i) const {
        return bytes.subspan(std::size_t{i} * imageBytes, imageBytes);
    }
};
ImagesView viewOf(const HeldImages& set);

// A block of the second set while it is searched: its images are numbered from `first`.
struct PairBlock {
    ImagesView images;
    std::uint32_t first = 0;
    std::uint32_t blocks = 1;  // how many blocks the second set comes in
    // Hears how many images of the first set have been searched against the block so far.
    std::function<void(std::uint32_t done)> searched{};
};

// Takes the pairs as the search finds them, on the thread that called the search: block by
// block of the second set, and within a block each image of the first set's pairs, sorted
// by b, in the order of a (images without a pair are passed over). The block's images are
// in their places when it begins and when it ends; while pairs are taken they may not be.
class PairSink {
  public:
    virtual ~PairSink() = default;
    virtual void blockBegins(const PairBlock&) {}
    virtual void take(std::span<const ImagePair> pairsOfOneImage) = 0;
    virtual void blockEnds() {}
};

// Hands the images of the second set to `sink` from its first, in blocks of `perBlock`
// images (the last may be shorter); what the stream says when the set ends early or is
// damaged.
// A block of the second set as read: images `first` on. `movable` is the same bytes when they
// are the reader's own, for the search to move about and put back; empty when they are a
// held set's, only to be read.
struct SecondBlock {
    std::uint32_t first = 0;
    std::span<const std::uint8_t> bytes;
    std::span<std::uint8_t> movable;
};
using BlockSeen = std::function<void(const SecondBlock&)>;
struct BlocksOf {
    std::function<Result<void>(std::uint32_t perBlock, const BlockSeen& sink)> read;
    bool movable = false;  // whether every block comes with its bytes to move about
};
BlocksOf blocksOf(ImageStream& stream);
BlocksOf blocksOf(const HeldImages& set);

struct PairSearch {
    double radius = 0;  // RMS
    unsigned threads = 2;
    // What a block of the second set may take: its images and their signatures.
    std::uint64_t blockBytes = kSearchBlockBytes;
    // Images of the first set searched, counted once for each block of the second.
    Progress progress{};
    Kernel kernel = bestKernel();  // measures the pairs the bounds leave
};

// Every pair within the radius: within `images` (a < b), or between `images` and the
// `second` set of `count` images, whose images have one size with the first's. Hands them
// to `sink`; a second set that ends early or is damaged says so. An exception of a worker
// (memory running out) reaches the caller.
void findPairs(const HeldImages& images, const PairSearch& search, PairSink& sink);
Result<void> findPairs(const HeldImages& images, const BlocksOf& second, std::uint32_t count,
                       const PairSearch& search, PairSink& sink);

// The same pairs by measuring every pair in full, sorted by a then b: the yardstick of
// what pruning saves.
std::vector<ImagePair> findPairsByMeasuringAll(const HeldImages& images, const HeldImages* other,
                                               double radius);

}  // namespace tesselo
