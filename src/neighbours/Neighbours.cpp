// The search walks the second set block by block; each block is measured against the held
// images, which the cores share in stripes, each core owning the rows of its stripe. A
// worker's exception reaches the caller through its future.
#include "neighbours/Neighbours.h"

#include "basics/LargePages.h"
#include "neighbours/NeighbourBounds.h"
#include "neighbours/NeighbourKernel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <future>

namespace tesselo {
namespace {

// Candidates packed at a time: within one set, and a part of a block of OTHER.
constexpr std::uint64_t kWithinBlockBytes = 8 << 20;

std::vector<std::uint64_t> normsOf(const HeldImages& images) {
    std::vector<std::uint64_t> norms(images.count);
    for (std::uint32_t i = 0; i < images.count; ++i)
        for (const std::uint8_t b : images.image(i)) norms[i] += std::uint32_t{b} * b;
    return norms;
}

// Runs `stripe(work)` for the held images [0, count) in stripes on all cores.
void inStripes(const HeldImages& images, const std::vector<std::uint64_t>& norms,
               std::uint32_t count, unsigned threads,
               const std::function<void(StripeWork)>& stripe) {
    threads = std::max(1u, std::min<unsigned>(threads, std::max<std::uint32_t>(count, 1)));
    std::vector<std::future<void>> running;
    for (unsigned t = 0; t < threads; ++t) {
        const StripeWork work{
            .images = &images,
            .norms = &norms,
            .from = static_cast<std::uint32_t>(std::uint64_t{count} * t / threads),
            .to = static_cast<std::uint32_t>(std::uint64_t{count} * (t + 1) / threads)};
        running.push_back(std::async(std::launch::async, stripe, work));
    }
    for (auto& r : running) r.wait();
    for (auto& r : running) r.get();  // rethrows a worker's exception
}

// Measures a block of candidates against the held images [0, count) on all cores; within
// one set, each worker offers the block's own rows into a copy, merged after.
void searchBlock(const HeldImages& images, const std::vector<std::uint64_t>& norms,
                 std::uint32_t count, const CandidateBlock& block, bool within,
                 const NeighbourSearch& search, PackedCandidates& layout, NeighbourTable& table) {
    const bool packed = packedKernelFits(search.kernel, images.imageBytes);
    if (packed) packCandidates(block, search.kernel, layout);
    const DistanceFunction distance = distanceFunction(search.kernel);
    const unsigned threads = std::max(1u, search.threads);
    std::vector<ColumnSide> columns(within ? threads : 0);
    for (ColumnSide& c : columns) c = columnSide(table, block.first, block.count);
    std::atomic<unsigned> next = 0;
    inStripes(images, norms, count, threads, [&](StripeWork work) {
        if (within) work.columns = &columns[next++];
        if (packed)
            searchStripePacked(work, block, layout, table);
        else
            searchStripePlain(work, block, distance, table);
    });
    for (const ColumnSide& c : columns) mergeColumns(c, block.first, table);
}

// Hands the second set's images from its first to the sink, in blocks of at most the bytes
// asked (one image at least), each the sink's to move about during the call.
using BlockReader =
    std::function<Result<void>(std::uint64_t blockBytes, const ImageStream::ImagesSink& sink)>;

Result<NeighbourTable> nearestInBlocks(const HeldImages& images, std::uint64_t total,
                                       const BlockReader& read, const NeighbourSearch& search) {
    NeighbourTable table(images.count, search.k);
    const bool bounded = boundsServe(search, images);
    std::vector<std::uint64_t> norms;  // for the packed kernels, found when first needed
    // The held images' side is made while the first block is read.
    std::future<BoundedHeld> making;
    if (bounded)
        making = std::async(std::launch::async, [&] { return boundedHeld(images, search); });
    BoundedHeld held;
    PackedCandidates layout;
    // A block's projections and their order (its image and position numbers, its norms)
    // count in what it may take.
    const std::uint64_t perImage =
        images.imageBytes +
        (bounded ? kBoundDims * sizeof(Coord) + 2 * sizeof(std::uint32_t) + sizeof(double) : 0);
    const std::uint64_t blockBytes = std::max<std::uint64_t>(
        images.imageBytes, search.blockBytes / std::max<std::uint64_t>(perImage, 1) *
                               std::max<std::uint32_t>(images.imageBytes, 1));
    const Result<void> whole = read(blockBytes, [&](std::uint32_t first, auto bytes) {
        const auto count = static_cast<std::uint32_t>(
            bytes.size() / std::max<std::uint32_t>(images.imageBytes, 1));
        if (making.valid()) held = making.get();
        if (bounded &&
            searchBlockBounded(held, first, bytes, search, table, [&](std::uint32_t rows) {
                tell(search.progress, first + std::uint64_t{count} * rows / images.count, total);
            }))
            return;
        if (norms.empty()) norms = normsOf(images);
        // A part of the block at a time, so that its packed copy stays small.
        const std::uint32_t perPart = std::max<std::uint32_t>(
            1, static_cast<std::uint32_t>(kWithinBlockBytes /
                                          std::max<std::uint32_t>(images.imageBytes, 1)));
        for (std::uint32_t at = 0; at < count; at += perPart) {
            const std::uint32_t n = std::min(perPart, count - at);
            const CandidateBlock block =
                candidateBlock(first + at, images.imageBytes,
                               bytes.subspan(std::size_t{at} * images.imageBytes,
                                             std::size_t{n} * images.imageBytes));
            searchBlock(images, norms, images.count, block, false, search, layout, table);
            tell(search.progress, first + at + n, total);
        }
    });
    if (!whole.ok()) return whole;
    return table;
}

}  // namespace

Result<NeighbourTable> nearestIn(const HeldImages& images, ImageStream& other,
                                 const NeighbourSearch& search) {
    return nearestInBlocks(
        images, other.count(),
        [&other](std::uint64_t blockBytes, const ImageStream::ImagesSink& sink) {
            return other.forEachBlock(blockBytes, sink);
        },
        search);
}

NeighbourTable nearestIn(const HeldImages& images, const HeldImages& other,
                         const NeighbourSearch& search) {
    // The search moves a block's images about: each block is a copy, the held set stays.
    const BlockReader copies = [&other](std::uint64_t blockBytes,
                                        const ImageStream::ImagesSink& sink) {
        const std::uint64_t size = std::max<std::uint32_t>(other.imageBytes, 1);
        const std::uint64_t perBlock = std::max<std::uint64_t>(1, blockBytes / size);
        std::vector<std::uint8_t> block;
        for (std::uint64_t first = 0; first < other.count; first += perBlock) {
            const std::uint64_t n = std::min<std::uint64_t>(perBlock, other.count - first);
            const auto bytes =
                std::span(other.bytes).subspan(first * other.imageBytes, n * other.imageBytes);
            resizeOnLargePages(block, bytes.size());
            std::copy(bytes.begin(), bytes.end(), block.begin());
            sink(static_cast<std::uint32_t>(first), block);
        }
        return Result<void>{};
    };
    Result<NeighbourTable> table = nearestInBlocks(images, other.count, copies, search);
    return std::move(*table);  // a held set is read whole: nothing can fail
}

NeighbourTable nearestWithin(HeldImages& images, const NeighbourSearch& search) {
    if (boundsServe(search, images))
        if (std::optional<NeighbourTable> found = nearestWithinBounded(images, search))
            return std::move(*found);
    NeighbourTable table(images.count, search.k);
    const std::vector<std::uint64_t> norms = normsOf(images);
    PackedCandidates layout;
    // Each pair is measured once, when its later image's block comes: the images before
    // the block's end against the block. Small blocks keep the workers' row copies small.
    const std::uint64_t size = std::max<std::uint32_t>(images.imageBytes, 1);
    const std::uint64_t blockBytes = std::min(search.blockBytes, kWithinBlockBytes);
    const auto perBlock =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(blockBytes / size, 1, UINT32_MAX));
    for (std::uint64_t first = 0; first < images.count; first += perBlock) {
        const auto n =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(perBlock, images.count - first));
        const auto bytes =
            std::span(images.bytes)
                .subspan(first * images.imageBytes, std::size_t{n} * images.imageBytes);
        const CandidateBlock block =
            candidateBlock(static_cast<std::uint32_t>(first), images.imageBytes, bytes);
        searchBlock(images, norms, static_cast<std::uint32_t>(first + n), block, true, search,
                    layout, table);
        tell(search.progress, first + n, images.count);
    }
    return table;
}

NeighbourTable nearestByMeasuringAll(const HeldImages& images, const HeldImages* other,
                                     std::uint32_t k) {
    const HeldImages& second = other ? *other : images;
    NeighbourTable table(images.count, k);
    for (std::uint32_t i = 0; i < images.count; ++i)
        for (std::uint32_t j = 0; j < second.count; ++j) {
            if (!other && i == j) continue;
            table.offer(i, {squaredDistance(images.image(i).data(), second.image(j).data(),
                                            images.imageBytes),
                            j});
        }
    return table;
}

}  // namespace tesselo
