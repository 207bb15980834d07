// Exact nearest neighbours: for every image of a held set, its k nearest images of a second
// set (read block by block, any size) or of the same set leaving the image itself out, by
// the root-mean-square difference of the bytes over all planes, the distance of dups. No
// approximation: every pair is measured in exact integer arithmetic, or ruled out by a true
// lower bound of its distance; ties go to the smaller image number.
#pragma once

#include "basics/Result.h"
#include "neighbours/NeighbourTable.h"
#include "sets/HeldImages.h"
#include "sets/ImageStream.h"

#include <cstdint>

namespace tesselo {

// For each image of `images`, its k nearest images of the set `other` is reading from its
// current position (images of one size). Nothing per image of `other` is kept after its
// block.
Result<NeighbourTable> nearestIn(const HeldImages& images, ImageStream& other,
                                 const NeighbourSearch& search);

// The same against a held set: its blocks are copied for the search to move about.
NeighbourTable nearestIn(const HeldImages& images, const HeldImages& other,
                         const NeighbourSearch& search);

// For each image of `images`, its k nearest other images of the same set (an identical copy
// at another index is a neighbour at distance 0). The images are moved about while the
// search runs, and are back in their places when it returns.
NeighbourTable nearestWithin(HeldImages& images, const NeighbourSearch& search);

// The same by measuring every pair one by one: the yardstick of the search.
NeighbourTable nearestByMeasuringAll(const HeldImages& images, const HeldImages* other,
                                     std::uint32_t k);

}  // namespace tesselo
