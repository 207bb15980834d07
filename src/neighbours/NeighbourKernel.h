// The inner loop of the neighbour search: a block of candidate images measured against a
// stripe of the held images, each candidate offered to each image's row of neighbours.
// Every kernel gives the same exact answer: packed ones, a tile of held images against
// candidates laid out for the kernel's vectors (AVX2, AVX-VNNI, AVX-512 VNNI), and a plain
// one, pair by pair, for the baseline and for very large images.
#pragma once

#include "measure/Kernels.h"
#include "measure/SquaredDistance.h"
#include "neighbours/NeighbourTable.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tesselo {

// A block of candidates, images [first, first + count) of the second set, with what every
// kernel needs of each: its bytes, the sum of its squared bytes and the sum of its bytes.
struct CandidateBlock {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t imageBytes = 0;
    std::span<const std::uint8_t> bytes{};
    std::vector<std::uint64_t> squares{};
    std::vector<std::uint64_t> sums{};

    std::span<const std::uint8_t> image(std::uint32_t j) const {
        return bytes.subspan(std::size_t{j} * imageBytes, imageBytes);
    }
};

CandidateBlock candidateBlock(std::uint32_t first, std::uint32_t imageBytes,
                              std::span<const std::uint8_t> bytes);

// Within one set a pair is measured once and offered both ways: to the held image's row
// and to the candidate's. The candidates' rows are a worker's own copy for the block,
// merged into the table when every worker is done.
struct ColumnSide {
    NeighbourTable rows;              // the block's images, from its first
    std::vector<std::int32_t> limit;  // per candidate: the distance its row takes at most
};
ColumnSide columnSide(const NeighbourTable& table, std::uint32_t first, std::uint32_t count);
void mergeColumns(const ColumnSide& columns, std::uint32_t first, NeighbourTable& table);

// The held images [from, to) against a block, offered into `table`; with `columns`, the
// block is of the same set and each pair i < j is offered both ways (pairs i >= j are
// passed over). `norms` are the held images' sums of squared bytes. Rows [from, to) of
// `table` are this call's alone.
struct StripeWork {
    const HeldImages* images = nullptr;
    const std::vector<std::uint64_t>* norms = nullptr;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    ColumnSide* columns = nullptr;
};

// Whether a packed kernel serves this kernel here for images of this size.
bool packedKernelFits(Kernel kernel, std::uint32_t imageBytes);

// Candidates laid out for a packed kernel: made once a block into the same memory, shared
// by every stripe. A panel holds `lanes` candidates, a group of `groupBytes` bytes of each
// side by side, so that one vector holds the same bytes of every candidate of the panel.
struct PackedCandidates {
    Kernel kernel = Kernel::Baseline;
    std::uint32_t lanes = 0;
    std::uint32_t groupBytes = 0;
    std::uint32_t groups = 0;  // groups an image
    std::uint32_t panels = 0;  // an even number
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> offsets;  // per candidate: its squares less 256 x its sum
};
void packCandidates(const CandidateBlock& block, Kernel kernel, PackedCandidates& packed);

void searchStripePacked(const StripeWork& work, const CandidateBlock& block,
                        const PackedCandidates& packed, NeighbourTable& table);
void searchStripePlain(const StripeWork& work, const CandidateBlock& block,
                       DistanceFunction distance, NeighbourTable& table);

}  // namespace tesselo
