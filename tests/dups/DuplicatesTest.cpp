// The pair search: planted copies are found exactly (identical, just inside and just
// outside the radius, equal norms that differ), the pruned search agrees with measuring
// every pair on random sets whatever its blocks and threads, what is made of the pairs
// (counts, closest pairs, CSV rows across blocks, the side file) agrees too, and a
// worker's exception reaches the caller.
#include "dups/PairSearch.h"

#include "basics/Text.h"
#include "dups/PairCsv.h"
#include "dups/PairReports.h"
#include "dups/PairsInOrder.h"
#include "files/Outputs.h"
#include "sidefiles/Info.h"
#include "sidefiles/SideFile.h"
#include "support/Fixtures.h"
#include "support/MadeSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>

using namespace tesselo;

namespace {

// `count` images of 4 x 4 bytes from a seeded generator.
HeldImages randomSet(std::uint32_t count, std::uint32_t seed, int spread = 256) {
    std::mt19937 random(seed);
    HeldImages set;
    set.count = count;
    set.imageBytes = 16;
    set.shape = {4, 4, 1};
    set.bytes.resize(std::size_t{count} * 16);
    for (std::uint8_t& byte : set.bytes) byte = static_cast<std::uint8_t>(random() % spread);
    return set;
}

std::span<std::uint8_t> image(HeldImages& set, std::uint32_t i) {
    return std::span(set.bytes).subspan(std::size_t{i} * set.imageBytes, set.imageBytes);
}

void copyImage(HeldImages& to, std::uint32_t i, const HeldImages& from, std::uint32_t j) {
    const auto source = from.image(j);
    std::copy(source.begin(), source.end(), image(to, i).begin());
}

using Pairs = std::vector<ImagePair>;

bool byAThenB(const ImagePair& x, const ImagePair& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

// Takes every pair, checking the order the search promises: block by block, each image's
// pairs together and sorted by b, images in ascending order, b inside the block. Given the
// first set, it checks when each block ends that the block's images are in their places:
// each pair's squares measured again between the images the sink sees.
class Collected final : public PairSink {
  public:
    explicit Collected(const HeldImages* first = nullptr) : first_(first) {}
    void blockBegins(const PairBlock& block) override {
        block_ = block;
        lastA_ = -1;
        ++blocks;
    }
    void take(std::span<const ImagePair> pairs) override {
        EXPECT_FALSE(pairs.empty());
        EXPECT_LT(lastA_, std::int64_t{pairs.front().a});
        lastA_ = pairs.front().a;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            EXPECT_EQ(pairs[k].a, pairs.front().a);
            if (k > 0) {
                EXPECT_LT(pairs[k - 1].b, pairs[k].b);
            }
            EXPECT_GE(pairs[k].b, block_.first);
            EXPECT_LT(pairs[k].b, block_.first + block_.images.count);
        }
        all.insert(all.end(), pairs.begin(), pairs.end());
    }
    void blockEnds() override {
        if (!first_) return;
        for (std::size_t k = inBlock_; k < all.size(); ++k) {
            const ImagePair& p = all[k];
            EXPECT_EQ(
                squaredDistance(first_->image(p.a).data(),
                                block_.images.image(p.b - block_.first).data(), first_->imageBytes),
                p.squares);
        }
        inBlock_ = all.size();
    }
    Pairs sorted() const {
        Pairs pairs = all;
        std::sort(pairs.begin(), pairs.end(), byAThenB);
        return pairs;
    }

    Pairs all;
    int blocks = 0;

  private:
    const HeldImages* first_;
    PairBlock block_;
    std::int64_t lastA_ = -1;
    std::size_t inBlock_ = 0;
};

// The set as an IDX file, opened as a stream from its first image: its blocks are the
// reader's own, which the search moves about and puts back.
std::unique_ptr<ImageStream> streamOf(const HeldImages& set) {
    const std::string path = fixtures::writeFile(
        fixtures::freshDir("duplicates_stream") / "second.idx",
        fixtures::idxBytes(0x803, {set.count, set.shape.SizeY, set.shape.SizeX}, set.bytes));
    Result<std::unique_ptr<ImageStream>> stream = ImageStream::open(path);
    EXPECT_TRUE(stream.ok());
    return stream.ok() ? std::move(*stream) : nullptr;
}

// The pairs of a search within `first` (no `second`) or between the two, sorted by a then b;
// between them, the second set is searched both held and read from its file, with one answer.
Pairs findPairs(const HeldImages& first, const HeldImages* second, double radius,
                unsigned threads = 2, std::uint64_t blockBytes = kSearchBlockBytes) {
    Collected sink(&first);
    const PairSearch search{.radius = radius, .threads = threads, .blockBytes = blockBytes};
    if (second) {
        EXPECT_TRUE(tesselo::findPairs(first, blocksOf(*second), second->count, search, sink).ok());
        Collected streamed(&first);
        const std::unique_ptr<ImageStream> stream = streamOf(*second);
        EXPECT_TRUE(
            tesselo::findPairs(first, blocksOf(*stream), second->count, search, streamed).ok());
        EXPECT_EQ(streamed.sorted(), sink.sorted()) << "read from its file";
    } else {
        tesselo::findPairs(first, search, sink);
    }
    return sink.sorted();
}

}  // namespace

TEST(Duplicates, PlantedCopiesAreFoundExactly) {
    // Radius 1 over 16 bytes: a pair is near when its squared differences sum to 16 or less.
    HeldImages first = randomSet(12, 1), second = randomSet(15, 2);
    copyImage(first, 7, first, 2);   // identical within the first set
    copyImage(second, 9, first, 4);  // identical between the sets
    copyImage(second, 3, first, 5);
    image(second, 3)[0] ^= 4;  // 16: just inside
    copyImage(second, 11, first, 6);
    image(second, 11)[0] ^= 4;  // 16 + 1: just outside
    image(second, 11)[1] ^= 1;
    // Equal norms and equal block sums, yet different: two pixels of one block swapped.
    copyImage(first, 10, first, 0);
    std::swap(image(first, 10)[0], image(first, 10)[1]);
    image(first, 0)[0] = 0, image(first, 0)[1] = 200;
    image(first, 10)[0] = 200, image(first, 10)[1] = 0;

    const auto squares = [](const HeldImages& x, std::uint32_t i, const HeldImages& y,
                            std::uint32_t j) {
        std::uint64_t s = 0;
        for (std::uint32_t k = 0; k < 16; ++k) {
            const int d = x.image(i)[k] - y.image(j)[k];
            s += static_cast<std::uint64_t>(d * d);
        }
        return s;
    };
    ASSERT_EQ(squares(second, 3, first, 5), 16u);
    ASSERT_EQ(squares(second, 11, first, 6), 17u);
    ASSERT_GT(squares(first, 0, first, 10), 16u);

    EXPECT_EQ(findPairs(first, nullptr, 0), (Pairs{{2, 7, 0}}));
    EXPECT_EQ(findPairs(second, &first, 0), (Pairs{{9, 4, 0}}));
    EXPECT_EQ(findPairs(second, &first, 1), (Pairs{{3, 5, 16}, {9, 4, 0}}));
    EXPECT_EQ(findPairs(first, nullptr, 1), findPairsByMeasuringAll(first, nullptr, 1));
    for (const ImagePair& p : findPairs(first, nullptr, 1)) EXPECT_NE(p.a, 0u);
    EXPECT_DOUBLE_EQ((ImagePair{3, 5, 16}).rms(16), 1.0);
}

TEST(Duplicates, PruningFindsWhatMeasuringEveryPairFindsWhateverTheBlocks) {
    for (const std::uint32_t seed : {11u, 12u, 13u}) {
        // Few grey levels, so that near and identical pairs are common.
        const HeldImages first = randomSet(300, seed, 4), second = randomSet(200, seed + 100, 4);
        for (const double radius : {0.0, 0.5, 1.0, 1.5}) {
            const Pairs within = findPairsByMeasuringAll(first, nullptr, radius);
            const Pairs between = findPairsByMeasuringAll(first, &second, radius);
            // One block; blocks of a few images (and of one: the setting is below an image).
            for (const std::uint64_t blockBytes :
                 {kSearchBlockBytes, std::uint64_t{500}, std::uint64_t{1}}) {
                SCOPED_TRACE(std::to_string(seed) + " at " + std::to_string(radius) + " in " +
                             std::to_string(blockBytes));
                Collected sink;
                tesselo::findPairs(
                    first, {.radius = radius, .threads = 3, .blockBytes = blockBytes}, sink);
                EXPECT_EQ(sink.sorted(), within);
                EXPECT_EQ(sink.blocks > 1, blockBytes < kSearchBlockBytes) << sink.blocks;
                EXPECT_EQ(findPairs(first, &second, radius, 2, blockBytes), between);
            }
            if (radius == 1.5) {
                EXPECT_GT(between.size(), 10u);  // the search had work to do
            }
        }
    }
}

TEST(Duplicates, TheCsvKeepsItsOrderAcrossBlocks) {
    const auto dir = fixtures::freshDir("duplicates_csv");
    const HeldImages first = randomSet(120, 5, 3), second = randomSet(90, 6, 3);
    const std::vector<std::uint8_t> labels(120, 4), otherLabels(90, 7);
    for (const HeldImages* other : {&second, static_cast<const HeldImages*>(nullptr)}) {
        const Pairs expected = findPairsByMeasuringAll(first, other, 1.0);
        ASSERT_GT(expected.size(), 50u);
        std::string rows = "a,b,rms,label_a,label_b\n";
        for (const ImagePair& p : expected) {
            char rms[32];
            std::snprintf(rms, sizeof rms, "%.3f", p.rms(16));
            rows += std::to_string(p.a) + "," + std::to_string(p.b) + "," + rms + ",4," +
                    (other ? "7" : "4") + "\n";
        }
        for (const std::uint64_t blockBytes : {kSearchBlockBytes, std::uint64_t{300}}) {
            const std::string target = (dir / "pairs.csv").string();
            OutputFile out(target, true);
            PairCsv csv([&out](std::string_view text) { out.write(text); }, target, 16, &labels,
                        other ? &otherLabels : &labels);
            const PairSearch search{.radius = 1.0, .threads = 2, .blockBytes = blockBytes};
            if (other)
                ASSERT_TRUE(findPairs(first, blocksOf(*other), other->count, search, csv).ok());
            else
                findPairs(first, search, csv);
            ASSERT_TRUE(csv.finish().ok());
            ASSERT_TRUE(out.commit().ok());
            const fixtures::Bytes written = fixtures::readFile(target);
            EXPECT_EQ(std::string(written.begin(), written.end()), rows) << blockBytes;
        }
    }
    // Only the CSV is left: the scratch file of the runs goes with the search.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(Duplicates, CountsAndClosestPairsAgreeWithEveryPairAcrossBlocks) {
    const HeldImages first = randomSet(150, 21, 3), second = randomSet(110, 22, 3);
    std::vector<std::uint8_t> labels(150), otherLabels(110);
    for (std::size_t k = 0; k < labels.size(); ++k) labels[k] = static_cast<std::uint8_t>(k % 3);
    for (std::size_t k = 0; k < otherLabels.size(); ++k)
        otherLabels[k] = static_cast<std::uint8_t>(k % 2);
    const Pairs every = findPairsByMeasuringAll(first, &second, 1.2);
    std::set<std::uint32_t> firstInvolved, secondInvolved;
    std::uint64_t disagree = 0;
    for (const ImagePair& p : every) {
        firstInvolved.insert(p.a);
        secondInvolved.insert(p.b);
        disagree += labels[p.a] != otherLabels[p.b];
    }
    Pairs closestFirst = every;
    std::sort(closestFirst.begin(), closestFirst.end(), [](const ImagePair& x, const ImagePair& y) {
        return x.squares != y.squares ? x.squares < y.squares : byAThenB(x, y);
    });
    closestFirst.resize(std::min<std::size_t>(closestFirst.size(), 25));
    ASSERT_EQ(closestFirst.size(), 25u);
    for (const std::uint64_t blockBytes : {kSearchBlockBytes, std::uint64_t{200}}) {
        SCOPED_TRACE(blockBytes);
        PairCounts counts(150, false, &labels, &otherLabels);
        ClosestPairs closest(25);
        PairFanOut both({&counts, &closest});
        ASSERT_TRUE(findPairs(first, blocksOf(second), 110,
                              {.radius = 1.2, .threads = 2, .blockBytes = blockBytes}, both)
                        .ok());
        EXPECT_EQ(counts.pairs(), every.size());
        EXPECT_EQ(counts.involved(), firstInvolved.size() + secondInvolved.size());
        EXPECT_EQ(counts.disagree(), disagree);
        Pairs drawn;
        HeldImages partners;
        closest.result(drawn, partners);
        EXPECT_EQ(drawn, closestFirst);
        ASSERT_EQ(partners.count, drawn.size());
        for (std::uint32_t r = 0; r < drawn.size(); ++r)
            EXPECT_TRUE(std::ranges::equal(partners.image(r), second.image(drawn[r].b))) << r;
    }
    // Within one set, an image counts once whichever side of its pairs it is on.
    PairCounts within(150, true, &labels, &labels);
    findPairs(first, {.radius = 1.2, .threads = 2, .blockBytes = 200}, within);
    std::set<std::uint32_t> involved;
    for (const ImagePair& p : findPairsByMeasuringAll(first, nullptr, 1.2))
        involved.insert({p.a, p.b});
    EXPECT_EQ(within.involved(), involved.size());
}

TEST(Duplicates, AWorkersExceptionReachesTheCaller) {
    // Memory running out in a worker: thrown where the search was called, not a terminate.
    const auto search = [](std::uint32_t a, Pairs& out) {
        if (a == 700) throw std::bad_alloc();
        out.push_back({a, a + 1, 0});
    };
    std::uint32_t taken = 0;
    const auto take = [&](std::span<const ImagePair> pairs) {
        taken += static_cast<std::uint32_t>(pairs.size());
    };
    EXPECT_THROW(searchInOrder(2000, 2, search, take), std::bad_alloc);
    EXPECT_LE(taken, 700u);
    // And one of the taker stops the workers, which would otherwise wait on it for good.
    std::atomic<std::uint32_t> searched{0};
    const auto many = [&](std::uint32_t a, Pairs& out) {
        ++searched;
        out.resize(out.size() + 5000, ImagePair{a, 0, 0});
    };
    const auto refuse = [](std::span<const ImagePair> pairs) {
        if (pairs.front().a == 10) throw std::runtime_error("the output is full");
    };
    EXPECT_THROW(searchInOrder(100000, 2, many, refuse), std::runtime_error);
    EXPECT_LT(searched.load(), 100000u);
    // Every image's pairs in order, whatever the threads.
    for (const unsigned threads : {1u, 2u, 5u}) {
        std::vector<std::uint32_t> order;
        searchInOrder(
            1000, threads,
            [](std::uint32_t a, Pairs& out) {
                if (a % 3 != 0) out.push_back({a, a, 0});
            },
            [&](std::span<const ImagePair> pairs) { order.push_back(pairs.front().a); });
        ASSERT_EQ(order.size(), 666u);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

TEST(Duplicates, TheSideFileMarksEachImageWithItsClosestPartner) {
    const Pairs pairs{{0, 3, 40}, {0, 5, 0}, {1, 3, 40}, {3, 4, 9}};
    const auto infoFile = [&](bool oneSet) {
        ClosestPartners partners(6, oneSet);
        for (const ImagePair& p : pairs) partners.take(std::span(&p, 1));
        return partners.infoFile();
    };
    const std::string text = infoFile(true);
    const std::vector<std::string> lines = splitTextLines(text);
    const std::vector<std::string> expected{"=5", "~3", "", "~4", "~3", "=0"};
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        const InfoLookup info = ReadInfoRecord(lines, i);
        ASSERT_TRUE(info.result.ok()) << info.result.message;
        ASSERT_TRUE(info.record) << i;
        if (expected[i].empty()) {
            EXPECT_TRUE(info.record->texts.empty()) << i;
            continue;
        }
        ASSERT_EQ(info.record->texts.size(), 1u) << i;
        EXPECT_EQ(info.record->texts[0].word, expected[i]);
        EXPECT_EQ(info.record->texts[0].x, 0);
        EXPECT_EQ(info.record->texts[0].y, 0);
    }
    // Between two sets, only the first set's images are marked, with numbers of the second.
    const std::vector<std::string> between = splitTextLines(infoFile(false));
    EXPECT_EQ(ReadInfoRecord(between, 3).record->texts[0].word, "~4");
    EXPECT_TRUE(ReadInfoRecord(between, 5).record->texts.empty());
}

TEST(Duplicates, EveryKernelFindsWhatMeasuringEveryPairFinds) {
    // Images wide enough for every kernel's vectors and parts (784 bytes; 243 leaves a
    // partial vector; past 16,384 bytes the search bounds by block sums instead of
    // projections), of four grey levels, at radii about their typical distance.
    for (const ImageShape shape :
         {ImageShape{28, 28, 1}, ImageShape{9, 9, 3}, ImageShape{130, 130, 1}}) {
        const auto set = [&](std::uint32_t count, std::uint32_t seed) {
            std::mt19937 random(seed);
            HeldImages s;
            s.count = count;
            s.shape = shape;
            s.imageBytes = static_cast<std::uint32_t>(shape.imageBytes());
            s.bytes.resize(std::size_t{count} * s.imageBytes);
            for (std::uint8_t& byte : s.bytes) byte = static_cast<std::uint8_t>(random() % 4);
            return s;
        };
        const HeldImages first = set(120, 31), second = set(90, 32);
        for (const double radius : {1.5, 1.58, 1.65}) {
            const Pairs within = findPairsByMeasuringAll(first, nullptr, radius);
            const Pairs between = findPairsByMeasuringAll(first, &second, radius);
            for (const Kernel kernel : kernelsHere()) {
                SCOPED_TRACE(std::string(kernelName(kernel)) + " at " + std::to_string(radius) +
                             ", " + std::to_string(shape.imageBytes()) + " bytes");
                const PairSearch search{
                    .radius = radius, .threads = 2, .blockBytes = 40000, .kernel = kernel};
                Collected inOne, inTwo;
                tesselo::findPairs(first, search, inOne);
                EXPECT_TRUE(
                    tesselo::findPairs(first, blocksOf(second), second.count, search, inTwo).ok());
                EXPECT_EQ(inOne.sorted(), within);
                EXPECT_EQ(inTwo.sorted(), between);
            }
            if (radius == 1.58) {
                EXPECT_GT(within.size(), 20u);  // the search had pairs to find and to miss
                EXPECT_LT(within.size(), 120u * 119 / 2);
            }
        }
    }
}

TEST(Duplicates, BoundsInWholeStepsFindWhatMeasuringEveryPairFinds) {
    // Projected coordinates are whole steps of the sample's largest spread, kept within a
    // range: sets whose pairs are far nearer than a step, whose images lie past the sample
    // (clamped), all at the mean (the step at its floor), of 0 and 255 only, a second set
    // far off, and images of fewer bytes than directions.
    const auto made = [](std::uint32_t count, std::uint32_t bytes, std::uint32_t seed,
                         auto&& byte) {
        std::mt19937 random(seed);
        return madeSet(count, bytes,
                       [&](std::uint32_t i, std::uint32_t t) { return byte(i, t, random); });
    };
    // Groups of four about a far corner of the byte space, a byte or two apart.
    const auto nearCopies = [&](std::uint32_t count, std::uint32_t bytes, std::uint32_t seed) {
        std::mt19937 corners(seed);
        std::vector<int> corner(std::size_t{count / 4 + 1} * bytes);
        for (int& v : corner) v = corners() % 2 ? 250 : 5;
        return made(count, bytes, seed, [&](std::uint32_t i, std::uint32_t t, std::mt19937& r) {
            return corner[std::size_t{i / 4} * bytes + t] +
                   (r() % 7 == 0 ? static_cast<int>(r() % 5) - 2 : 0);
        });
    };
    const auto uniform = [&](std::uint32_t count, std::uint32_t bytes, std::uint32_t seed, int low,
                             int spread) {
        return made(count, bytes, seed, [=](std::uint32_t, std::uint32_t, std::mt19937& r) {
            return low + static_cast<int>(r() % static_cast<unsigned>(spread));
        });
    };
    // Every third image (none of them in the sample of 1,000 of 1,500) far off in a corner.
    const auto outliers = [&](std::uint32_t count, std::uint32_t bytes, std::uint32_t seed) {
        return made(count, bytes, seed, [](std::uint32_t i, std::uint32_t t, std::mt19937& r) {
            if (i % 3 == 2) return t % 2 ? 255 - static_cast<int>(i % 2) : static_cast<int>(i % 2);
            return 127 + static_cast<int>(r() % 3) - 1;
        });
    };
    struct Case {
        const char* name;
        HeldImages first, second;
        double radius;
    };
    HeldImages black = uniform(200, 17, 9, 0, 2), white = uniform(150, 17, 10, 0, 2);
    for (HeldImages* s : {&black, &white})
        for (std::uint8_t& b : s->bytes) b = b ? 255 : 0;
    const Case cases[] = {
        {"784 bytes, near copies", nearCopies(240, 784, 1), nearCopies(200, 784, 2), 0.9},
        {"17 bytes, near copies", nearCopies(400, 17, 3), nearCopies(200, 17, 4), 0.8},
        {"1 byte", uniform(200, 1, 5, 0, 256), uniform(150, 1, 6, 0, 256), 0.5},
        {"2 bytes", uniform(200, 2, 5, 0, 256), uniform(150, 2, 6, 0, 256), 4},
        {"3 bytes", uniform(200, 3, 5, 0, 256), uniform(150, 3, 6, 0, 256), 9},
        {"7 bytes", uniform(200, 7, 5, 0, 256), uniform(150, 7, 6, 0, 256), 30},
        {"9 bytes, ties", uniform(200, 9, 5, 100, 3), uniform(150, 9, 6, 100, 3), 0.75},
        {"33 bytes, outliers past the sample", outliers(1500, 33, 7), outliers(300, 33, 8), 1},
        {"a second set far off", uniform(200, 9, 5, 0, 4), uniform(150, 9, 6, 250, 6), 1},
        {"every image the mean", uniform(200, 7, 5, 90, 1), uniform(150, 7, 6, 89, 3), 1},
        {"every byte 0 or 255", black, white, 180},
    };
    for (const Case& c : cases) {
        const Pairs within = findPairsByMeasuringAll(c.first, nullptr, c.radius);
        const Pairs between = findPairsByMeasuringAll(c.first, &c.second, c.radius);
        EXPECT_FALSE(within.empty()) << c.name;  // the search had pairs to find
        for (const Kernel kernel : kernelsHere())
            for (const unsigned threads : {1u, 3u})
                for (const std::uint64_t images : {1u, 61u}) {
                    if (images == 1 && c.first.count > 1000) continue;  // too slow to walk
                    SCOPED_TRACE(std::string(c.name) + ", " + std::string(kernelName(kernel)) +
                                 ", threads " + std::to_string(threads) + ", blocks of " +
                                 std::to_string(images));
                    const PairSearch search{.radius = c.radius,
                                            .threads = threads,
                                            .blockBytes = images * c.first.imageBytes,
                                            .kernel = kernel};
                    Collected inOne(&c.first), inTwo(&c.first);
                    tesselo::findPairs(c.first, search, inOne);
                    EXPECT_TRUE(tesselo::findPairs(c.first, blocksOf(c.second), c.second.count,
                                                   search, inTwo)
                                    .ok());
                    EXPECT_EQ(inOne.sorted(), within);
                    EXPECT_EQ(inTwo.sorted(), between);
                }
    }
}

// A radius typed as an exact decimal finds the pairs exactly at it, whatever r^2 n comes to in
// floating point; the decimal just below it does not. The second image of each pair differs
// from a blank first in as few bytes as make its squared differences sum to `sum`.
TEST(Duplicates, ARadiusFindsThePairsExactlyAtIt) {
    const struct {
        std::uint32_t bytes;
        std::uint64_t sum;
        const char* at;
        const char* below;
    } cases[] = {
        {2500, 12996025, "72.1", "72.09"},  // r^2 n in floating point falls just short of it
        {100, 5041, "7.1", "7.09"},
        {2500, 63001, "5.02", "5.019"},
        {4, 1, "0.5", "0.499"},                 // exact in binary too
        {1, 65025, "255", "254.999999999"},     // the largest radius, and 9 decimals below
        {10000, 650250000, "255", "254.9999"},  // every byte as far apart as can be
    };
    for (const auto& c : cases) {
        HeldImages set;
        set.count = 2;
        set.imageBytes = c.bytes;
        set.shape = {c.bytes, 1, 1};
        set.bytes.assign(2 * std::size_t{c.bytes}, 0);
        std::uint64_t left = c.sum;
        for (std::uint32_t k = c.bytes; left > 0; ++k) {
            ASSERT_LT(k, 2 * c.bytes) << c.at;
            std::uint64_t by = 255;
            while (by * by > left) --by;
            set.bytes[k] = static_cast<std::uint8_t>(by);
            left -= by * by;
        }
        for (const auto& [text, found] : {std::pair{c.at, true}, std::pair{c.below, false}}) {
            const double radius = *decimalNumber(text);
            const Pairs all = findPairsByMeasuringAll(set, nullptr, radius);
            EXPECT_EQ(all.size(), found ? 1u : 0u) << c.bytes << " bytes, radius " << text;
            PairCounts counts(2, true, nullptr, nullptr);
            findPairs(set, PairSearch{.radius = radius, .threads = 1}, counts);
            EXPECT_EQ(counts.pairs(), found ? 1u : 0u) << c.bytes << " bytes, radius " << text;
        }
    }
}
