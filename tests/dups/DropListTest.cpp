// The images to drop so that no pair is left: groups joined by pairs keep their smallest
// image, whatever order the pairs come in; between two sets every paired image of the
// second goes.
#include "dups/DropList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tesselo;

namespace {

std::string listOf(DropList& drop) {
    std::string text;
    drop.write([&](const std::string& piece) { text += piece; });
    return text;
}

std::string dropped(std::uint32_t count, bool oneSet, std::vector<ImagePair> pairs) {
    DropList drop(count, oneSet);
    drop.take(pairs);
    const std::string list = listOf(drop);
    EXPECT_EQ(static_cast<std::uint64_t>(std::count(list.begin(), list.end(), '\n')), drop.size());
    return list;
}

}  // namespace

TEST(DropList, EachGroupKeepsItsSmallestImage) {
    struct Case {
        const char* name;
        bool oneSet;
        std::vector<ImagePair> pairs;
        std::string list;
    };
    const Case cases[] = {
        {"no pair", true, {}, ""},
        {"one pair", true, {{3, 7}}, "7\n"},
        {"a chain joined from its far end", true, {{6, 7}, {5, 6}, {2, 5}}, "5\n6\n7\n"},
        {"two groups", true, {{1, 4}, {0, 9}, {4, 8}, {2, 3}}, "3\n4\n8\n9\n"},
        {"a star joined through its last image", true, {{0, 9}, {1, 9}, {2, 9}}, "1\n2\n9\n"},
        {"groups that meet late", true, {{4, 5}, {6, 7}, {1, 7}, {5, 6}}, "4\n5\n6\n7\n"},
        {"between sets, the second's images", false, {{0, 7}, {3, 7}, {1, 2}, {9, 0}}, "0\n2\n7\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dropped(10, c.oneSet, c.pairs), c.list) << c.name;
}

// Random pairs in any order: exactly the images that are not their group's smallest go, the
// groups found the slow way.
TEST(DropList, WhatIsKeptHoldsOneImageOfEachGroup) {
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        const std::uint32_t count = 200;
        std::vector<ImagePair> pairs;
        for (int k = 0; k < 150; ++k) {
            const std::uint32_t a = random() % count, b = random() % count;
            if (a != b) pairs.push_back({std::min(a, b), std::max(a, b), 0});
        }
        std::shuffle(pairs.begin(), pairs.end(), random);
        const std::string list = dropped(count, true, pairs);
        std::vector<bool> gone(count);
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\n', at);
            gone[std::stoul(list.substr(at, end - at))] = true;
            at = end + 1;
        }
        // Groups by repeated relaxation: each image takes the smallest label of its partners.
        std::vector<std::uint32_t> group(count);
        for (std::uint32_t i = 0; i < count; ++i) group[i] = i;
        for (bool moved = true; moved;) {
            moved = false;
            for (const ImagePair& p : pairs) {
                const std::uint32_t least = std::min(group[p.a], group[p.b]);
                moved |= group[p.a] != least || group[p.b] != least;
                group[p.a] = group[p.b] = least;
            }
        }
        for (std::uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(gone[i], group[i] != i) << "image " << i << " in round " << round;
    }
}
