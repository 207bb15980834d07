// The bounds of a span are summed in one order for every candidate and every point, the
// first eight coordinates and then the rest into the same sums, so that a pair's bound is
// the same float whichever of its images is the point.
#include "measure/ProjectedOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tesselo {
namespace {

constexpr std::uint32_t kFirstDims = 8;  // summed before the rest, and cut on

using V4 = float __attribute__((vector_size(16)));
using V8 = float __attribute__((vector_size(32)));
using V16 = float __attribute__((vector_size(64)));

template <typename V>
inline __attribute__((always_inline)) void addSquares(const ProjectedOrder& order,
                                                      const float* point, std::uint32_t p,
                                                      std::uint32_t from, std::uint32_t to,
                                                      V& acc) {
    for (std::uint32_t d = from; d < to; ++d) {
        V c;
        std::memcpy(&c, order.coords.data() + d * order.stride + p, sizeof(V));
        const V diff = c - point[d];
        acc += diff * diff;
    }
}

// Whether any lane of `acc` is at most `cut`, without a branch a lane.
template <typename V>
inline __attribute__((always_inline)) bool anyWithin(const V& acc, float cut) {
    using Mask = decltype(acc <= cut);
    const Mask within = acc <= cut;
    std::uint64_t words[sizeof(Mask) / 8];
    std::memcpy(words, &within, sizeof(Mask));
    std::uint64_t any = 0;
    for (const std::uint64_t w : words) any |= w;
    return any != 0;
}

template <typename V>
inline __attribute__((always_inline)) std::uint32_t spanBody(const ProjectedOrder& order,
                                                             const float* point, std::uint32_t from,
                                                             std::uint32_t to, float cut,
                                                             SpanHit* hits) {
    constexpr std::uint32_t w = sizeof(V) / sizeof(float);
    const std::uint32_t first = std::min(order.dims, kFirstDims);
    std::uint32_t found = 0;
    for (std::uint32_t p = from; p < to; p += w) {
        V acc{};
        addSquares<V>(order, point, p, 0, first, acc);
        if (!anyWithin(acc, cut)) continue;
        addSquares<V>(order, point, p, first, order.dims, acc);
        if (!anyWithin(acc, cut)) continue;
        for (std::uint32_t l = 0; l < w && p + l < to; ++l)
            if (acc[l] <= cut) hits[found++] = {p + l, acc[l]};
    }
    return found;
}

std::uint32_t spanBaseline(const ProjectedOrder& o, const float* point, std::uint32_t from,
                           std::uint32_t to, float cut, SpanHit* hits) {
    return spanBody<V4>(o, point, from, to, cut, hits);
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) std::uint32_t spanAvx2(const ProjectedOrder& o,
                                                           const float* point, std::uint32_t from,
                                                           std::uint32_t to, float cut,
                                                           SpanHit* hits) {
    return spanBody<V8>(o, point, from, to, cut, hits);
}
__attribute__((target("avx512f,avx512bw"))) std::uint32_t spanAvx512(const ProjectedOrder& o,
                                                                     const float* point,
                                                                     std::uint32_t from,
                                                                     std::uint32_t to, float cut,
                                                                     SpanHit* hits) {
    return spanBody<V16>(o, point, from, to, cut, hits);
}
#endif

}  // namespace

ProjectedOrder orderOf(Projected& projected, std::uint32_t dims) {
    ProjectedOrder order;
    order.dims = dims;
    order.count = projected.count;
    order.stride = projected.stride;
    order.image.resize(projected.count);
    std::iota(order.image.begin(), order.image.end(), 0u);
    if (dims == 0) return order;
    const auto first = [&](std::uint32_t i) { return projected.at(0, i); };
    std::stable_sort(order.image.begin(), order.image.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return first(a) < first(b); });
    for (std::uint32_t begin = 0; begin < projected.count; begin += kSlabImages) {
        const std::uint32_t end = std::min(projected.count, begin + kSlabImages);
        order.slabs.push_back({begin, end, first(order.image[begin]), first(order.image[end - 1])});
        if (dims > 1)
            std::stable_sort(order.image.begin() + begin, order.image.begin() + end,
                             [&](std::uint32_t a, std::uint32_t b) {
                                 return projected.at(1, a) < projected.at(1, b);
                             });
    }
    order.position.resize(projected.count);
    for (std::uint32_t p = 0; p < projected.count; ++p) order.position[order.image[p]] = p;
    // Each dimension's coordinates into the positions, through one row aside.
    std::vector<float> row(projected.count);
    for (std::uint32_t d = 0; d < dims; ++d) {
        for (std::uint32_t p = 0; p < projected.count; ++p)
            row[p] = projected.at(d, order.image[p]);
        std::copy(row.begin(), row.end(), projected.coords.begin() + d * projected.stride);
    }
    order.coords = std::move(projected.coords);
    projected.coords = {};
    return order;
}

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
    move(order_.position);
}

void ImagesInOrder::move(std::span<const std::uint32_t> from) {
    const auto at = [&](std::uint32_t p) { return bytes_.data() + std::size_t{p} * imageBytes_; };
    std::fill(placed_.begin(), placed_.end(), false);
    // Each cycle of the move: the first image aside, each place filled from where its image
    // is, the last from aside.
    for (std::uint32_t start = 0; start < from.size(); ++start) {
        if (placed_[start] || from[start] == start) continue;
        std::memcpy(aside_.data(), at(start), imageBytes_);
        std::uint32_t p = start;
        while (from[p] != start) {
            std::memcpy(at(p), at(from[p]), imageBytes_);
            placed_[p] = true;
            p = from[p];
        }
        std::memcpy(at(p), aside_.data(), imageBytes_);
        placed_[p] = true;
    }
}

SpanBounds spanBounds(Kernel kernel) {
#if defined(__x86_64__)
    if (kernel == Kernel::Avx512Vnni && kernelRunsHere(kernel)) return spanAvx512;
    if (kernel != Kernel::Baseline && kernelRunsHere(kernel)) return spanAvx2;
#endif
    (void)kernel;
    return spanBaseline;
}

}  // namespace tesselo
