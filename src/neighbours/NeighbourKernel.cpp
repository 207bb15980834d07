// The packed kernels measure a tile of held images against two panels of candidates at a
// time, in products of a held byte less 128 (signed) and a candidate byte, summed in 32
// bits: exact for images of up to 16,384 bytes. AVX-512 VNNI and AVX-VNNI take 8-bit dot
// products of 4 bytes; AVX2 takes 16-bit multiply-adds of 2 bytes widened from the packed
// bytes. Squared distances follow from the dot products: |a - b|^2 = |a|^2 + |b|^2 - 2 a.b,
// and a.b = (a - 128).b + 128 sum(b). A held image's group of bytes is broadcast against
// a panel; the tile is as tall as the registers hold accumulators for.
#include "neighbours/NeighbourKernel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Left undefined off x86-64, which the preprocessor reads as 0: packedKernelFits then refuses
// every kernel and searchStripePacked falls back to the plain search.
#define TESSELO_PACKED_KERNEL 1
#endif

namespace tesselo {
namespace {

// Two panels take 12 x 2 accumulators, which with two candidate vectors and the broadcast group
// make 27 of the 32 registers.
constexpr std::uint32_t kTile512 = 12;           // held images measured together, 512 bits
// Here 6 x 2 accumulators, two candidate vectors and the broadcast group make 15 of 16 registers;
// a taller tile would spill to memory in the inner loop.
constexpr std::uint32_t kTile256 = 6;            // and 256 bits
// At this size a dot product is at most 16384 x 128 x 255 = 534,773,760 either side of zero, so
// that even its double, which the kernels subtract, stays below 2^31.
constexpr std::uint32_t kMaxPacked = 16384;      // image bytes whose dot products fit 32 bits
constexpr std::size_t kChunkBytes = 512 * 1024;  // candidates measured while in cache
// Limits are loaded for two whole panels at once, up to 2 x 16 lanes, so a load that starts at a
// block's last candidate reads 31 places past it.
constexpr std::uint32_t kLanePadding = 32;       // column limits past a block's last candidate
// The limit of a lane past the block's end: below every distance, whatever is taken off it.
constexpr std::int32_t kNoLane = -(1 << 30);

// A tile of held images, each byte less 128, padded to whole groups: as signed bytes for
// the dot products, as 16-bit words for AVX2's multiply-adds.
struct Tile {
    std::uint32_t first = 0;
    // Fewer than the tile's full height at the end of a stripe; the kernels still multiply the
    // missing rows, which are zeros, but offer nothing for them.
    std::uint32_t rows = 0;
    std::uint32_t width = 0;  // bytes a row, padded
    // Only one of the two is filled: words for Avx2, bytes for the VNNI kernels.
    std::vector<std::int8_t> bytes;
    std::vector<std::int16_t> words;
    // For each row, the largest distance less the held image's squared norm that is still taken.
    // offerRelative lowers it as the row fills, and the kernels load it again for each pair of
    // panels.
    std::array<std::int32_t, kTile512> threshold{};
};

// A panel holds one candidate in each 32-bit lane of a vector, and groupBytes consecutive bytes of
// that candidate sit together in its lane. lanes x groupBytes is therefore what a kernel loads at
// a step: 64, 32 or, before widening, 16 bytes.
struct Layout {
    std::uint32_t lanes, groupBytes, tileRows;
};

Layout layoutOf(Kernel kernel) {
    switch (kernel) {
        case Kernel::Avx512Vnni:
            return {16, 4, kTile512};
        case Kernel::AvxVnni:
            return {8, 4, kTile256};
        case Kernel::Avx2:
        case Kernel::Baseline:
            break;
    }
    return {8, 2, kTile256};
}

// How far past the image's own norm a candidate may be and still enter its row.
std::int32_t thresholdOf(const NeighbourTable& table, std::uint32_t i, std::uint64_t norm) {
    // The kernels compare distances with |a|^2 left out, which spares them an addition in every
    // lane. With a k-th distance of 500 and a norm of 2000 the threshold is -1500: a candidate
    // passes when |b|^2 - 2 a.b is at most that.
    const Neighbour& worst = table.worst(i);
    // A row that is not full takes every real candidate, yet stays one below the INT32_MAX that
    // marks a lane past the block's end.
    if (!worst.found()) return INT32_MAX - 1;
    const auto relative =
        static_cast<std::int64_t>(worst.squares) - static_cast<std::int64_t>(norm);
    // Only the upper side needs a clamp: the value is never below minus the norm, and 16384 x
    // 255^2 = 1,065,369,600 fits 32 bits.
    return static_cast<std::int32_t>(std::min<std::int64_t>(relative, INT32_MAX - 1));
}

// Copies the next held images of the stripe into the tile and takes their thresholds from the
// table as it stands, so a row met again in a later chunk starts from the limit the earlier chunks
// left it.
void fillTile(const StripeWork& work, std::uint32_t first, const PackedCandidates& packed,
              const NeighbourTable& table, Tile& tile) {
    const std::uint32_t n = work.images->imageBytes;
    const bool wide = packed.kernel == Kernel::Avx2;
    const std::uint32_t tall = layoutOf(packed.kernel).tileRows;
    tile.first = first;
    tile.rows = std::min(tall, work.to - first);
    tile.width = packed.groups * packed.groupBytes;
    // Sized for the full height and zeroed, because the kernels read all rows of a full tile and
    // the padding after each image's last byte. Zeros there add nothing to a dot product.
    if (wide)
        tile.words.assign(std::size_t{tall} * tile.width, 0);
    else
        tile.bytes.assign(std::size_t{tall} * tile.width, 0);
    for (std::uint32_t q = 0; q < tile.rows; ++q) {
        const std::uint8_t* image = work.images->image(first + q).data();
        const std::size_t row = std::size_t{q} * tile.width;
        for (std::uint32_t k = 0; k < n; ++k) {
            // Moves 0..255 to -128..127, since the VNNI instruction multiplies unsigned bytes by
            // signed ones. The offsets of packCandidates take the shift back out.
            const int value = static_cast<int>(image[k]) - 128;
            if (wide)
                tile.words[row + k] = static_cast<std::int16_t>(value);
            else
                tile.bytes[row + k] = static_cast<std::int8_t>(value);
        }
        tile.threshold[q] = thresholdOf(table, first + q, (*work.norms)[first + q]);
    }
}

// The largest distance a row still takes, as a 32-bit limit.
std::int32_t limitOf(const Neighbour& worst) {
    // One below INT32_MAX, as in thresholdOf. Less any norm of a packed image it still admits
    // every real distance, so a candidate whose row is not full is always a hit.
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
    // Puts the held norm back, in signed 64 bits because relative is often negative: a norm of
    // 2000 and a relative of -1500 give a distance of 500.
    const auto squares = static_cast<std::uint64_t>(static_cast<std::int64_t>(norm) + relative);
    if (!work.columns) {
        table.offer(i, {squares, index});
        tile.threshold[q] = thresholdOf(table, i, norm);
        return;
    }
    // Within one set the kernels meet a pair from both sides; only the side where the held image
    // has the smaller number counts, so that a pair is not offered twice.
    if (index <= i) return;  // measured the other way round, or the image itself
    // The hit may have come from the candidate's limit alone, or an earlier lane of the same mask
    // may have lowered this row's threshold, so the row's own test is made again.
    if (relative <= tile.threshold[q]) {
        table.offer(i, {squares, index});
        tile.threshold[q] = thresholdOf(table, i, norm);
    }
    ColumnSide& columns = *work.columns;
    columns.rows.offer(j, {squares, i});
    // Read back at once, so that the tile's next rows are compared with the lowered limit.
    columns.limit[j] = limitOf(columns.rows.worst(j));
}

#if TESSELO_PACKED_KERNEL
// For each pair of panels it sums the dot products of the whole tile over all groups, turns them
// into distances less the held norm, compares 16 lanes at a time with the limits, and leaves only
// the hits to offerRelative. pairFrom and pairTo count pairs of panels, not panels or candidates.
__attribute__((target("avx512f,avx512bw,avx512vnni"))) void measureTile512(
    const StripeWork& work, const CandidateBlock& block, const PackedCandidates& packed,
    std::uint32_t pairFrom, std::uint32_t pairTo, Tile& tile, NeighbourTable& table) {
    const std::uint32_t groups = packed.groups;
    const std::size_t panelBytes = std::size_t{groups} * 64;
    const std::size_t rowBytes = std::size_t{groups} * 4;
    for (std::uint32_t pair = pairFrom; pair < pairTo; ++pair) {
        const std::uint8_t* c0 = packed.bytes.data() + 2 * pair * panelBytes;
        const std::uint8_t* c1 = c0 + panelBytes;
        __m512i acc[kTile512][2];
        for (auto& a : acc) a[0] = a[1] = _mm512_setzero_si512();
        for (std::uint32_t g = 0; g < groups; ++g) {
            const __m512i x0 = _mm512_loadu_si512(c0 + std::size_t{g} * 64);
            const __m512i x1 = _mm512_loadu_si512(c1 + std::size_t{g} * 64);
            const std::int8_t* q0 = tile.bytes.data() + std::size_t{g} * 4;
#pragma GCC unroll 12
            // Runs to the constant height, not tile.rows, so that the loop unrolls whole and the
            // accumulators can stay in registers.
            for (std::uint32_t q = 0; q < kTile512; ++q) {
                std::int32_t word;
                // Four signed bytes read as one word; memcpy makes no demand on their alignment.
                std::memcpy(&word, q0 + q * rowBytes, 4);
                const __m512i held = _mm512_set1_epi32(word);
                // Each lane adds four products of a candidate byte and a held byte, without
                // saturating. A held byte of 130, stored as 2, against a candidate byte of 10 adds
                // 20.
                acc[q][0] = _mm512_dpbusd_epi32(acc[q][0], x0, held);
                acc[q][1] = _mm512_dpbusd_epi32(acc[q][1], x1, held);
            }
        }
        const __m512i e0 = _mm512_loadu_si512(packed.offsets.data() + 2 * pair * 16);
        const __m512i e1 = _mm512_loadu_si512(packed.offsets.data() + (2 * pair + 1) * 16);
        for (std::uint32_t q = 0; q < tile.rows; ++q) {
            // Offset less twice the dot product is the distance less the held norm. For one byte,
            // a = 130 and b = 10: the offset is 100 - 2560 = -2460, the product 20, the result
            // -2500, and 120^2 - 130^2 is the same.
            const __m512i r0 = _mm512_sub_epi32(e0, _mm512_add_epi32(acc[q][0], acc[q][0]));
            const __m512i r1 = _mm512_sub_epi32(e1, _mm512_add_epi32(acc[q][1], acc[q][1]));
            const __m512i limit = _mm512_set1_epi32(tile.threshold[q]);
            // Bits 0 to 15 are the first panel's lanes, 16 to 31 the second's. Equality passes, so
            // a tie with the k-th distance is still offered.
            std::uint32_t hits = _mm512_cmple_epi32_mask(r0, limit) |
                                 (std::uint32_t{_mm512_cmple_epi32_mask(r1, limit)} << 16);
            if (work.columns) {  // or within a candidate's own limit, less the held norm
                const std::int32_t* columnLimit = work.columns->limit.data() + 2 * pair * 16;
                const __m512i norm =
                    _mm512_set1_epi32(static_cast<std::int32_t>((*work.norms)[tile.first + q]));
                // Column limits are whole distances, while r0 lacks the held norm, so the norm is
                // taken off the limits. A lane past the block's end holds kNoLane, and -(2^30)
                // less the largest norm is still above -(2^31), so it cannot wrap round to a high
                // limit.
                const __m512i l0 = _mm512_sub_epi32(_mm512_loadu_si512(columnLimit), norm);
                const __m512i l1 = _mm512_sub_epi32(_mm512_loadu_si512(columnLimit + 16), norm);
                hits |= _mm512_cmple_epi32_mask(r0, l0) |
                        (std::uint32_t{_mm512_cmple_epi32_mask(r1, l1)} << 16);
            }
            // Once the rows are full few lanes pass, and a row without hits skips the store and
            // the scalar loop.
            if (hits == 0) continue;
            alignas(64) std::int32_t relative[2 * 16];
            _mm512_store_si512(relative, r0);
            _mm512_store_si512(relative + 16, r1);
            // A bit's place gives the candidate's number in the block: lane 5 of pair 3 is 3 x 32
            // + 5 = 101.
            for (std::uint32_t lane = 0; lane < 2 * 16; ++lane)
                if (hits >> lane & 1)
                    offerRelative(work, block, tile, q, 2 * pair * 16 + lane, relative[lane],
                                  table);
        }
    }
}

// The lanes whose r is at most the limit, as bits.
__attribute__((target("avx2"))) inline std::uint32_t within(__m256i r, __m256i limit) {
    // AVX2 compares signed integers only for greater or equal, not for at most, so the lanes over
    // the limit are found and their bits inverted. With lanes 0 and 3 over, 0x09 becomes 0xF6; the
    // mask drops the ones the inversion sets above bit 7.
    const __m256i over = _mm256_cmpgt_epi32(r, limit);
    return ~static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(over))) & 0xFF;
}

// Offers the hits of a tile's rows against two panels of 8 candidates, `acc` holding each
// row's dot products.
__attribute__((target("avx2"))) inline void offerTile256(
    const StripeWork& work, const CandidateBlock& block, const PackedCandidates& packed,
    std::uint32_t pair, Tile& tile, const __m256i (&acc)[kTile256][2], NeighbourTable& table) {
    // Both 256-bit kernels end here: their packed groups differ, but the accumulators and the 8
    // offsets a panel have the same layout.
    const std::int32_t* offsets = packed.offsets.data() + 2 * pair * 8;
    const __m256i e0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
    const __m256i e1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + 8));
    for (std::uint32_t q = 0; q < tile.rows; ++q) {
        const __m256i r0 = _mm256_sub_epi32(e0, _mm256_add_epi32(acc[q][0], acc[q][0]));
        const __m256i r1 = _mm256_sub_epi32(e1, _mm256_add_epi32(acc[q][1], acc[q][1]));
        const __m256i limit = _mm256_set1_epi32(tile.threshold[q]);
        // The shift binds before the or, so the second panel's lanes become bits 8 to 15.
        std::uint32_t hits = within(r0, limit) | within(r1, limit) << 8;
        if (work.columns) {  // or within a candidate's own limit, less the held norm
            const std::int32_t* columnLimit = work.columns->limit.data() + 2 * pair * 8;
            const __m256i norm =
                _mm256_set1_epi32(static_cast<std::int32_t>((*work.norms)[tile.first + q]));
            const __m256i l0 = _mm256_sub_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnLimit)), norm);
            const __m256i l1 = _mm256_sub_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnLimit + 8)), norm);
            hits |= within(r0, l0) | within(r1, l1) << 8;
        }
        if (hits == 0) continue;
        alignas(32) std::int32_t relative[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(relative), r0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(relative + 8), r1);
        for (std::uint32_t lane = 0; lane < 16; ++lane)
            if (hits >> lane & 1)
                offerRelative(work, block, tile, q, 2 * pair * 8 + lane, relative[lane], table);
    }
}

// The same walk as measureTile512 with 8 lanes a panel and 6 rows a tile. It uses the AVX form of
// the dot product, which needs no AVX-512, and leaves the comparison to offerTile256.
__attribute__((target("avx2,avxvnni"))) void measureTileAvxVnni(
    const StripeWork& work, const CandidateBlock& block, const PackedCandidates& packed,
    std::uint32_t pairFrom, std::uint32_t pairTo, Tile& tile, NeighbourTable& table) {
    const std::uint32_t groups = packed.groups;
    const std::size_t panelBytes = std::size_t{groups} * 32;
    for (std::uint32_t pair = pairFrom; pair < pairTo; ++pair) {
        const std::uint8_t* c0 = packed.bytes.data() + 2 * pair * panelBytes;
        const std::uint8_t* c1 = c0 + panelBytes;
        __m256i acc[kTile256][2];
        for (auto& a : acc) a[0] = a[1] = _mm256_setzero_si256();
        for (std::uint32_t g = 0; g < groups; ++g) {
            const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c0 + g * 32));
            const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c1 + g * 32));
            const std::int8_t* q0 = tile.bytes.data() + std::size_t{g} * 4;
#pragma GCC unroll 6
            for (std::uint32_t q = 0; q < kTile256; ++q) {
                std::int32_t word;
                std::memcpy(&word, q0 + q * tile.width, 4);
                const __m256i held = _mm256_set1_epi32(word);
                acc[q][0] = _mm256_dpbusd_avx_epi32(acc[q][0], x0, held);
                acc[q][1] = _mm256_dpbusd_avx_epi32(acc[q][1], x1, held);
            }
        }
        offerTile256(work, block, packed, pair, tile, acc, table);
    }
}

// As measureTileAvxVnni, but with groups of 2 bytes, widened as they are loaded. The byte
// multiply-add of AVX2 would saturate at 16 bits, as two products can reach 2 x 255 x 128 =
// 65,280; on words the pair is summed in 32 bits.
__attribute__((target("avx2"))) void measureTileAvx2(const StripeWork& work,
                                                     const CandidateBlock& block,
                                                     const PackedCandidates& packed,
                                                     std::uint32_t pairFrom, std::uint32_t pairTo,
                                                     Tile& tile, NeighbourTable& table) {
    const std::uint32_t groups = packed.groups;
    const std::size_t panelBytes = std::size_t{groups} * 16;
    for (std::uint32_t pair = pairFrom; pair < pairTo; ++pair) {
        const std::uint8_t* c0 = packed.bytes.data() + 2 * pair * panelBytes;
        const std::uint8_t* c1 = c0 + panelBytes;
        __m256i acc[kTile256][2];
        for (auto& a : acc) a[0] = a[1] = _mm256_setzero_si256();
        for (std::uint32_t g = 0; g < groups; ++g) {
            const __m256i x0 = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + g * 16)));
            const __m256i x1 = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(c1 + g * 16)));
            // Here a group is two 16-bit words, so the 4 bytes copied below still hold one whole
            // group. tile.width counts one word for each image byte, which makes it the row stride
            // in words.
            const std::int16_t* q0 = tile.words.data() + std::size_t{g} * 2;
#pragma GCC unroll 6
            for (std::uint32_t q = 0; q < kTile256; ++q) {
                std::int32_t word;
                std::memcpy(&word, q0 + q * tile.width, 4);
                const __m256i held = _mm256_set1_epi32(word);
                acc[q][0] = _mm256_add_epi32(acc[q][0], _mm256_madd_epi16(x0, held));
                acc[q][1] = _mm256_add_epi32(acc[q][1], _mm256_madd_epi16(x1, held));
            }
        }
        offerTile256(work, block, packed, pair, tile, acc, table);
    }
}
#endif

}  // namespace

// Cuts the bytes into images and finds each one's sum of squares and sum of bytes, the two figures
// packCandidates needs to get distances from dot products.
CandidateBlock candidateBlock(std::uint32_t first, std::uint32_t imageBytes,
                              std::span<const std::uint8_t> bytes) {
    CandidateBlock block{.first = first, .imageBytes = imageBytes, .bytes = bytes};
    // Images of no bytes make an empty block instead of a division by zero, and a tail shorter
    // than an image is not counted.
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
            // The totals are 64-bit because this function, unlike the packed kernels, sets no
            // limit on an image's size.
            square += partSquare;
            sum += partSum;
        }
        block.squares[j] = square;
        block.sums[j] = sum;
    }
    return block;
}

bool packedKernelFits(Kernel kernel, std::uint32_t imageBytes) {
#if TESSELO_PACKED_KERNEL
    // The kernels are compiled for their instruction sets whatever the rest of the program
    // targets, so this must hold before searchStripePacked is called with one. Zero bytes are
    // refused too: a pair of panels would then have no size, and the chunk length is a division by
    // it.
    return kernel != Kernel::Baseline && kernelRunsHere(kernel) && imageBytes > 0 &&
           imageBytes <= kMaxPacked;
#else
    (void)kernel;
    (void)imageBytes;
    return false;
#endif
}

// Interleaves the candidates so that one load brings the same group of every image in a panel.
// With 8 lanes, groups of 4 and images of 6 bytes, a panel is 64 bytes; image 10 is lane 2 of
// panel 1, its groups at bytes 72 and 104.
void packCandidates(const CandidateBlock& block, Kernel kernel, PackedCandidates& packed) {
    const Layout layout = layoutOf(kernel);
    const std::uint32_t lanes = layout.lanes, width = layout.groupBytes;
    packed.kernel = kernel;
    packed.lanes = lanes;
    packed.groupBytes = width;
    packed.groups = (block.imageBytes + width - 1) / width;
    // Rounded up to an even number, as the kernels take panels in pairs: 20 candidates in 8 lanes
    // get 4 panels, the last 12 lanes empty.
    packed.panels = (block.count + 2 * lanes - 1) / (2 * lanes) * 2;
    const std::size_t stride = std::size_t{lanes} * width;  // a group of a whole panel
    const std::size_t panelBytes = packed.groups * stride;
    const std::uint32_t whole = block.imageBytes / width;  // whole groups, then the rest
    // Every byte is written below, so the memory of the last block serves as it is.
    packed.bytes.resize(packed.panels * panelBytes);
    // Lanes past the block's end keep this value, one above the highest threshold, so the row test
    // never takes them.
    packed.offsets.assign(std::size_t{packed.panels} * lanes, INT32_MAX);
    for (std::uint32_t j = 0; j < packed.panels * lanes; ++j) {
        std::uint8_t* lane = packed.bytes.data() + (j / lanes) * panelBytes + (j % lanes) * width;
        if (j >= block.count) {  // a lane past the block's end: never taken
            // The zeros matter: bytes left from an earlier block would give a dot product that
            // pulls the lane's INT32_MAX down among real distances.
            for (std::uint32_t g = 0; g < packed.groups; ++g)
                std::memset(lane + g * stride, 0, width);
            continue;
        }
        const std::uint8_t* image = block.image(j).data();
        for (std::uint32_t g = 0; g < whole; ++g)
            std::memcpy(lane + g * stride, image + g * width, width);
        // The last bytes of an image that does not fill its groups are copied by way of a zeroed
        // buffer, so that nothing past the image is read and the padding adds nothing.
        if (whole < packed.groups) {
            std::uint8_t rest[4] = {};
            std::memcpy(rest, image + whole * width, block.imageBytes - whole * width);
            std::memcpy(lane + whole * stride, rest, width);
        }
        // The part of the distance that depends on the candidate alone: |b|^2 - 2 x 128 sum(b). A
        // byte gives between -16384 (at 128) and 0, so for 16384 bytes it is no lower than
        // -268,435,456 and fits.
        packed.offsets[j] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(block.squares[j]) -
                                      256 * static_cast<std::int64_t>(block.sums[j]));
    }
}

// Every tile of the stripe meets one chunk of candidates before the next chunk is begun, so the
// chunk is read from cache after the first tile. The block must have been packed for the kernel
// that packed.kernel names.
void searchStripePacked(const StripeWork& work, const CandidateBlock& block,
                        const PackedCandidates& packed, NeighbourTable& table) {
#if TESSELO_PACKED_KERNEL
    const std::uint32_t pairs = packed.panels / 2;
    const std::size_t pairBytes = std::size_t{packed.groups} * packed.groupBytes * packed.lanes * 2;
    // At least one pair, however large: images of 3072 bytes in 16 lanes make pairs of 98,304
    // bytes, five to a chunk.
    const auto perChunk =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / pairBytes));
    const auto measure = packed.kernel == Kernel::Avx512Vnni ? measureTile512
                         : packed.kernel == Kernel::AvxVnni  ? measureTileAvxVnni
                                                             : measureTileAvx2;
    const std::uint32_t tall = layoutOf(packed.kernel).tileRows;
    Tile tile;
    for (std::uint32_t chunk = 0; chunk < pairs; chunk += perChunk)
        for (std::uint32_t first = work.from; first < work.to; first += tall) {
            // Filled again for each chunk, which costs a copy but brings in the thresholds lowered
            // since.
            fillTile(work, first, packed, table, tile);
            measure(work, block, packed, chunk, std::min(pairs, chunk + perChunk), tile, table);
        }
#else
    searchStripePlain(work, block, distanceFunction(packed.kernel), table);
#endif
}

// Measures the pairs one by one from the unpacked bytes, for any image size. It writes only the
// stripe's own rows and the column side, as the packed search does.
void searchStripePlain(const StripeWork& work, const CandidateBlock& block,
                       DistanceFunction distance, NeighbourTable& table) {
    const std::uint32_t n = work.images->imageBytes;
    ColumnSide* columns = work.columns;
    for (std::uint32_t i = work.from; i < work.to; ++i) {
        const std::uint8_t* a = work.images->image(i).data();
        for (std::uint32_t j = 0; j < block.count; ++j) {
            const std::uint32_t index = block.first + j;
            if (columns && index <= i) continue;
            const std::uint64_t rowLimit = table.worst(i).squares;
            // Zero without a column side, so that the larger of the two limits is the row's.
            const std::uint64_t columnLimit = columns ? columns->rows.worst(j).squares : 0;
            // Given up only past the larger limit, when neither side can take the pair. With
            // limits of 400 and 900, a distance of 700 is measured in full, passed over by the row
            // and offered to the candidate.
            const std::uint64_t s =
                distance(a, block.image(j).data(), n, std::max(rowLimit, columnLimit));
            if (s <= rowLimit) table.offer(i, {s, index});
            if (columns && s <= columnLimit) columns->rows.offer(j, {s, i});
        }
    }
}

// Copies the rows of the candidates [first, first + count), so that a stripe can add to them
// without touching rows of the table outside its own. Starting from what those rows already hold
// makes the limits low from the first tile on.
ColumnSide columnSide(const NeighbourTable& table, std::uint32_t first, std::uint32_t count) {
    ColumnSide side{.rows = NeighbourTable(count, table.k()),
                    .limit = std::vector<std::int32_t>(std::size_t{count} + kLanePadding, kNoLane)};
    for (std::uint32_t j = 0; j < count; ++j) {
        for (const Neighbour& n : table.of(first + j)) side.rows.offer(j, n);
        side.limit[j] = limitOf(side.rows.worst(j));
    }
    return side;
}

// Offers what a column side gathered to the table's rows, skipping places not filled. The
// neighbours copied in by columnSide come back as well, so a row may be offered one it already
// holds. It writes rows that other stripes may own, so it must not run while they are searched.
void mergeColumns(const ColumnSide& columns, std::uint32_t first, NeighbourTable& table) {
    for (std::uint32_t j = 0; j < columns.rows.count(); ++j)
        for (const Neighbour& n : columns.rows.of(j))
            if (n.found()) table.offer(first + j, n);
}

}  // namespace tesselo
