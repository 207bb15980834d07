// The pair search: planted copies are found exactly (identical, just inside and just
// outside the radius, equal norms that differ), the pruned search agrees with measuring
// every pair on random sets, and the side file reads back with the viewer's info reader.
#include "jobs/Duplicates.h"

#include "sidefiles/Info.h"
#include "sidefiles/SideFile.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(Duplicates, PruningFindsWhatMeasuringEveryPairFinds) {
    for (const std::uint32_t seed : {11u, 12u, 13u}) {
        // Few grey levels, so that near and identical pairs are common.
        const HeldImages first = randomSet(300, seed, 4), second = randomSet(200, seed + 100, 4);
        for (const double radius : {0.0, 0.5, 1.0, 1.5}) {
            SCOPED_TRACE(std::to_string(seed) + " at " + std::to_string(radius));
            const Pairs within = findPairs(first, nullptr, radius, 3);
            EXPECT_EQ(within, findPairsByMeasuringAll(first, nullptr, radius));
            const Pairs between = findPairs(first, &second, radius, 2);
            EXPECT_EQ(between, findPairsByMeasuringAll(first, &second, radius));
            if (radius == 1.5) {
                EXPECT_GT(between.size(), 10u);  // the search had work to do
            }
        }
    }
}

TEST(Duplicates, TheSideFileMarksEachImageWithItsClosestPartner) {
    const Pairs pairs{{0, 3, 40}, {0, 5, 0}, {1, 3, 40}, {3, 4, 9}};
    const std::string text = partnerInfoFile(pairs, 6, true);
    const std::vector<std::string> lines = splitTextLines(text);
    const std::vector<std::string> expected{"=5", "~3", "", "~4", "~3", "=0"};
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        const InfoLookup info = ReadInfoRecord(lines, i);
        ASSERT_FALSE(info.abandon);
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
    const std::vector<std::string> between = splitTextLines(partnerInfoFile(pairs, 6, false));
    EXPECT_EQ(ReadInfoRecord(between, 3).record->texts[0].word, "~4");
    EXPECT_TRUE(ReadInfoRecord(between, 5).record->texts.empty());
}
