// Identical images found by a hash of their bytes and confirmed byte for byte (equal images
// always share a hash, so none is missed); near ones by a window of norms, then block sums,
// then the full distance. Both bounds are true: by the triangle inequality the norms of two
// images differ by at most their distance, and by Cauchy-Schwarz a block's squared
// differences are at least the square of its sums' difference over its size.
#include "jobs/Duplicates.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>

namespace tesselo {
namespace {

// Finds pairs of images whose summed squared byte differences stay within a limit worked out from
// an rms radius. findPairs picks the way: a limit of 0 goes to the hash search, a larger one to
// the search that prunes by norms and block sums. Both build their tables first, then let the
// threads of inStripes read them, each thread filling a list of its own. findPairsByMeasuringAll
// reaches its pairs with the same limit and distance but no pruning, and partnerInfoFile boils a
// list of pairs down to one line an image. Within one set a pair is listed once, the lower index
// first.
constexpr std::uint32_t kGrid = 4;         // blocks a side of a plane
constexpr std::uint32_t kBlockPlanes = 3;  // planes past the third share the third's blocks

// The largest sum of squares within `radius`: rms <= r exactly when squares <= r^2 n.
std::uint64_t squaresLimit(double radius, std::uint32_t imageBytes) {
    // Radius 2 over 784 bytes gives 4 x 784 = 3136. The small addition keeps a product that
    // rounding left just under a whole number from being floored to the one below.
    const long double limit = static_cast<long double>(radius) * radius * imageBytes;
    return static_cast<std::uint64_t>(std::floor(limit + 1e-9L));
}

// The sum of squared differences, given up (returning more than `limit`) once past it.
std::uint64_t squares(const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                      std::uint64_t limit) {
    std::uint64_t total = 0;
    for (std::size_t start = 0; start < n; start += 256) {
        const std::size_t end = std::min(n, start + 256);
        std::uint32_t part = 0;  // 256 x 255^2 fits 32 bits
        for (std::size_t k = start; k < end; ++k) {
            // Signed, since the difference of two bytes can be negative.
            const int d = int{a[k]} - int{b[k]};
            part += static_cast<std::uint32_t>(d * d);
        }
        total += part;
        // Tested once a chunk to keep the inner loop free of branches. What is returned here may
        // be a partial sum, good only for comparing with the limit.
        if (total > limit) return total;
    }
    return total;
}

// Per image: its norm and the sums of its blocks (a grid over each of its first planes).
struct Signatures {
    std::uint32_t blocks = 0;
    // Bytes that fall in each block: the divisor of the block bound.
    std::vector<double> blockSize;
    std::vector<double> norms;
    std::vector<std::uint64_t> sums;  // count x blocks

    const std::uint64_t* of(std::uint32_t i) const { return sums.data() + std::size_t{i} * blocks; }
};

// Maps each byte's position to its block, so that summing blocks later is one lookup a byte. In a
// 28 x 28 image of one plane, byte 400 is row 14, column 8: grid row 14 x 4 / 28 = 2, grid column
// 8 x 4 / 28 = 1, block 2 x 4 + 1 = 9 of 16.
std::vector<std::uint32_t> blockOfEachByte(const HeldImages& set, std::uint32_t& blocks) {
    const ImageShape& s = set.shape;
    // At least 1, as it divides below; the sizes are guarded the same way.
    const std::uint64_t plane = std::max<std::uint64_t>(s.planeBytes(), 1);
    const std::uint32_t planes = std::min(std::max<std::uint32_t>(s.Channels, 1), kBlockPlanes);
    blocks = planes * kGrid * kGrid;
    std::vector<std::uint32_t> map(set.imageBytes);
    for (std::uint32_t k = 0; k < set.imageBytes; ++k) {
        const auto c = static_cast<std::uint32_t>(std::min<std::uint64_t>(k / plane, planes - 1));
        const std::uint64_t at = k % plane;
        const auto y = static_cast<std::uint32_t>(at / std::max<std::uint32_t>(s.SizeX, 1));
        const auto x = static_cast<std::uint32_t>(at % std::max<std::uint32_t>(s.SizeX, 1));
        const std::uint32_t by =
            std::min(kGrid - 1, y * kGrid / std::max<std::uint32_t>(s.SizeY, 1));
        const std::uint32_t bx =
            std::min(kGrid - 1, x * kGrid / std::max<std::uint32_t>(s.SizeX, 1));
        map[k] = (c * kGrid + by) * kGrid + bx;
    }
    return map;
}

// One pass over each image fills both its row of block sums and its norm, the root of its summed
// squares. Sets that are to be compared must be given the same map, or their sums would cover
// different bytes.
Signatures signaturesOf(const HeldImages& set, const std::vector<std::uint32_t>& map,
                        std::uint32_t blocks) {
    Signatures sig;
    sig.blocks = blocks;
    sig.blockSize.assign(blocks, 0);
    for (const std::uint32_t b : map) sig.blockSize[b] += 1;
    sig.norms.resize(set.count);
    sig.sums.assign(std::size_t{set.count} * blocks, 0);
    for (std::uint32_t i = 0; i < set.count; ++i) {
        const auto image = set.image(i);
        std::uint64_t* sums = sig.sums.data() + std::size_t{i} * blocks;
        std::uint64_t square = 0;
        for (std::uint32_t k = 0; k < set.imageBytes; ++k) {
            sums[map[k]] += image[k];
            square += std::uint64_t{image[k]} * image[k];
        }
        sig.norms[i] = std::sqrt(static_cast<double>(square));
    }
    return sig;
}

// Runs `work(first, last)` over [0, count) in `threads` stripes and gathers their pairs.
std::vector<ImagePair> inStripes(
    std::uint32_t count, unsigned threads,
    const std::function<void(std::uint32_t, std::uint32_t, std::vector<ImagePair>&)>& work) {
    // No more threads than images, and at least one, so an empty set still runs a single empty
    // stripe.
    threads = std::max(1u, std::min<unsigned>(threads, std::max<std::uint32_t>(count, 1)));
    std::vector<std::vector<ImagePair>> found(threads);
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
        // Neighbouring stripes share their bound, so none overlaps or leaves a gap: 10 images in 4
        // threads split at 0, 2, 5, 7, 10. The product is taken in 64 bits because count times t
        // can pass 32.
        const auto first = static_cast<std::uint32_t>(std::uint64_t{count} * t / threads);
        const auto last = static_cast<std::uint32_t>(std::uint64_t{count} * (t + 1) / threads);
        // The lists were all made before the first thread starts, so these references stay valid
        // while the threads run.
        running.emplace_back(work, first, last, std::ref(found[t]));
    }
    for (std::thread& t : running) t.join();
    std::vector<ImagePair> pairs;
    for (auto& part : found) pairs.insert(pairs.end(), part.begin(), part.end());
    // Sorting by both indices makes the result the same whatever the number of threads.
    std::sort(pairs.begin(), pairs.end(), [](const ImagePair& x, const ImagePair& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    return pairs;
}

std::vector<ImagePair> identicalPairs(const HeldImages& images, const HeldImages& other,
                                      bool oneSet, unsigned threads) {
    const auto hashOf = [](std::span<const std::uint8_t> image) {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    };
    // Hash first, index second: sorting brings equal hashes together, ready for a binary search.
    std::vector<std::pair<std::size_t, std::uint32_t>> hashes(other.count);
    for (std::uint32_t j = 0; j < other.count; ++j) hashes[j] = {hashOf(other.image(j)), j};
    std::sort(hashes.begin(), hashes.end());
    return inStripes(
        images.count, threads,
        [&](std::uint32_t first, std::uint32_t last, std::vector<ImagePair>& out) {
            for (std::uint32_t a = first; a < last; ++a) {
                const auto image = images.image(a);
                // The comparison looks at hashes alone, so the 0 beside the hash plays no part and
                // the range holds every image that shares it.
                const auto range = std::equal_range(
                    hashes.begin(), hashes.end(),
                    std::pair<std::size_t, std::uint32_t>{hashOf(image), 0},
                    [](const auto& x, const auto& y) { return x.first < y.first; });
                for (auto it = range.first; it != range.second; ++it) {
                    const std::uint32_t b = it->second;
                    // Skips the image itself and the mirror of a pair that the lower index
                    // reports.
                    if (oneSet && b <= a) continue;
                    if (std::memcmp(image.data(), other.image(b).data(), image.size()) == 0)
                        out.push_back({a, b, 0});
                }
            }
        });
}

std::vector<ImagePair> nearPairs(const HeldImages& images, const HeldImages& other, bool oneSet,
                                 std::uint64_t limit, unsigned threads) {
    std::uint32_t blocks = 0;
    // One map serves both sets. The bound needs only that the same byte positions are grouped
    // alike, which equal image sizes, tested by findPairs, make possible.
    const auto map = blockOfEachByte(images, blocks);
    const Signatures sa = signaturesOf(images, map, blocks);
    const Signatures sb = oneSet ? sa : signaturesOf(other, map, blocks);
    std::vector<std::uint32_t> byNorm(other.count);
    for (std::uint32_t j = 0; j < other.count; ++j) byNorm[j] = j;
    std::sort(byNorm.begin(), byNorm.end(),
              [&](std::uint32_t x, std::uint32_t y) { return sb.norms[x] < sb.norms[y]; });
    // The norms in the order of byNorm: position k here belongs to image byNorm[k], and the two
    // must stay in step.
    std::vector<double> sortedNorms(other.count);
    for (std::uint32_t k = 0; k < other.count; ++k) sortedNorms[k] = sb.norms[byNorm[k]];
    // A little slack so that rounding never prunes a pair that is within reach.
    const double reach = std::sqrt(static_cast<double>(limit)) * (1 + 1e-9) + 1e-6;
    // The same slack for the block bound, which is compared in squares and not in distances.
    const double blockLimit = static_cast<double>(limit) * (1 + 1e-9) + 1e-6;
    return inStripes(
        images.count, threads,
        [&](std::uint32_t first, std::uint32_t last, std::vector<ImagePair>& out) {
            for (std::uint32_t a = first; a < last; ++a) {
                const double norm = sa.norms[a];
                // With a limit of 3136 the reach is about 56, so an image of norm 1000 meets only
                // those from about 944 to 1056.
                const auto from =
                    std::lower_bound(sortedNorms.begin(), sortedNorms.end(), norm - reach);
                const auto to = std::upper_bound(from, sortedNorms.end(), norm + reach);
                const std::uint64_t* ours = sa.of(a);
                for (auto k = from - sortedNorms.begin(); k < to - sortedNorms.begin(); ++k) {
                    const std::uint32_t b = byNorm[static_cast<std::size_t>(k)];
                    // Candidates come in order of norm, not of index, so this has to be asked of
                    // each one.
                    if (oneSet && b <= a) continue;
                    const std::uint64_t* theirs = sb.of(b);
                    double bound = 0;
                    // The bound only grows, so it can stop once past the limit. A block of 49
                    // bytes whose sums differ by 490 adds 490^2 / 49 = 4900, enough alone to rule
                    // a pair out at 3136.
                    for (std::uint32_t j = 0; j < blocks && bound <= blockLimit; ++j) {
                        const double d =
                            static_cast<double>(ours[j]) - static_cast<double>(theirs[j]);
                        bound += d * d / sa.blockSize[j];
                    }
                    if (bound > blockLimit) continue;
                    // The earlier tests only rule pairs out; this exact whole-number sum decides,
                    // without any slack.
                    const std::uint64_t s = squares(images.image(a).data(), other.image(b).data(),
                                                    images.imageBytes, limit);
                    if (s <= limit) out.push_back({a, b, s});
                }
            }
        });
}

}  // namespace

// A null `other` compares the set with itself. Empty images, or sets whose images differ in byte
// count, give no pairs.
std::vector<ImagePair> findPairs(const HeldImages& images, const HeldImages* other, double radius,
                                 unsigned threads) {
    const bool oneSet = other == nullptr;
    const HeldImages& second = oneSet ? images : *other;
    if (images.imageBytes == 0 || images.imageBytes != second.imageBytes) return {};
    const std::uint64_t limit = squaresLimit(radius, images.imageBytes);
    // Reached by small radii as well as by 0: radius 0.01 over 784 bytes gives 0.0784, floored to
    // 0, and only equal images are within that.
    if (limit == 0) return identicalPairs(images, second, oneSet, threads);
    return nearPairs(images, second, oneSet, limit, threads);
}

// Measures each pair in turn, so the time grows with the product of the counts. The pairs come out
// ordered by a, then b, without a sort. Both sets must have images of the same byte count, as the
// first set's count is used to read both.
std::vector<ImagePair> findPairsByMeasuringAll(const HeldImages& images, const HeldImages* other,
                                               double radius) {
    const bool oneSet = other == nullptr;
    const HeldImages& second = oneSet ? images : *other;
    const std::uint64_t limit = squaresLimit(radius, images.imageBytes);
    std::vector<ImagePair> pairs;
    for (std::uint32_t a = 0; a < images.count; ++a)
        for (std::uint32_t b = oneSet ? a + 1 : 0; b < second.count; ++b) {
            const std::uint64_t s =
                squares(images.image(a).data(), second.image(b).data(), images.imageBytes, limit);
            if (s <= limit) pairs.push_back({a, b, s});
        }
    return pairs;
}

std::string partnerInfoFile(const std::vector<ImagePair>& pairs, std::uint32_t count, bool oneSet) {
    struct Closest {
        // The largest value stands for no partner yet, so the first offer wins.
        std::uint64_t squares = UINT64_MAX;
        std::uint32_t partner = 0;
    };
    std::vector<Closest> closest(count);
    const auto offer = [&](std::uint32_t i, std::uint32_t partner, std::uint64_t s) {
        Closest& c = closest[i];
        // A tie goes to the lower index, so the order of the pairs does not matter.
        if (s < c.squares || (s == c.squares && partner < c.partner)) c = {s, partner};
    };
    for (const ImagePair& p : pairs) {
        offer(p.a, p.b, p.squares);
        // Within one set the pair is listed once but concerns both images. With two sets, b is an
        // index into the other one and gets no line here.
        if (oneSet) offer(p.b, p.a, p.squares);
    }
    std::string text =
        "Parameters=1\n0,0\nduplicates: =N an identical image, ~N the closest near one\n";
    for (const Closest& c : closest) {
        if (c.squares != UINT64_MAX) {
            text += c.squares == 0 ? '=' : '~';
            text += std::to_string(c.partner);
        }
        // Written even for an image without a partner, since a line's position tells which image
        // it is for. Pairs (0, 2) at 0 and (1, 2) at 50 in one set of three give "=2", "~2" and
        // "=0".
        text += '\n';
    }
    return text;
}

}  // namespace tesselo
