// Projected images put in an order that a search can walk nearest first: slabs of
// consecutive images by their first coordinate, each slab in the order of its second. A walk
// from a point visits the slabs outward, nearer first, and in each only the span of the
// second coordinate that its limit leaves; the bounds of what it visits are computed a
// vector of candidates at a time, the first eight coordinates before the rest, and only the
// candidates they leave are visited. Coordinates are whole steps and bounds are integers:
// every comparison a walk makes is exact.
#pragma once

#include "measure/Projection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ranges>
#include <span>
#include <vector>

namespace tesselo {

inline constexpr std::uint32_t kSlabImages = 256;

struct ProjectedOrder {
    struct Slab {
        std::uint32_t begin = 0;  // positions
        std::uint32_t end = 0;
        std::int32_t low = 0;  // of the first coordinate
        std::int32_t high = 0;
    };
    std::uint32_t dims = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> image;     // position -> image
    std::vector<std::uint32_t> position;  // image -> position
    Projected coords;                     // by position (its norms left empty)
    std::vector<Slab> slabs;

    const Coord* pointAt(std::uint32_t p, std::vector<Coord>& out) const {
        return coords.pointOf(p, dims, out);
    }
    // The slab a point's first coordinate falls in or nearest to.
    std::uint32_t slabNear(std::int32_t first) const {
        const auto it = std::partition_point(slabs.begin(), slabs.end(),
                                             [first](const Slab& s) { return s.high < first; });
        return static_cast<std::uint32_t>(
            std::min<std::ptrdiff_t>(it - slabs.begin(), std::ssize(slabs) - 1));
    }
};
// Takes the coordinates of `projected` (its norms stay).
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
    Bound bound;
};

// Writes to `hits`, in order, the positions of [from, to) whose bound from `point` (the sum
// of their squared coordinate differences, with a partner for an odd last dimension) is at
// most `cut`, and returns how many. `hits` has room for to - from.
using SpanBounds = std::uint32_t (*)(const ProjectedOrder& order, const Coord* point,
                                     std::uint32_t from, std::uint32_t to, Bound cut,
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
    static constexpr std::uint32_t kAhead = 6;
    const std::uint8_t* bytes = nullptr;
    std::size_t imageBytes = 0;

    void fetch(std::uint32_t position) const {
        if (bytes == nullptr) return;
        const std::uint8_t* image = bytes + std::size_t{position} * imageBytes;
        // The first lines of a large image; the processor streams the rest once read.
        const std::size_t lines = std::min<std::size_t>(imageBytes, 2048);
        for (std::size_t at = 0; at < lines; at += 64) __builtin_prefetch(image + at);
    }
};

// Calls visit(p, bound) for every position whose bound is at most limit(), nearest slabs
// first; limit() is asked again after each visit and may shrink. `scratch` is the walk's own.
// With `slabsAtMost`, the walk stops after that many slabs; the slabs `passOver` holds are
// not visited.
template <typename Limit, typename Visit>
WalkedSlabs walkNearest(const ProjectedOrder& order, const Coord* point, SpanBounds bounds,
                        std::vector<SpanHit>& scratch, Limit&& limit, Visit&& visit,
                        ImagesAhead ahead, std::uint32_t slabsAtMost = UINT32_MAX,
                        WalkedSlabs passOver = {}) {
    const auto slabs = static_cast<std::int64_t>(order.slabs.size());
    if (slabs == 0) return {};
    scratch.resize(kSlabImages);
    const std::int64_t x = point[0], y = point[1];
    const auto gapOf = [&](const ProjectedOrder::Slab& s) {
        return std::max({std::int64_t{0}, s.low - x, x - s.high});
    };
    std::int64_t right = order.slabNear(point[0]);
    std::int64_t left = right - 1;
    for (std::uint32_t walked = 0; (left >= 0 || right < slabs) && walked < slabsAtMost; ++walked) {
        const bool toRight =
            left < 0 || (right < slabs && gapOf(order.slabs[static_cast<std::size_t>(right)]) <=
                                              gapOf(order.slabs[static_cast<std::size_t>(left)]));
        const auto index = static_cast<std::uint32_t>(toRight ? right++ : left--);
        const ProjectedOrder::Slab& s = order.slabs[index];
        const std::int64_t reach = limit(), gap = gapOf(s);
        if (gap * gap > reach) {  // and every slab further on this side
            (toRight ? right : left) = toRight ? slabs : -1;
            continue;
        }
        if (passOver.first <= index && index < passOver.end) continue;
        std::uint32_t from = s.begin, to = s.end;
        if (order.dims > 1) {
            // The widest difference of the second coordinate the limit leaves, exactly.
            const std::int64_t room = reach - gap * gap;
            auto half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
            while (half * half > room) --half;
            while ((half + 1) * (half + 1) <= room) ++half;
            // The first position of [low, high) whose second coordinate is not `before`.
            const auto firstNot = [&](std::uint32_t low, std::uint32_t high, auto&& before) {
                const auto positions = std::views::iota(low, high);
                return low +
                       static_cast<std::uint32_t>(
                           std::ranges::partition_point(
                               positions,
                               [&](std::uint32_t p) { return before(order.coords.at(1, p)); }) -
                           positions.begin());
            };
            from = firstNot(s.begin, s.end, [&](std::int64_t v) { return v < y - half; });
            to = firstNot(from, s.end, [&](std::int64_t v) { return v <= y + half; });
        }
        if (from == to) continue;
        Bound cut = limit();
        const std::uint32_t hits = bounds(order, point, from, to, cut, scratch.data());
        for (std::uint32_t h = 0; h < std::min(hits, ImagesAhead::kAhead); ++h)
            ahead.fetch(scratch[h].position);
        for (std::uint32_t h = 0; h < hits; ++h) {
            if (h + ImagesAhead::kAhead < hits)
                ahead.fetch(scratch[h + ImagesAhead::kAhead].position);
            if (scratch[h].bound > cut) continue;
            visit(scratch[h].position, scratch[h].bound);
            cut = limit();
        }
    }
    // A side given up on holds nothing within the limit to its end.
    return {static_cast<std::uint32_t>(left + 1), static_cast<std::uint32_t>(right)};
}

}  // namespace tesselo
