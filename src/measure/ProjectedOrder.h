// Projected images put in an order that a search can walk nearest first: slabs of
// consecutive images by their first coordinate, each slab in the order of its second. A walk
// from a point visits the slabs outward, nearer first, and in each only the span of the
// second coordinate that its limit leaves; the bounds of what it visits are computed a
// vector of candidates at a time, the first eight coordinates before the rest, and only the
// candidates they leave are visited.
#pragma once

#include "measure/Projection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace tesselo {

inline constexpr std::uint32_t kSlabImages = 256;

struct ProjectedOrder {
    struct Slab {
        std::uint32_t begin = 0;  // positions
        std::uint32_t end = 0;
        float low = 0;  // of the first coordinate
        float high = 0;
    };
    std::uint32_t dims = 0;
    std::uint32_t count = 0;
    std::size_t stride = 0;               // positions a dimension, with room for a vector past
    std::vector<std::uint32_t> image;     // position -> image
    std::vector<std::uint32_t> position;  // image -> position
    std::vector<float> coords;            // dims x stride, by position
    std::vector<Slab> slabs;

    const float* pointAt(std::uint32_t p, std::vector<float>& out) const {
        out.resize(dims);
        for (std::uint32_t d = 0; d < dims; ++d) out[d] = coords[d * stride + p];
        return out.data();
    }
    // The slab a point's first coordinate falls in or nearest to.
    std::uint32_t slabNear(float first) const {
        const auto it = std::partition_point(slabs.begin(), slabs.end(),
                                             [first](const Slab& s) { return s.high < first; });
        return static_cast<std::uint32_t>(
            std::min<std::ptrdiff_t>(it - slabs.begin(), std::ssize(slabs) - 1));
    }
};
// Takes the coordinates of `projected` (its norms stay), whose rows have room for a vector
// past the last image.
ProjectedOrder orderOf(Projected& projected, std::uint32_t dims);

// The images of `bytes` (of `imageBytes` each) in the order's positions: the candidates a
// walk meets one after the other lie one after the other.
std::vector<std::uint8_t> bytesInOrder(const ProjectedOrder& order,
                                       std::span<const std::uint8_t> bytes,
                                       std::uint32_t imageBytes);
// Holds images (of `imageBytes` each) in an order's positions while it lives, moved there in
// place, and puts them back as they came. What the moves need is taken when it is made, so
// that putting them back cannot fail.
class ImagesInOrder {
  public:
    ImagesInOrder(std::span<std::uint8_t> bytes, std::uint32_t imageBytes,
                  const ProjectedOrder& order);
    ~ImagesInOrder();
    ImagesInOrder(const ImagesInOrder&) = delete;
    ImagesInOrder& operator=(const ImagesInOrder&) = delete;

  private:
    // Image from[p] moves to p, one image held aside at a time.
    void move(std::span<const std::uint32_t> from);

    std::span<std::uint8_t> bytes_;
    std::uint32_t imageBytes_;
    const ProjectedOrder& order_;
    std::vector<std::uint8_t> aside_;
    std::vector<bool> placed_;
};

// A candidate a span's bounds leave: its position and its bound.
struct SpanHit {
    std::uint32_t position;
    float bound;
};

// Writes to `hits`, in order, the positions of [from, to) whose bound from `point` (the float
// sum of their squared coordinate differences) is at most `cut`, and returns how many.
// `hits` has room for to - from. The same pair has the same bound whichever of its two
// images is the point.
using SpanBounds = std::uint32_t (*)(const ProjectedOrder& order, const float* point,
                                     std::uint32_t from, std::uint32_t to, float cut,
                                     SpanHit* hits);
SpanBounds spanBounds(Kernel kernel);

// The slabs [first, end) a walk answered for: it visited every position in them whose bound
// is within its last limit.
struct WalkedSlabs {
    std::uint32_t first = 0;
    std::uint32_t end = 0;

    bool holds(std::uint32_t position) const {
        const std::uint32_t slab = position / kSlabImages;
        return first <= slab && slab < end;
    }
};

// The images a walk's visits measure, in the order's positions (none for a walk that
// measures nothing). A visit waits mostly for its image to come from memory, so the walk
// asks for an image a few candidates before its visit.
struct ImagesAhead {
    static constexpr std::uint32_t kAhead = 2;
    const std::uint8_t* bytes = nullptr;
    std::size_t imageBytes = 0;

    void fetch(std::uint32_t position) const {
        if (bytes == nullptr) return;
        const std::uint8_t* image = bytes + std::size_t{position} * imageBytes;
        for (std::size_t at = 0; at < imageBytes; at += 64) __builtin_prefetch(image + at);
    }
};

// Calls visit(p, bound) for every position whose bound is at most limit(), nearest slabs
// first; limit() is asked again after each visit and may shrink. `scratch` is the walk's own.
// With `slabsAtMost`, the walk stops after that many slabs; the slabs `passOver` holds are
// not visited.
template <typename Limit, typename Visit>
WalkedSlabs walkNearest(const ProjectedOrder& order, const float* point, SpanBounds bounds,
                        std::vector<SpanHit>& scratch, Limit&& limit, Visit&& visit,
                        ImagesAhead ahead, std::uint32_t slabsAtMost = UINT32_MAX,
                        WalkedSlabs passOver = {}) {
    const auto slabs = static_cast<std::int64_t>(order.slabs.size());
    if (slabs == 0) return {};
    scratch.resize(kSlabImages);
    const double x = point[0];
    const auto gapOf = [&](const ProjectedOrder::Slab& s) {
        return std::max({0.0, double{s.low} - x, x - double{s.high}});
    };
    std::int64_t right = order.slabNear(point[0]);
    std::int64_t left = right - 1;
    for (std::uint32_t walked = 0; (left >= 0 || right < slabs) && walked < slabsAtMost; ++walked) {
        const bool toRight =
            left < 0 || (right < slabs && gapOf(order.slabs[static_cast<std::size_t>(right)]) <=
                                              gapOf(order.slabs[static_cast<std::size_t>(left)]));
        const auto index = static_cast<std::uint32_t>(toRight ? right++ : left--);
        const ProjectedOrder::Slab& s = order.slabs[index];
        // Margin for the float sum of squares: a candidate within the limit is never missed.
        const double reach = double{limit()} * (1 + 1e-4), gap = gapOf(s);
        if (gap * gap > reach) {  // and every slab further on this side
            (toRight ? right : left) = toRight ? slabs : -1;
            continue;
        }
        if (passOver.first <= index && index < passOver.end) continue;
        std::uint32_t from = s.begin, to = s.end;
        if (order.dims > 1) {
            const double half = std::sqrt(reach - gap * gap), y = point[1];
            const float* second = order.coords.data() + order.stride;
            from = static_cast<std::uint32_t>(
                std::partition_point(second + s.begin, second + s.end,
                                     [&](float v) { return double{v} < y - half; }) -
                second);
            to = static_cast<std::uint32_t>(
                std::partition_point(second + from, second + s.end,
                                     [&](float v) { return double{v} <= y + half; }) -
                second);
        }
        if (from == to) continue;
        float cut = limit();
        const std::uint32_t hits = bounds(order, point, from, to, cut, scratch.data());
        for (std::uint32_t h = 0; h < std::min(hits, ImagesAhead::kAhead); ++h)
            ahead.fetch(scratch[h].position);
        for (std::uint32_t h = 0; h < hits; ++h) {
            if (h + ImagesAhead::kAhead < hits)
                ahead.fetch(scratch[h + ImagesAhead::kAhead].position);
            if (!(scratch[h].bound <= cut)) continue;
            visit(scratch[h].position, scratch[h].bound);
            cut = limit();
        }
    }
    // A side given up on holds nothing within the limit to its end.
    return {static_cast<std::uint32_t>(left + 1), static_cast<std::uint32_t>(right)};
}

}  // namespace tesselo
