// Identical images found by a hash of their bytes and confirmed byte for byte (equal images
// always share a hash, so none is missed); near ones by a window of norms, then block sums,
// then the full distance. Both bounds are true: by the triangle inequality the norms of two
// images differ by at most their distance, and by Cauchy-Schwarz a block's squared
// differences are at least the square of its sums' difference over its size.
#include "dups/PairSearch.h"

#include "dups/PairsInOrder.h"
#include "measure/ProjectedOrder.h"
#include "measure/SquaredDistance.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>

namespace tesselo {
namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint32_t kGrid = 4;         // blocks a side of a plane
constexpr std::uint32_t kBlockPlanes = 3;  // planes past the third share the third's blocks

// The largest sum of squares within `radius`, read as the decimal it is written as (the
// shortest that gives the same double; past 9 decimals, rounded to 9): with r = p / 10^d, a
// pair is within r exactly when squares x 10^(2d) <= p^2 x n, compared in whole numbers, so
// that a radius typed as 72.1 finds a pair exactly 72.1 apart, which r^2 n in floating point
// may put just below its sum.
std::uint64_t squaresLimit(double radius, std::uint32_t imageBytes) {
    if (!(radius > 0)) return 0;  // 0, or what no option lets through (a NaN, a negative)
    char text[64];
    auto written = std::to_chars(text, text + sizeof text, radius, std::chars_format::fixed);
    std::string_view decimal(text, static_cast<std::size_t>(written.ptr - text));
    const std::size_t point = decimal.find('.');
    if (written.ec != std::errc{} ||
        (point != std::string_view::npos && decimal.size() - point - 1 > 9)) {
        written = std::to_chars(text, text + sizeof text, radius, std::chars_format::fixed, 9);
        decimal = std::string_view(text, static_cast<std::size_t>(written.ptr - text));
    }
    Wide p = 0, scale = 1;
    bool after = false;
    for (const char c : decimal) {
        if (c == '.') {
            after = true;
            continue;
        }
        // Past 2^48 the radius is past 255, and so past every pair: the sums stay in 128 bits.
        if (p > Wide{1} << 48) return UINT64_MAX;
        p = p * 10 + static_cast<unsigned>(c - '0');
        if (after) scale *= 100;
    }
    const Wide limit = p * p * imageBytes / scale;
    return limit > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(limit);
}

// The block of each byte of an image (a grid over each of its first planes), numbered
// over the blocks some byte falls in: a small image leaves grid cells empty.
struct BlockMap {
    std::vector<std::uint32_t> ofByte;
    std::vector<double> size;  // bytes a block
};

BlockMap blockMapOf(const ImageShape& s, std::uint32_t imageBytes) {
    const std::uint64_t plane = std::max<std::uint64_t>(s.planeBytes(), 1);
    const std::uint32_t planes = std::min(std::max<std::uint32_t>(s.Channels, 1), kBlockPlanes);
    const std::uint32_t columns = std::max<std::uint32_t>(s.SizeX, 1);
    const std::uint32_t rows = std::max<std::uint32_t>(s.SizeY, 1);
    std::vector<std::uint32_t> number(planes * kGrid * kGrid, UINT32_MAX);
    BlockMap map;
    map.ofByte.resize(imageBytes);
    for (std::uint32_t k = 0; k < imageBytes; ++k) {
        const auto c = static_cast<std::uint32_t>(std::min<std::uint64_t>(k / plane, planes - 1));
        const std::uint64_t at = k % plane;
        const auto by = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kGrid - 1, at / columns * kGrid / rows));
        const auto bx = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kGrid - 1, at % columns * kGrid / columns));
        std::uint32_t& block = number[(c * kGrid + by) * kGrid + bx];
        if (block == UINT32_MAX) {
            block = static_cast<std::uint32_t>(map.size.size());
            map.size.push_back(0);
        }
        map.ofByte[k] = block;
        map.size[block] += 1;
    }
    return map;
}

// Per image: its norm and the sums of its blocks.
struct Signatures {
    std::size_t blocks = 0;
    std::vector<double> norms;
    std::vector<std::uint64_t> sums;  // count x blocks

    const std::uint64_t* of(std::uint32_t i) const { return sums.data() + i * blocks; }
};

Signatures signaturesOf(const ImagesView& set, const BlockMap& map) {
    Signatures sig;
    sig.blocks = map.size.size();
    sig.norms.resize(set.count);
    sig.sums.assign(set.count * sig.blocks, 0);
    for (std::uint32_t i = 0; i < set.count; ++i) {
        const auto image = set.image(i);
        std::uint64_t* sums = sig.sums.data() + i * sig.blocks;
        std::uint64_t square = 0;
        for (std::uint32_t k = 0; k < set.imageBytes; ++k) {
            sums[map.ofByte[k]] += image[k];
            square += std::uint64_t{image[k]} * image[k];
        }
        sig.norms[i] = std::sqrt(static_cast<double>(square));
    }
    return sig;
}

// The images of the first set that can pair with the block: within one set, a < b.
std::uint32_t searchedImages(std::uint32_t count, const PairBlock& block, bool oneSet) {
    if (!oneSet) return count;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count, std::uint64_t{block.first} + block.images.count));
}

// Each image of the first set that can pair with the block searched on all cores, its pairs
// handed to the sink in the order of the images.
void eachImageInOrder(const ImagesView& images, const PairBlock& block, bool oneSet,
                      unsigned threads, const SearchOne& search, PairSink& sink) {
    searchInOrder(
        searchedImages(images.count, block, oneSet), threads, search,
        [&](std::span<const ImagePair> pairs) { sink.take(pairs); }, block.searched);
}

// An image's pairs, found from `before` on, put in the order of b.
void sortByB(std::vector<ImagePair>& out, std::size_t before) {
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
              [](const ImagePair& x, const ImagePair& y) { return x.b < y.b; });
}

// What the search keeps per image of a block besides its bytes: its hash and number; or its
// projection, its place in their order, its norm and, unless the block may be moved about, its
// bytes again in that order; or its signatures, its place in the norm order and its norm
// there.
std::uint64_t searchBytesPerImage(std::uint64_t limit, const BlockMap& map,
                                  std::uint32_t imageBytes, bool movable) {
    if (limit == 0) return sizeof(std::pair<std::size_t, std::uint32_t>);
    if (imageBytes <= kMaxBoundedBytes)
        return kBoundDims * sizeof(Coord) + 2 * sizeof(std::uint32_t) + sizeof(double) +
               (movable ? 0 : imageBytes);
    return sizeof(std::uint64_t) * map.size.size() + sizeof(double) + sizeof(std::uint32_t) +
           sizeof(double);
}

// The first set's side of the search by projections.
struct ProjectedSet {
    Basis basis;
    Projected projected;
};

// A block walked from each image of the first set, nearest first: only the candidates whose
// projections leave them within reach are measured.
void nearInBlockProjected(const ImagesView& images, const ProjectedSet& first,
                          const PairBlock& block, std::span<std::uint8_t> movable, bool oneSet,
                          std::uint64_t limit, const PairSearch& job, PairSink& sink) {
    const DistanceFunction distance = distanceFunction(job.kernel);
    const SpanBounds bounds = spanBounds(job.kernel);
    const ImagesView& other = block.images;
    const std::uint32_t n = images.imageBytes;
    Projected projected;
    project(first.basis, other.bytes.data(), other.count, job.kernel, job.threads, projected);
    const ProjectedOrder order = orderOf(projected, first.basis.dims);
    // The block's images in the walk's order: moved there and back when the block is ours
    // (before the sink's block ends), else copied.
    std::vector<std::uint8_t> copy;
    std::optional<ImagesInOrder> moved;
    if (movable.empty())
        copy = bytesInOrder(order, other.bytes, n);
    else
        moved.emplace(movable, n, order);
    const std::span<const std::uint8_t> bytes =
        movable.empty() ? std::span<const std::uint8_t>(copy) : movable;
    const auto search = [&](std::uint32_t a, std::vector<ImagePair>& out) {
        thread_local std::vector<Coord> point;
        thread_local std::vector<SpanHit> scratch;
        const std::size_t before = out.size();
        first.projected.pointOf(a, first.basis.dims, point);
        const Bound reach =
            boundLimit(first.basis, limit, first.projected.norms[a] + projected.largestNorm);
        walkNearest(
            order, point.data(), bounds, scratch, [reach] { return reach; },
            [&](std::uint32_t p, Bound) {
                const std::uint32_t j = order.image[p];
                if (oneSet && std::uint64_t{block.first} + j <= a) return;
                const std::uint64_t s =
                    distance(images.image(a).data(), bytes.data() + std::size_t{p} * n, n, limit);
                if (s <= limit) out.push_back({a, block.first + j, s});
            },
            ImagesAhead{bytes.data(), n});
        sortByB(out, before);
    };
    eachImageInOrder(images, block, oneSet, job.threads, search, sink);
}

std::size_t hashOf(std::span<const std::uint8_t> image) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

void identicalInBlock(const ImagesView& images, const PairBlock& block, bool oneSet,
                      unsigned threads, PairSink& sink) {
    const ImagesView& other = block.images;
    // Sorted by hash, then number: the pairs of an image come out sorted by b.
    std::vector<std::pair<std::size_t, std::uint32_t>> hashes(other.count);
    for (std::uint32_t j = 0; j < other.count; ++j) hashes[j] = {hashOf(other.image(j)), j};
    std::sort(hashes.begin(), hashes.end());
    const auto search = [&](std::uint32_t a, std::vector<ImagePair>& out) {
        const auto image = images.image(a);
        // Within one set, only b > a.
        const std::uint32_t from =
            oneSet && a >= block.first ? a + 1 - block.first : std::uint32_t{0};
        const std::size_t hash = hashOf(image);
        auto it = std::lower_bound(hashes.begin(), hashes.end(), std::pair{hash, from});
        for (; it != hashes.end() && it->first == hash; ++it) {
            const std::uint32_t j = it->second;
            if (std::memcmp(image.data(), other.image(j).data(), image.size()) == 0)
                out.push_back({a, block.first + j, 0});
        }
    };
    eachImageInOrder(images, block, oneSet, threads, search, sink);
}

void nearInBlock(const ImagesView& images, const Signatures& sa, const BlockMap& map,
                 const PairBlock& block, bool oneSet, std::uint64_t limit, const PairSearch& job,
                 PairSink& sink) {
    const DistanceFunction distance = distanceFunction(job.kernel);
    const ImagesView& other = block.images;
    const Signatures sb = signaturesOf(other, map);
    std::vector<std::uint32_t> byNorm(other.count);
    for (std::uint32_t j = 0; j < other.count; ++j) byNorm[j] = j;
    std::sort(byNorm.begin(), byNorm.end(),
              [&](std::uint32_t x, std::uint32_t y) { return sb.norms[x] < sb.norms[y]; });
    std::vector<double> sortedNorms(other.count);
    for (std::uint32_t k = 0; k < other.count; ++k) sortedNorms[k] = sb.norms[byNorm[k]];
    // A little slack so that rounding never prunes a pair that is within reach.
    const double reach = std::sqrt(static_cast<double>(limit)) * (1 + 1e-9) + 1e-6;
    const double blockLimit = static_cast<double>(limit) * (1 + 1e-9) + 1e-6;
    const auto search = [&](std::uint32_t a, std::vector<ImagePair>& out) {
        const std::size_t before = out.size();
        const double norm = sa.norms[a];
        const auto from = std::lower_bound(sortedNorms.begin(), sortedNorms.end(), norm - reach);
        const auto to = std::upper_bound(from, sortedNorms.end(), norm + reach);
        const std::uint64_t* ours = sa.of(a);
        for (auto k = from - sortedNorms.begin(); k < to - sortedNorms.begin(); ++k) {
            const std::uint32_t j = byNorm[static_cast<std::size_t>(k)];
            if (oneSet && std::uint64_t{block.first} + j <= a) continue;
            const std::uint64_t* theirs = sb.of(j);
            double bound = 0;
            for (std::size_t c = 0; c < sa.blocks && bound <= blockLimit; ++c) {
                const double d = static_cast<double>(ours[c]) - static_cast<double>(theirs[c]);
                bound += d * d / map.size[c];
            }
            if (bound > blockLimit) continue;
            const std::uint64_t s =
                distance(images.image(a).data(), other.image(j).data(), images.imageBytes, limit);
            if (s <= limit) out.push_back({a, block.first + j, s});
        }
        sortByB(out, before);
    };
    eachImageInOrder(images, block, oneSet, job.threads, search, sink);
}

Result<void> search(const HeldImages& held, const BlocksOf& second, std::uint32_t count,
                    bool oneSet, const PairSearch& job, PairSink& sink) {
    if (held.imageBytes == 0) return {};
    const ImagesView images = viewOf(held);
    const std::uint64_t limit = squaresLimit(job.radius, images.imageBytes);
    const BlockMap map = blockMapOf(images.shape, images.imageBytes);
    const std::uint64_t perImage =
        images.imageBytes + searchBytesPerImage(limit, map, images.imageBytes, second.movable);
    const auto perBlock = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(job.blockBytes / perImage, 1, std::max<std::uint32_t>(count, 1)));
    const std::uint32_t blocks = count == 0 ? 0 : (count - 1) / perBlock + 1;
    const bool projections = limit > 0 && images.imageBytes <= kMaxBoundedBytes;
    const Signatures sa = limit == 0 || projections ? Signatures{} : signaturesOf(images, map);
    // The first set's projections are made while the first block is read.
    std::future<ProjectedSet> making;
    if (projections)
        making = std::async(std::launch::async, [&] {
            ProjectedSet made{.basis = basisOf(images.bytes, images.count, images.imageBytes),
                              .projected = {}};
            project(made.basis, images.bytes.data(), images.count, job.kernel, job.threads,
                    made.projected);
            return made;
        });
    ProjectedSet set;
    return second.read(perBlock, [&](const SecondBlock& read) {
        if (making.valid()) set = making.get();
        const std::uint32_t first = read.first;
        const std::span<const std::uint8_t> bytes = read.bytes;
        // Each block searches the first set once: done counts its images over the blocks.
        const std::uint64_t before = std::uint64_t{first / perBlock} * images.count;
        const std::uint64_t total = std::uint64_t{blocks} * images.count;
        const PairBlock block{
            .images = {bytes, static_cast<std::uint32_t>(bytes.size() / images.imageBytes),
                       images.imageBytes, images.shape},
            .first = first,
            .blocks = blocks,
            .searched = [&](std::uint32_t done) { tell(job.progress, before + done, total); }};
        sink.blockBegins(block);
        if (limit == 0)
            identicalInBlock(images, block, oneSet, job.threads, sink);
        else if (projections)
            nearInBlockProjected(images, set, block, read.movable, oneSet, limit, job, sink);
        else
            nearInBlock(images, sa, map, block, oneSet, limit, job, sink);
        sink.blockEnds();
        tell(job.progress, before + images.count, total);
    });
}

}  // namespace

ImagesView viewOf(const HeldImages& set) {
    return {set.bytes, set.count, set.imageBytes, set.shape};
}

BlocksOf blocksOf(ImageStream& stream) {
    return {.read =
                [&stream](std::uint32_t perBlock, const BlockSeen& sink) {
                    return stream.forEachBlock(
                        std::uint64_t{perBlock} * stream.imageBytes(),
                        [&](std::uint32_t first, std::span<std::uint8_t> bytes) {
                            sink({.first = first, .bytes = bytes, .movable = bytes});
                        });
                },
            .movable = true};
}

BlocksOf blocksOf(const HeldImages& set) {
    return {.read = [&set](std::uint32_t perBlock, const BlockSeen& sink) {
        for (std::uint64_t first = 0; first < set.count; first += perBlock) {
            const std::uint64_t n = std::min<std::uint64_t>(perBlock, set.count - first);
            sink({.first = static_cast<std::uint32_t>(first),
                  .bytes = std::span(set.bytes).subspan(first * set.imageBytes, n * set.imageBytes),
                  .movable = {}});
        }
        return Result<void>{};
    }};
}

void findPairs(const HeldImages& images, const PairSearch& job, PairSink& sink) {
    // A held set's blocks are read from memory: nothing can fail.
    static_cast<void>(search(images, blocksOf(images), images.count, true, job, sink));
}

Result<void> findPairs(const HeldImages& images, const BlocksOf& second, std::uint32_t count,
                       const PairSearch& job, PairSink& sink) {
    return search(images, second, count, false, job, sink);
}

std::vector<ImagePair> findPairsByMeasuringAll(const HeldImages& images, const HeldImages* other,
                                               double radius) {
    const bool oneSet = other == nullptr;
    const HeldImages& second = oneSet ? images : *other;
    const std::uint64_t limit = squaresLimit(radius, images.imageBytes);
    std::vector<ImagePair> pairs;
    for (std::uint32_t a = 0; a < images.count; ++a)
        for (std::uint32_t b = oneSet ? a + 1 : 0; b < second.count; ++b) {
            const std::uint64_t s = squaredDistance(images.image(a).data(), second.image(b).data(),
                                                    images.imageBytes, limit);
            if (s <= limit) pairs.push_back({a, b, s});
        }
    return pairs;
}

}  // namespace tesselo
