// The neighbour search: every kernel this processor runs, with and without the lower bounds,
// agrees with measuring every pair on random sets with many ties, across many blocks and tiles and
// at the edges of the packed kernels' image size; a held image is never its own neighbour, and its
// copy is a neighbour at distance 0.
#include "neighbours/NeighbourKernel.h"
#include "neighbours/Neighbours.h"
#include "support/Fixtures.h"
#include "support/MadeSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

HeldImages randomSet(std::uint32_t count, ImageShape shape, std::uint32_t seed, int spread) {
    std::mt19937 random(seed);
    HeldImages set;
    set.count = count;
    set.shape = shape;
    set.imageBytes = static_cast<std::uint32_t>(shape.imageBytes());
    set.bytes.resize(std::size_t{count} * set.imageBytes);
    // Bytes of a narrow spread about a random level, so that distances tie often.
    const int level = static_cast<int>(random() % (256 - spread + 1));
    for (std::uint8_t& byte : set.bytes)
        byte = static_cast<std::uint8_t>(level + static_cast<int>(random() % spread));
    return set;
}

// The set as an IDX file, opened as a stream from its first image.
std::unique_ptr<ImageStream> streamOf(const HeldImages& set, const std::string& name) {
    const std::string path =
        writeFile(freshDir("neighbours") / name,
                  idxBytes(0x804, {set.count, set.shape.Channels, set.shape.SizeY, set.shape.SizeX},
                           set.bytes));
    Result<std::unique_ptr<ImageStream>> stream = ImageStream::open(path);
    EXPECT_TRUE(stream.ok());
    return stream.ok() ? std::move(*stream) : nullptr;
}

void expectSameRows(const NeighbourTable& found, const NeighbourTable& measured,
                    const std::string& what) {
    ASSERT_EQ(found.count(), measured.count()) << what;
    for (std::uint32_t i = 0; i < found.count(); ++i) {
        const auto a = found.of(i), b = measured.of(i);
        ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()))
            << what << ", image " << i << ": nearest " << a[0].index << " at " << a[0].squares
            << ", measured " << b[0].index << " at " << b[0].squares;
    }
}

std::string nameOf(Kernel kernel) {
    return std::string(kernelName(kernel)) + " kernel";
}

}  // namespace

TEST(Neighbours, EveryKernelAgreesWithMeasuringEveryPair) {
    struct Case {
        const char* name;
        ImageShape shape;
        std::uint32_t held, other, k;
        int spread;
        std::uint64_t blockBytes;
    };
    // Odd sizes leave a partial group of 4 bytes; counts not a multiple of the tile or the
    // panel leave partial ones; a block of a few images makes many blocks.
    const Case cases[] = {
        {"28 x 28 one block", {28, 28, 1}, 40, 70, 5, 256, 1 << 20},
        {"5 x 3, ties, many blocks", {5, 3, 1}, 37, 101, 10, 3, 15 * 7},
        {"3 planes of 2 x 3, ties", {2, 3, 3}, 25, 61, 100, 2, 18 * 9},
        {"one byte, k past the ties", {1, 1, 1}, 30, 50, 7, 4, 1},
        {"extremes 0 and 255", {16, 16, 1}, 13, 45, 3, 256, 256 * 5},
        {"28 x 28, k 100, ties", {28, 28, 1}, 29, 130, 100, 2, 784 * 40},
        {"tiles and panels of every kernel cut", {7, 11, 1}, 25, 49, 10, 6, 77 * 17},
        {"all alike: every distance ties", {6, 6, 1}, 19, 40, 12, 1, 36 * 9},
        {"fewer held images than directions", {40, 40, 1}, 3, 200, 9, 256, 1600 * 33},
    };
    for (const Case& c : cases)
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
            const HeldImages original = randomSet(c.held, c.shape, seed, c.spread);
            HeldImages held = original;
            const HeldImages other = randomSet(c.other, c.shape, seed + 50, c.spread);
            for (const Kernel kernel : kernelsHere()) {
                NeighbourSearch search{
                    .k = c.k, .threads = 2, .blockBytes = c.blockBytes, .kernel = kernel};
                const std::string what =
                    std::string(c.name) + ", seed " + std::to_string(seed) + ", " + nameOf(kernel);
                for (const bool bounds : {true, false}) {
                    search.bounds = bounds;
                    auto stream = streamOf(other, "other.idx");
                    const Result<NeighbourTable> between = nearestIn(held, *stream, search);
                    ASSERT_TRUE(between.ok());
                    expectSameRows(*between, nearestByMeasuringAll(held, &other, c.k),
                                   what + (bounds ? ", bounded" : ", every pair"));
                }
                for (const bool bounds : {true, false}) {
                    search.bounds = bounds;
                    expectSameRows(nearestWithin(held, search),
                                   nearestByMeasuringAll(original, nullptr, c.k),
                                   what + (bounds ? ", within, bounded" : ", within"));
                    EXPECT_TRUE(held.bytes == original.bytes) << what << ": images moved";
                }
            }
        }
}

// Images about a few random centres, a little apart: near neighbours share a centre, so the
// projections rule out most pairs and the walk stops early. Every fifth image is a copy of
// the one before, so that distances of 0 tie.
HeldImages clusteredSet(std::uint32_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    HeldImages set = randomSet(count, {28, 28, 1}, seed, 256);
    std::vector<std::vector<int>> centres(24, std::vector<int>(set.imageBytes));
    for (auto& centre : centres)
        for (int& v : centre) v = static_cast<int>(random() % 256);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto& centre = centres[random() % centres.size()];
        for (std::uint32_t b = 0; b < set.imageBytes; ++b)
            set.bytes[std::size_t{i} * set.imageBytes + b] = static_cast<std::uint8_t>(
                std::clamp(centre[b] + static_cast<int>(random() % 41) - 20, 0, 255));
        if (i % 5 == 4)
            std::copy_n(set.image(i - 1).begin(), set.imageBytes,
                        set.bytes.begin() + std::ptrdiff_t{i} * set.imageBytes);
    }
    return set;
}

// Images on a plane through the byte space: two fixed patterns in random whole amounts. The
// projections hold nearly all of every distance, so the bounds are tight: a walk that
// stopped short of its limit would miss neighbours. Whole amounts make many ties.
HeldImages planeSet(std::uint32_t count, std::uint32_t seed) {
    HeldImages set = randomSet(count, {28, 28, 1}, seed, 256);
    std::mt19937 patterns(99), random(seed);
    std::vector<int> a(set.imageBytes), b(set.imageBytes);
    for (std::uint32_t t = 0; t < set.imageBytes; ++t) {
        a[t] = patterns() % 2 ? 5 : -5;
        b[t] = patterns() % 2 ? 3 : -3;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const int u = static_cast<int>(random() % 21) - 10,
                  v = static_cast<int>(random() % 21) - 10;
        for (std::uint32_t t = 0; t < set.imageBytes; ++t)
            set.bytes[std::size_t{i} * set.imageBytes + t] =
                static_cast<std::uint8_t>(128 + u * a[t] + v * b[t]);
    }
    return set;
}

TEST(Neighbours, BoundsThatRuleMostPairsOutStayExact) {
    // Sets of several slabs, walked from every image, within one set (each pair measured by
    // one of its images and offered to both, whatever its first guess) and against a second
    // set in several blocks.
    struct Sets {
        const char* name;
        HeldImages held, other;
    };
    const Sets families[] = {{"clustered", clusteredSet(700, 7), clusteredSet(900, 8)},
                             {"on a plane", planeSet(700, 7), planeSet(900, 8)}};
    for (const auto& [family, held, other] : families)
        for (const std::uint32_t k : {1u, 4u, 25u})
            for (const Kernel kernel : kernelsHere())
                for (const std::uint32_t seedSlabs : {0u, 1u, 16u}) {
                    const std::string what = std::string(family) + ", k " + std::to_string(k) +
                                             ", " + nameOf(kernel) + ", first guess from " +
                                             std::to_string(seedSlabs) + " slabs";
                    const NeighbourSearch search{.k = k,
                                                 .threads = 2,
                                                 .blockBytes = 784 * 300,
                                                 .kernel = kernel,
                                                 .bounds = true,
                                                 .seedSlabs = seedSlabs};
                    auto stream = streamOf(other, "clustered.idx");
                    const Result<NeighbourTable> between = nearestIn(held, *stream, search);
                    ASSERT_TRUE(between.ok());
                    expectSameRows(*between, nearestByMeasuringAll(held, &other, k),
                                   what + ", between");
                    HeldImages walked = held;  // moved about during the search, and back
                    expectSameRows(nearestWithin(walked, search),
                                   nearestByMeasuringAll(held, nullptr, k), what + ", within");
                    EXPECT_TRUE(walked.bytes == held.bytes) << what << ": images moved";
                }
}

TEST(Neighbours, TheLargestImagesOfThePackedKernelsStayExact) {
    // At 16,384 bytes the packed sums come closest to 32 bits; one byte more goes to the
    // plain kernel. Images of only 0 and 255 make the largest sums.
    for (const std::uint32_t side : {128u, 129u}) {
        HeldImages set = randomSet(20, {side, 128, 1}, side, 256);
        for (std::size_t b = 0; b < set.bytes.size(); ++b)
            set.bytes[b] = set.bytes[b] < 128 ? 0 : 255;
        std::fill_n(set.bytes.begin(), set.imageBytes, 0);                     // image 0 all black
        std::fill_n(set.bytes.begin() + set.imageBytes, set.imageBytes, 255);  // image 1 all white
        const NeighbourTable measured = nearestByMeasuringAll(set, nullptr, 19);
        for (const Kernel kernel : kernelsHere()) {
            const NeighbourTable found = nearestWithin(set, {.k = 19, .kernel = kernel});
            expectSameRows(found, measured, "side " + std::to_string(side) + ", " + nameOf(kernel));
            EXPECT_EQ(found.of(0).back().squares,
                      std::uint64_t{255} * 255 * set.imageBytes);  // black's farthest is white
        }
    }
}

TEST(Neighbours, AnImageIsNeverItsOwnNeighbourButItsCopyIs) {
    HeldImages set = randomSet(50, {7, 7, 1}, 9, 256);
    std::copy_n(set.image(3).begin(), set.imageBytes, set.bytes.begin() + 40 * set.imageBytes);
    const NeighbourTable table = nearestWithin(set, {.k = 49, .blockBytes = 49 * 6});
    for (std::uint32_t i = 0; i < set.count; ++i)
        for (const Neighbour& n : table.of(i)) EXPECT_NE(n.index, i);
    EXPECT_EQ(table.of(3)[0], (Neighbour{0, 40}));
    EXPECT_EQ(table.of(40)[0], (Neighbour{0, 3}));
    // Every other image of the set is a neighbour when k is the count less one.
    EXPECT_TRUE(std::all_of(table.of(7).begin(), table.of(7).end(),
                            [](const Neighbour& n) { return n.found(); }));
}

TEST(Neighbours, TiesGoToTheSmallerImageNumber) {
    // Four candidates at one distance from the held image: the smaller numbers win, in
    // order, whatever block each is read in.
    HeldImages held = randomSet(1, {4, 1, 1}, 1, 1);
    std::fill(held.bytes.begin(), held.bytes.end(), 10);
    HeldImages other = randomSet(6, {4, 1, 1}, 1, 1);
    const std::uint8_t rows[6][4] = {{0, 0, 0, 0},     {12, 10, 10, 10}, {10, 8, 10, 10},
                                     {10, 10, 12, 10}, {9, 9, 9, 9},     {10, 10, 10, 8}};
    for (std::uint32_t j = 0; j < 6; ++j) std::copy_n(rows[j], 4, other.bytes.begin() + 4 * j);
    for (const std::uint64_t blockBytes : {4u, 8u, 24u})
        for (const Kernel kernel : kernelsHere())
            for (const bool bounds : {true, false}) {
                auto stream = streamOf(other, "ties.idx");
                const Result<NeighbourTable> found = nearestIn(
                    held, *stream,
                    {.k = 3, .blockBytes = blockBytes, .kernel = kernel, .bounds = bounds});
                ASSERT_TRUE(found.ok());
                const NeighbourTable& table = *found;
                const Neighbour want[] = {{4, 1}, {4, 2}, {4, 3}};
                EXPECT_TRUE(std::equal(table.of(0).begin(), table.of(0).end(), std::begin(want)))
                    << "blocks of " << blockBytes << " bytes, " << nameOf(kernel)
                    << (bounds ? ", bounded" : "");
            }
}

namespace {

// Images far apart, each with near copies a byte or two off: the nearest pairs are far
// nearer than one step of the coordinates.
HeldImages farApartWithNearCopies(std::uint32_t count, std::uint32_t bytes, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> centres(std::size_t{count / 4 + 1} * bytes);
    for (std::uint8_t& v : centres) v = random() % 2 ? 250 : 5;
    std::vector<int> nudge(std::size_t{count} * bytes);
    for (int& v : nudge) v = random() % 7 == 0 ? static_cast<int>(random() % 5) - 2 : 0;
    return madeSet(count, bytes, [&](std::uint32_t i, std::uint32_t t) {
        return centres[std::size_t{i / 4} * bytes + t] + nudge[std::size_t{i} * bytes + t];
    });
}

// Images within a byte of mid-grey, and every `outlierEvery`-th image far
// off in one corner of the byte space: past the sample's reach, its coordinates are kept
// at the last step.
HeldImages greyWithOutliers(std::uint32_t count, std::uint32_t bytes, std::uint32_t outlierEvery,
                            std::uint32_t seed) {
    std::mt19937 random(seed);
    return madeSet(count, bytes, [&](std::uint32_t i, std::uint32_t t) {
        if (i % outlierEvery == outlierEvery - 1) return t % 2 ? 255 - int(i % 3) : int(i % 3);
        return 127 + static_cast<int>(random() % 3) - 1;
    });
}

}  // namespace

TEST(Neighbours, BoundsInWholeStepsStayExactAtTheirEdges) {
    // Coordinates are whole steps of the sample's largest spread, kept within a range: the
    // bounds must hold where a step is far coarser than the nearest pairs, where coordinates
    // are clamped (outliers, a second set far off), where the step is at its floor (every
    // image the mean), at the extremes of the bytes, and for images of fewer bytes than
    // directions, odd or even.
    struct Case {
        const char* name;
        HeldImages held, other;
    };
    std::mt19937 random(5);
    const auto bytesOf = [&](std::uint32_t count, std::uint32_t bytes, int low, int spread) {
        return madeSet(count, bytes, [&, low, spread](std::uint32_t, std::uint32_t) {
            return low + static_cast<int>(random() % static_cast<unsigned>(spread));
        });
    };
    const auto same = [](std::uint32_t count, std::uint32_t bytes, int v) {
        return madeSet(count, bytes, [v](std::uint32_t, std::uint32_t) { return v; });
    };
    const auto zeroOr255 = [](std::uint32_t count, std::uint32_t seed) {
        std::mt19937 bits(seed);
        return madeSet(count, 17, [&](std::uint32_t, std::uint32_t) { return bits() % 2 * 255; });
    };
    const Case cases[] = {
        {"784 bytes, far apart with near copies", farApartWithNearCopies(300, 784, 1),
         farApartWithNearCopies(260, 784, 2)},
        {"17 bytes, far apart with near copies", farApartWithNearCopies(600, 17, 3),
         farApartWithNearCopies(300, 17, 4)},
        {"1 byte", bytesOf(300, 1, 0, 256), bytesOf(280, 1, 0, 256)},
        {"2 bytes", bytesOf(300, 2, 0, 256), bytesOf(280, 2, 0, 256)},
        {"3 bytes", bytesOf(300, 3, 0, 256), bytesOf(280, 3, 0, 256)},
        {"7 bytes", bytesOf(300, 7, 0, 256), bytesOf(280, 7, 0, 256)},
        {"9 bytes, ties", bytesOf(300, 9, 100, 3), bytesOf(280, 9, 100, 3)},
        {"33 bytes, outliers past the sample", greyWithOutliers(1500, 33, 3, 6),
         greyWithOutliers(300, 33, 7, 7)},
        {"a second set far off", bytesOf(300, 9, 0, 4), bytesOf(300, 9, 250, 6)},
        {"every image the mean", same(300, 7, 90), bytesOf(280, 7, 88, 5)},
        {"every byte 0 or 255", zeroOr255(300, 8), zeroOr255(280, 9)},
    };
    for (const Case& c : cases) {
        // k of the count less one only where a table of every pair stays small.
        for (const std::uint32_t k : {1u, 6u, std::min(c.held.count - 1, 299u)}) {
            const NeighbourTable between = nearestByMeasuringAll(c.held, &c.other, k);
            const NeighbourTable within = nearestByMeasuringAll(c.held, nullptr, k);
            for (const Kernel kernel : kernelsHere())
                for (const unsigned threads : {1u, 3u}) {
                    const std::string what = std::string(c.name) + ", k " + std::to_string(k) +
                                             ", " + nameOf(kernel) + ", threads " +
                                             std::to_string(threads);
                    // Blocks of one image, and of many.
                    for (const std::uint64_t images : {1u, 97u}) {
                        const NeighbourSearch search{.k = k,
                                                     .threads = threads,
                                                     .blockBytes = images * c.held.imageBytes,
                                                     .kernel = kernel};
                        if (images == 1 && (k != 1 || threads != 1)) continue;
                        auto stream = streamOf(c.other, "steps.idx");
                        const Result<NeighbourTable> found = nearestIn(c.held, *stream, search);
                        ASSERT_TRUE(found.ok());
                        expectSameRows(*found, between,
                                       what + ", between, blocks of " + std::to_string(images));
                    }
                    HeldImages walked = c.held;
                    expectSameRows(
                        nearestWithin(
                            walked, {.k = k, .threads = threads, .kernel = kernel, .seedSlabs = 1}),
                        within, what + ", within");
                    EXPECT_TRUE(walked.bytes == c.held.bytes) << what << ": images moved";
                }
        }
    }
}
