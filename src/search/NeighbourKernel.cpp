// The packed kernel measures a tile of 12 held images against 32 candidates at a time with
// 8-bit dot products (a held byte less 128 as a signed byte, times a candidate byte),
// summed in 32 bits: exact for images of up to 16,384 bytes. Squared distances follow
// from the dot products: |a - b|^2 = |a|^2 + |b|^2 - 2 a.b, and a.b = (a - 128).b + 128 sum(b).
// Candidates sit in panels of 16, a panel's bytes interleaved by 4 so that one vector holds
// the same 4 bytes of 16 candidates; a held image's 4 bytes are broadcast against it.
#include "search/NeighbourKernel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSELO_PACKED_KERNEL 1
#endif

namespace tesselo {
namespace {

constexpr std::uint32_t kPanel = 16;             // candidates a vector
constexpr std::uint32_t kTile = 12;              // held images measured together
constexpr std::uint32_t kMaxPacked = 16384;      // image bytes whose dot products fit 32 bits
constexpr std::size_t kChunkBytes = 512 * 1024;  // candidates measured while in cache
// The limit of a lane past the block's end: below every distance, whatever is taken off it.
constexpr std::int32_t kNoLane = -(1 << 30);

// A tile of held images as signed bytes (each less 128), padded to whole groups.
struct Tile {
    std::uint32_t first = 0;
    std::uint32_t rows = 0;
    std::vector<std::int8_t> bytes;  // kTile x groups x 4
    std::array<std::int32_t, kTile> threshold{};
};

// How far past the image's own norm a candidate may be and still enter its row.
std::int32_t thresholdOf(const NeighbourTable& table, std::uint32_t i, std::uint64_t norm) {
    const Neighbour& worst = table.worst(i);
    if (!worst.found()) return INT32_MAX - 1;
    const auto relative =
        static_cast<std::int64_t>(worst.squares) - static_cast<std::int64_t>(norm);
    return static_cast<std::int32_t>(std::min<std::int64_t>(relative, INT32_MAX - 1));
}

void fillTile(const StripeWork& work, std::uint32_t first, std::uint32_t groups,
              const NeighbourTable& table, Tile& tile) {
    const std::uint32_t n = work.images->imageBytes;
    tile.first = first;
    tile.rows = std::min(kTile, work.to - first);
    tile.bytes.assign(std::size_t{kTile} * groups * 4, 0);
    for (std::uint32_t q = 0; q < tile.rows; ++q) {
        const std::uint8_t* image = work.images->image(first + q).data();
        std::int8_t* row = tile.bytes.data() + std::size_t{q} * groups * 4;
        for (std::uint32_t k = 0; k < n; ++k)
            row[k] = static_cast<std::int8_t>(static_cast<int>(image[k]) - 128);
        tile.threshold[q] = thresholdOf(table, first + q, (*work.norms)[first + q]);
    }
}

// The largest distance a row still takes, as a 32-bit limit.
std::int32_t limitOf(const Neighbour& worst) {
    if (!worst.found()) return INT32_MAX - 1;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(worst.squares, INT32_MAX - 1));
}

// Offers the pair of held image `first + q` and candidate j of the block, at `relative`
// past the held image's norm: to the held image's row, and within one set to the
// candidate's too. Refreshes the thresholds.
void offerRelative(const StripeWork& work, const CandidateBlock& block, Tile& tile, std::uint32_t q,
                   std::uint32_t j, std::int32_t relative, NeighbourTable& table) {
    const std::uint32_t i = tile.first + q;
    const std::uint32_t index = block.first + j;
    const std::uint64_t norm = (*work.norms)[i];
    const auto squares = static_cast<std::uint64_t>(static_cast<std::int64_t>(norm) + relative);
    if (!work.columns) {
        table.offer(i, {squares, index});
        tile.threshold[q] = thresholdOf(table, i, norm);
        return;
    }
    if (index <= i) return;  // measured the other way round, or the image itself
    if (relative <= tile.threshold[q]) {
        table.offer(i, {squares, index});
        tile.threshold[q] = thresholdOf(table, i, norm);
    }
    ColumnSide& columns = *work.columns;
    columns.rows.offer(j, {squares, i});
    columns.limit[j] = limitOf(columns.rows.worst(j));
}

#if TESSELO_PACKED_KERNEL
__attribute__((target("avx512f,avx512bw,avx512vnni"))) void measureTile(
    const StripeWork& work, const CandidateBlock& block, const PackedCandidates& packed,
    std::uint32_t pairFrom, std::uint32_t pairTo, Tile& tile, NeighbourTable& table) {
    const std::uint32_t groups = packed.groups;
    const std::size_t panelBytes = std::size_t{groups} * 64;
    const std::size_t rowBytes = std::size_t{groups} * 4;
    for (std::uint32_t pair = pairFrom; pair < pairTo; ++pair) {
        const std::uint8_t* c0 = packed.bytes.data() + 2 * pair * panelBytes;
        const std::uint8_t* c1 = c0 + panelBytes;
        __m512i acc[kTile][2];
        for (auto& a : acc) a[0] = a[1] = _mm512_setzero_si512();
        for (std::uint32_t g = 0; g < groups; ++g) {
            const __m512i x0 = _mm512_loadu_si512(c0 + std::size_t{g} * 64);
            const __m512i x1 = _mm512_loadu_si512(c1 + std::size_t{g} * 64);
            const std::int8_t* q0 = tile.bytes.data() + std::size_t{g} * 4;
#pragma GCC unroll 12
            for (std::uint32_t q = 0; q < kTile; ++q) {
                std::int32_t word;
                std::memcpy(&word, q0 + q * rowBytes, 4);
                const __m512i held = _mm512_set1_epi32(word);
                acc[q][0] = _mm512_dpbusd_epi32(acc[q][0], x0, held);
                acc[q][1] = _mm512_dpbusd_epi32(acc[q][1], x1, held);
            }
        }
        const __m512i e0 = _mm512_loadu_si512(packed.offsets.data() + 2 * pair * kPanel);
        const __m512i e1 = _mm512_loadu_si512(packed.offsets.data() + (2 * pair + 1) * kPanel);
        for (std::uint32_t q = 0; q < tile.rows; ++q) {
            const __m512i r0 = _mm512_sub_epi32(e0, _mm512_add_epi32(acc[q][0], acc[q][0]));
            const __m512i r1 = _mm512_sub_epi32(e1, _mm512_add_epi32(acc[q][1], acc[q][1]));
            const __m512i limit = _mm512_set1_epi32(tile.threshold[q]);
            std::uint32_t hits = _mm512_cmple_epi32_mask(r0, limit) |
                                 (std::uint32_t{_mm512_cmple_epi32_mask(r1, limit)} << 16);
            if (work.columns) {  // or within a candidate's own limit, less the held norm
                const std::int32_t* columnLimit = work.columns->limit.data() + 2 * pair * kPanel;
                const __m512i norm =
                    _mm512_set1_epi32(static_cast<std::int32_t>((*work.norms)[tile.first + q]));
                const __m512i l0 = _mm512_sub_epi32(_mm512_loadu_si512(columnLimit), norm);
                const __m512i l1 = _mm512_sub_epi32(_mm512_loadu_si512(columnLimit + kPanel), norm);
                hits |= _mm512_cmple_epi32_mask(r0, l0) |
                        (std::uint32_t{_mm512_cmple_epi32_mask(r1, l1)} << 16);
            }
            if (hits == 0) continue;
            alignas(64) std::int32_t relative[2 * kPanel];
            _mm512_store_si512(relative, r0);
            _mm512_store_si512(relative + kPanel, r1);
            for (std::uint32_t lane = 0; lane < 2 * kPanel; ++lane)
                if (hits >> lane & 1)
                    offerRelative(work, block, tile, q, 2 * pair * kPanel + lane, relative[lane],
                                  table);
        }
    }
}

bool processorHasDotProducts() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vnni");
}
#endif

}  // namespace

CandidateBlock candidateBlock(std::uint32_t first, std::uint32_t imageBytes,
                              std::span<const std::uint8_t> bytes) {
    CandidateBlock block{.first = first, .imageBytes = imageBytes, .bytes = bytes};
    block.count = imageBytes == 0 ? 0 : static_cast<std::uint32_t>(bytes.size() / imageBytes);
    block.squares.resize(block.count);
    block.sums.resize(block.count);
    for (std::uint32_t j = 0; j < block.count; ++j) {
        const std::uint8_t* image = block.image(j).data();
        std::uint64_t square = 0, sum = 0;
        // In 32-bit parts, which the compiler vectorises: 32,768 x 255^2 fits.
        for (std::uint32_t start = 0; start < imageBytes; start += 32768) {
            const std::uint32_t end = std::min(imageBytes, start + 32768);
            std::uint32_t partSquare = 0, partSum = 0;
            for (std::uint32_t k = start; k < end; ++k) {
                partSquare += std::uint32_t{image[k]} * image[k];
                partSum += image[k];
            }
            square += partSquare;
            sum += partSum;
        }
        block.squares[j] = square;
        block.sums[j] = sum;
    }
    return block;
}

bool packedKernelFits(std::uint32_t imageBytes) {
#if TESSELO_PACKED_KERNEL
    static const bool there = processorHasDotProducts();
    return there && imageBytes > 0 && imageBytes <= kMaxPacked;
#else
    (void)imageBytes;
    return false;
#endif
}

void packCandidates(const CandidateBlock& block, PackedCandidates& packed) {
    packed.groups = (block.imageBytes + 3) / 4;
    packed.panels = (block.count + 2 * kPanel - 1) / (2 * kPanel) * 2;
    const std::size_t panelBytes = std::size_t{packed.groups} * 64;
    const std::uint32_t whole = block.imageBytes / 4;  // groups of 4 bytes, then the rest
    // Every byte is written below, so the memory of the last block serves as it is.
    packed.bytes.resize(packed.panels * panelBytes);
    packed.offsets.assign(std::size_t{packed.panels} * kPanel, INT32_MAX);
    for (std::uint32_t j = 0; j < packed.panels * kPanel; ++j) {
        std::uint8_t* lane = packed.bytes.data() + (j / kPanel) * panelBytes + (j % kPanel) * 4;
        if (j >= block.count) {  // a lane past the block's end: never taken
            for (std::uint32_t g = 0; g < packed.groups; ++g) std::memset(lane + g * 64, 0, 4);
            continue;
        }
        const std::uint8_t* image = block.image(j).data();
        for (std::uint32_t g = 0; g < whole; ++g) std::memcpy(lane + g * 64, image + g * 4, 4);
        if (whole < packed.groups) {
            std::uint8_t rest[4] = {};
            std::memcpy(rest, image + whole * 4, block.imageBytes - whole * 4);
            std::memcpy(lane + whole * 64, rest, 4);
        }
        packed.offsets[j] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(block.squares[j]) -
                                      256 * static_cast<std::int64_t>(block.sums[j]));
    }
}

void searchStripePacked(const StripeWork& work, const CandidateBlock& block,
                        const PackedCandidates& packed, NeighbourTable& table) {
#if TESSELO_PACKED_KERNEL
    const std::uint32_t pairs = packed.panels / 2;
    const std::size_t pairBytes = std::size_t{packed.groups} * 128;
    const auto perChunk =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / pairBytes));
    Tile tile;
    for (std::uint32_t chunk = 0; chunk < pairs; chunk += perChunk)
        for (std::uint32_t first = work.from; first < work.to; first += kTile) {
            fillTile(work, first, packed.groups, table, tile);
            measureTile(work, block, packed, chunk, std::min(pairs, chunk + perChunk), tile, table);
        }
#else
    (void)packed;
    searchStripePlain(work, block, table);
#endif
}

void searchStripePlain(const StripeWork& work, const CandidateBlock& block, NeighbourTable& table) {
    const std::uint32_t n = work.images->imageBytes;
    ColumnSide* columns = work.columns;
    for (std::uint32_t i = work.from; i < work.to; ++i) {
        const std::uint8_t* a = work.images->image(i).data();
        for (std::uint32_t j = 0; j < block.count; ++j) {
            const std::uint32_t index = block.first + j;
            if (columns && index <= i) continue;
            const std::uint64_t rowLimit = table.worst(i).squares;
            const std::uint64_t columnLimit = columns ? columns->rows.worst(j).squares : 0;
            const std::uint64_t s =
                squaredDistance(a, block.image(j).data(), n, std::max(rowLimit, columnLimit));
            if (s <= rowLimit) table.offer(i, {s, index});
            if (columns && s <= columnLimit) columns->rows.offer(j, {s, i});
        }
    }
}

ColumnSide columnSide(const NeighbourTable& table, std::uint32_t first, std::uint32_t count) {
    ColumnSide side{.rows = NeighbourTable(count, table.k()),
                    .limit = std::vector<std::int32_t>(std::size_t{count} + 2 * kPanel, kNoLane)};
    for (std::uint32_t j = 0; j < count; ++j) {
        for (const Neighbour& n : table.of(first + j)) side.rows.offer(j, n);
        side.limit[j] = limitOf(side.rows.worst(j));
    }
    return side;
}

void mergeColumns(const ColumnSide& columns, std::uint32_t first, NeighbourTable& table) {
    for (std::uint32_t j = 0; j < columns.rows.count(); ++j)
        for (const Neighbour& n : columns.rows.of(j))
            if (n.found()) table.offer(first + j, n);
}

}  // namespace tesselo
