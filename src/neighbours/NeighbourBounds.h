// The search by true lower bounds: the held images and each block of candidates projected
// on the held set's leading directions, the candidates walked nearest first from each held
// image, and only those whose bound does not pass the row's k-th distance measured, exactly
// in integers.
#pragma once

#include "measure/ProjectedOrder.h"
#include "neighbours/NeighbourKernel.h"
#include "neighbours/NeighbourTable.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tesselo {

// Whether the bounds serve a search for images of this size.
bool boundsServe(const NeighbourSearch& search, const HeldImages& images);

// The held images' side of a search by bounds: their directions, their centred norms, and
// their projections in the order they search in, near images one after the other so that
// they meet the same candidates while those are in cache.
struct BoundedHeld {
    const HeldImages* images = nullptr;
    Basis basis;
    Projected projected;  // its norms; the order holds the coordinates
    ProjectedOrder order;
};
BoundedHeld boundedHeld(const HeldImages& images, const NeighbourSearch& search);

// A block of candidates (images `first` on of the second set) against every held image; the
// block's images are moved into the walk's order while it runs, and back before it returns.
// `done(rows)` hears how many held images have met the block so far. False, having searched
// only a sample of the rows, when the bounds leave too many pairs to pay.
bool searchBlockBounded(const BoundedHeld& held, std::uint32_t first, std::span<std::uint8_t> block,
                        const NeighbourSearch& search, NeighbourTable& table,
                        const std::function<void(std::uint32_t rows)>& done);

// Within one set: each pair measured once where the bounds leave it, and offered to both
// images' rows; nothing when the bounds leave too many pairs to pay. The images are moved
// into the walk's order while it runs, and back before it returns.
std::optional<NeighbourTable> nearestWithinBounded(HeldImages& images,
                                                   const NeighbourSearch& search);

}  // namespace tesselo
