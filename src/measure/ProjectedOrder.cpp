// The bounds of a span are summed a pair of dimensions at a time, each candidate's two
// coordinates side by side, the first four pairs before the rest. Differences of coordinates
// within kCoordSteps fit 16 bits, and their sums of squares 32.
#include "measure/ProjectedOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tesselo {
namespace {

// Squares can only add to a sum, so once every candidate of a vector is past the cut after these
// pairs, the remaining pairs cannot bring one back and need not be read.
constexpr std::uint32_t kFirstPairs = 4;  // summed before the rest, and cut on

// A point's pair of coordinates d as one 32-bit word, as a candidate's lie in memory.
std::int32_t pairOf(const Coord* point, std::uint32_t pair) {
    std::int32_t word;
    // Copied as bytes, so the word keeps the two coordinates in their memory order whatever the
    // alignment of the point.
    std::memcpy(&word, point + 2 * std::size_t{pair}, sizeof(word));
    return word;
}

// The portable kernel: four candidates at a time in plain vectors.
using Pairs4 = std::int16_t __attribute__((vector_size(16)));  // four candidates' pairs
using Wide8 = std::int32_t __attribute__((vector_size(32)));
using Sums4 = std::int32_t __attribute__((vector_size(16)));

// Reads four candidates, eight coordinates, from `at`. The subtraction stays in 16 bits and is
// widened before squaring; the two shuffles then add each candidate's neighbouring squares, so
// candidate 1 gets lanes 2 and 3. Differences of 3 and 4 give 25.
inline Sums4 pairSquares(const Coord* at, Pairs4 point) {
    Pairs4 x;
    std::memcpy(&x, at, sizeof(x));
    const Wide8 d = __builtin_convertvector(x - point, Wide8);
    const Wide8 squares = d * d;
    return __builtin_shufflevector(squares, squares, 0, 2, 4, 6) +
           __builtin_shufflevector(squares, squares, 1, 3, 5, 7);
}

// Whether any lane of `sum` is at most the cut.
inline bool anyWithin(Sums4 sum, Sums4 cut) {
    // A lane that holds becomes all ones and any other zero, so the two 64-bit halves or'ed
    // together are nonzero exactly when some lane is within.
    const Sums4 within = sum <= cut;
    std::uint64_t words[2];
    std::memcpy(words, &within, sizeof(words));
    return (words[0] | words[1]) != 0;
}

// Sums the first pairs for four candidates, drops the vector if none is within the cut, and
// otherwise finishes the sums and tests each lane again. The point must hold two coordinates for
// each pair, also when the dimensions are odd. The lanes compare as signed numbers, so the cut
// must not exceed INT32_MAX.
std::uint32_t spanBaseline(const ProjectedOrder& o, const Coord* point, std::uint32_t from,
                           std::uint32_t to, Bound cut, SpanHit* hits) {
    const std::uint32_t pairs = dimPairs(o.dims), first = std::min(pairs, kFirstPairs);
    // Coordinates from one pair's row to the next: each candidate takes two places in a row.
    const std::size_t row = 2 * o.coords.stride;
    Pairs4 points[kBoundDims / 2];
    // Each pair of the point is repeated four times, once for each candidate of a vector, ahead of
    // the loop over candidates.
    for (std::uint32_t r = 0; r < pairs; ++r)
        for (std::uint32_t l = 0; l < 8; ++l) points[r][l] = point[2 * r + l % 2];
    const Sums4 bar = Sums4{} + static_cast<std::int32_t>(cut);
    std::uint32_t found = 0;
    // `from` need not be a multiple of four, as the loads are unaligned. The last vector may reach
    // past `to`, and even past the last candidate, which the padding `project` puts into the
    // stride allows.
    for (std::uint32_t p = from; p < to; p += 4) {
        const Coord* c = o.coords.coords.data() + 2 * std::size_t{p};
        Sums4 sum{};
        std::uint32_t r = 0;
        for (; r < first; ++r) sum += pairSquares(c + r * row, points[r]);
        if (!anyWithin(sum, bar)) continue;
        for (; r < pairs; ++r) sum += pairSquares(c + r * row, points[r]);
        // Lanes at or past `to` were summed with the others but must not be reported: `hits` has
        // room for to - from only.
        for (std::uint32_t l = 0; l < 4 && p + l < to; ++l)
            if (sum[l] <= bar[l]) hits[found++] = {p + l, static_cast<Bound>(sum[l])};
    }
    return found;
}

#if defined(__x86_64__)
// A candidate pair's squared differences from the point's, added into their lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i addPair(__m256i sum, const Coord* at,
                                                                      std::int32_t pair) {
    const __m256i d = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                       _mm256_set1_epi32(pair));
    // The multiply-add squares the 16-bit differences and adds the two of each candidate into one
    // 32-bit lane, the step that takes two shuffles in the portable kernel.
    return _mm256_add_epi32(sum, _mm256_madd_epi16(d, d));
}
// The lanes whose sum is at most the cut.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t within(__m256i sum,
                                                                           __m256i cut) {
    // The compare marks lanes above the cut, so the mask is inverted, and 0xFF clears the 24 upper
    // bits the inversion set. If lanes 4 to 7 are above, 0xF0 becomes 0x0F.
    return ~static_cast<std::uint32_t>(
               _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(sum, cut)))) &
           0xFF;
}

// The same two-stage sum as `spanBaseline`, eight candidates at a time; being integer sums, they
// give the same hits in the same order.
__attribute__((target("avx2"))) std::uint32_t spanAvx2(const ProjectedOrder& o, const Coord* point,
                                                       std::uint32_t from, std::uint32_t to,
                                                       Bound cut, SpanHit* hits) {
    const std::uint32_t pairs = dimPairs(o.dims), first = std::min(pairs, kFirstPairs);
    const std::size_t row = 2 * o.coords.stride;
    const __m256i bar = _mm256_set1_epi32(static_cast<std::int32_t>(cut));
    std::uint32_t found = 0;
    for (std::uint32_t p = from; p < to; p += 8) {
        const Coord* c = o.coords.coords.data() + 2 * std::size_t{p};
        __m256i sum = _mm256_setzero_si256();
        std::uint32_t r = 0;
        for (; r < first; ++r) sum = addPair(sum, c + r * row, pairOf(point, r));
        if (within(sum, bar) == 0) continue;
        for (; r < pairs; ++r) sum = addPair(sum, c + r * row, pairOf(point, r));
        const std::uint32_t left = within(sum, bar);
        // Many vectors pass the first cut and fail the full sum; these skip the store and the lane
        // loop.
        if (left == 0) continue;
        // The aligned store below faults on an address that is not a multiple of 32.
        alignas(32) std::uint32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
        for (std::uint32_t l = 0; l < 8 && p + l < to; ++l)
            if (left >> l & 1) hits[found++] = {p + l, lanes[l]};
    }
    return found;
}

__attribute__((target("avx512f,avx512bw,avx512vnni"), always_inline)) inline __m512i addPair(
    __m512i sum, const Coord* at, std::int32_t pair) {
    const __m512i d = _mm512_sub_epi16(_mm512_loadu_si512(at), _mm512_set1_epi32(pair));
    // One VNNI instruction squares, adds the neighbours and accumulates, which is why this kernel
    // needs avx512vnni and not just avx512bw.
    return _mm512_dpwssd_epi32(sum, d, d);
}

// Sixteen candidates at a time, with the compare giving its bit mask directly. This is the widest
// read past `to`, and the one whole vector of padding in the stride has to cover it.
__attribute__((target("avx512f,avx512bw,avx512vnni"))) std::uint32_t spanAvx512(
    const ProjectedOrder& o, const Coord* point, std::uint32_t from, std::uint32_t to, Bound cut,
    SpanHit* hits) {
    const std::uint32_t pairs = dimPairs(o.dims), first = std::min(pairs, kFirstPairs);
    const std::size_t row = 2 * o.coords.stride;
    const __m512i bar = _mm512_set1_epi32(static_cast<std::int32_t>(cut));
    std::uint32_t found = 0;
    for (std::uint32_t p = from; p < to; p += 16) {
        const Coord* c = o.coords.coords.data() + 2 * std::size_t{p};
        __m512i sum = _mm512_setzero_si512();
        std::uint32_t r = 0;
        for (; r < first; ++r) sum = addPair(sum, c + r * row, pairOf(point, r));
        if (_mm512_cmple_epi32_mask(sum, bar) == 0) continue;
        for (; r < pairs; ++r) sum = addPair(sum, c + r * row, pairOf(point, r));
        const std::uint32_t left = _mm512_cmple_epi32_mask(sum, bar);
        if (left == 0) continue;
        alignas(64) std::uint32_t lanes[16];
        _mm512_store_si512(lanes, sum);
        for (std::uint32_t l = 0; l < 16 && p + l < to; ++l)
            if (left >> l & 1) hits[found++] = {p + l, lanes[l]};
    }
    return found;
}
#endif

}  // namespace

// Sorts image numbers only, and moves the coordinates once the order is final, because the
// comparisons look them up by image. Stable sorts keep ties in their earlier order, so equal input
// gives an equal result.
ProjectedOrder orderOf(Projected& projected, std::uint32_t dims) {
    ProjectedOrder order;
    order.dims = dims;
    order.count = projected.count;
    order.image.resize(projected.count);
    std::iota(order.image.begin(), order.image.end(), 0u);
    // Without dimensions the images keep their order, there are no slabs or positions, and
    // `projected` keeps its coordinates.
    if (dims == 0) return order;
    const auto first = [&](std::uint32_t i) { return projected.at(0, i); };
    std::stable_sort(order.image.begin(), order.image.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return first(a) < first(b); });
    // Every slab but the last is full: 600 images give [0, 256), [256, 512) and [512, 600).
    // `WalkedSlabs::holds` relies on this when it divides a position by kSlabImages.
    for (std::uint32_t begin = 0; begin < projected.count; begin += kSlabImages) {
        const std::uint32_t end = std::min(projected.count, begin + kSlabImages);
        // The low and high must be taken here, while the slab is still sorted by its first
        // coordinate; the sort below breaks that.
        order.slabs.push_back({begin, end, first(order.image[begin]), first(order.image[end - 1])});
        if (dims > 1)
            std::stable_sort(order.image.begin() + begin, order.image.begin() + end,
                             [&](std::uint32_t a, std::uint32_t b) {
                                 return projected.at(1, a) < projected.at(1, b);
                             });
    }
    order.position.resize(projected.count);
    // The inverse of `image`: if position 0 holds image 7, then position[7] is 0.
    for (std::uint32_t p = 0; p < projected.count; ++p) order.position[order.image[p]] = p;
    // Each pair of dimensions' coordinates into the positions, through one row aside.
    std::vector<std::uint32_t> row(projected.count);  // a pair's two coordinates, as one
    for (std::uint32_t r = 0; r < dimPairs(dims); ++r) {
        const auto at = [&](std::uint32_t i) {
            return projected.coords.data() + projected.index(2 * r, i);
        };
        // Gathered into `row` first, since writing straight into the same row would overwrite
        // coordinates still to be read.
        for (std::uint32_t p = 0; p < projected.count; ++p)
            std::memcpy(&row[p], at(order.image[p]), sizeof(row[p]));
        std::memcpy(at(0), row.data(), row.size() * sizeof(row[0]));
    }
    order.coords.count = projected.count;
    // The stride goes along unchanged, as the rows were reordered in place and keep their padding.
    order.coords.stride = projected.stride;
    order.coords.coords = std::move(projected.coords);
    // A moved-from vector has no specified content, so it is set to empty explicitly.
    projected.coords = {};
    return order;
}

// `bytes` must hold an image for every position of the order; the offsets are computed in size_t,
// as their product can pass 32 bits.
std::vector<std::uint8_t> bytesInOrder(const ProjectedOrder& order,
                                       std::span<const std::uint8_t> bytes,
                                       std::uint32_t imageBytes) {
    std::vector<std::uint8_t> sorted;
    sorted.reserve(std::size_t{order.count} * imageBytes);
    for (std::uint32_t p = 0; p < order.count; ++p) {
        const auto image = bytes.subspan(std::size_t{order.image[p]} * imageBytes, imageBytes);
        sorted.insert(sorted.end(), image.begin(), image.end());
    }
    return sorted;
}

// Keeps a reference to the order and a view of the bytes, so both must outlive this object, and
// the order must not change meanwhile.
ImagesInOrder::ImagesInOrder(std::span<std::uint8_t> bytes, std::uint32_t imageBytes,
                             const ProjectedOrder& order)
    : bytes_(bytes),
      imageBytes_(imageBytes),
      order_(order),
      aside_(imageBytes),
      placed_(order.count) {
    move(order_.image);
}

ImagesInOrder::~ImagesInOrder() {
    // `position` is the inverse of `image`, so the same move with it undoes the constructor's.
    move(order_.position);
}

// `from` must be a permutation, or a cycle might never return to its start. With from = {2, 0, 1}
// and images A, B, C: A goes aside, place 0 takes C, place 2 takes B, and place 1 takes A from
// aside, giving C, A, B.
void ImagesInOrder::move(std::span<const std::uint32_t> from) {
    const auto at = [&](std::uint32_t p) { return bytes_.data() + std::size_t{p} * imageBytes_; };
    // The marks of the constructor's move are still set when the destructor moves again.
    std::fill(placed_.begin(), placed_.end(), false);
    // Each cycle of the move: the first image aside, each place filled from where its image
    // is, the last from aside.
    for (std::uint32_t start = 0; start < from.size(); ++start) {
        if (placed_[start] || from[start] == start) continue;
        std::memcpy(aside_.data(), at(start), imageBytes_);
        std::uint32_t p = start;
        // The place whose source is `start` ends the cycle: that image was overwritten first and
        // is now only in `aside_`.
        while (from[p] != start) {
            std::memcpy(at(p), at(from[p]), imageBytes_);
            placed_[p] = true;
            p = from[p];
        }
        std::memcpy(at(p), aside_.data(), imageBytes_);
        placed_[p] = true;
    }
}

// A kernel this machine cannot run falls back to the portable one, not to the next narrower:
// Avx512Vnni without support fails both tests.
SpanBounds spanBounds(Kernel kernel) {
#if defined(__x86_64__)
    if (kernel == Kernel::Avx512Vnni && kernelRunsHere(kernel)) return spanAvx512;
    if (kernel != Kernel::Baseline && kernelRunsHere(kernel)) return spanAvx2;
#endif
    (void)kernel;
    return spanBaseline;
}

}  // namespace tesselo
