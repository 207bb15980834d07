// Images projected on a few orthonormal directions of a set's greatest spread (its leading
// principal components, found by subspace iteration). A projection never lengthens a
// difference, so the distance of two projections, less a stated margin for floating point,
// is a true lower bound of the distance of the images: a pair whose bound passes a limit
// cannot be within it, and every pair that may be is measured exactly in integers.
#pragma once

#include "measure/Kernels.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tesselo {

inline constexpr std::uint32_t kBoundDims = 32;
// Images past this size are searched without projections: their directions would take more
// memory than a search is allowed.
inline constexpr std::uint32_t kMaxBoundedBytes = 16384;

struct Basis {
    std::uint32_t dims = 0;
    std::uint32_t imageBytes = 0;
    std::uint32_t paddedBytes = 0;  // to whole vectors, the rest zero
    std::vector<float> mean;        // paddedBytes
    std::vector<float> rows;        // dims x paddedBytes
    // How much longer a projection may be than what it projects (rows not quite
    // orthonormal in float), and per unit of an image's centred norm, how far its float
    // projection may be from the exact one.
    double stretch = 1;
    double slack = 0;
};
// The directions of `count` images of `imageBytes` each, one after the other in `bytes`.
Basis basisOf(std::span<const std::uint8_t> bytes, std::uint32_t count, std::uint32_t imageBytes);

// Images [0, count) of `bytes` projected: coordinates by dimension (count padded to whole
// vectors, with a vector of zeros past the last image), and each image's centred norm,
// rounded up.
struct Projected {
    std::uint32_t count = 0;
    std::size_t stride = 0;  // coordinates a dimension
    std::vector<float> coords;
    std::vector<double> norms;
    double largestNorm = 0;

    float at(std::uint32_t d, std::uint32_t i) const { return coords[d * stride + i]; }
};
void project(const Basis& basis, const std::uint8_t* bytes, std::uint32_t count, Kernel kernel,
             unsigned threads, Projected& projected);

// The largest float sum of squared coordinate differences a pair may have and still be
// within `squares` of each other, where `norms` is the sum of the two images' centred norms
// (or a bound of it); infinite when `squares` is UINT64_MAX (no limit yet).
float boundLimit(const Basis& basis, std::uint64_t squares, double norms);

}  // namespace tesselo
