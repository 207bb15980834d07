// Choosing images: ranges, classes, lists of numbers to keep or drop.
#include "sets/Selection.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

std::vector<std::uint32_t> chosen(const Selection& s,
                                  const std::vector<std::uint8_t>& labels = {}) {
    Choice choice;
    const Result r = chooseImages(s, 10, labels, choice);
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message;
    std::vector<std::uint32_t> out;
    choice.forEach([&out](std::uint32_t i) {
        out.push_back(i);
        return true;
    });
    EXPECT_EQ(out.size(), choice.size());
    return out;
}

}  // namespace

std::bitset<256> classes(std::initializer_list<int> ks) {
    std::bitset<256> set;
    for (const int k : ks) set.set(static_cast<std::size_t>(k));
    return set;
}

TEST(Selection, RangesClassesAndNumberFiles) {
    const auto dir = freshDir("selection");
    const std::string keep = writeText(dir / "keep.txt", "2\n7\n\n9\r\n");
    const std::string drop = writeText(dir / "drop.txt", "2\n");
    const std::vector<std::uint8_t> labels{0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(chosen({}), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(chosen({.range = ImageRange{3, 6}}), (V{3, 4, 5}));
    EXPECT_EQ(chosen({.range = ImageRange{{}, 2}}), (V{0, 1}));
    EXPECT_EQ(chosen({.range = ImageRange{8, {}}}), (V{8, 9}));
    EXPECT_EQ(chosen({.classes = classes({2, 0})}, labels), (V{0, 2, 3, 5, 6, 8, 9}));
    EXPECT_EQ(chosen({.indicesFile = keep}), (V{2, 7, 9}));
    EXPECT_EQ(chosen({.indicesFile = keep, .dropFile = drop}), (V{7, 9}));
    EXPECT_EQ(chosen({.range = ImageRange{5, 10}, .classes = classes({1})}, labels), (V{7}));
}

TEST(Selection, WhatCannotBeChosenIsSaid) {
    const auto dir = freshDir("selection_problems");
    const std::string past = writeText(dir / "past.txt", "3\n10\n");
    const std::string word = writeText(dir / "word.txt", "three\n");
    const std::string unordered = writeText(dir / "unordered.txt", "7\n2\n");
    const std::string repeated = writeText(dir / "repeated.txt", "2\n2\n");
    const std::vector<std::uint8_t> labels(10, 4);
    struct Case {
        Selection selection;
        Outcome outcome;
        const char* says;
    };
    const Case cases[] = {
        {{.range = ImageRange{5, 11}}, Outcome::Problems, "goes past the last image"},
        {{.range = ImageRange{6, 5}}, Outcome::Problems, "past its end at 5"},
        {{.range = ImageRange{5, 5}}, Outcome::Problems, "the selection is empty"},
        {{.classes = classes({9})}, Outcome::Problems, "the selection is empty"},
        {{.indicesFile = past}, Outcome::Problems, "line 2: image 10 is past the last image"},
        {{.dropFile = word}, Outcome::Problems, "line 1: not an image number"},
        {{.indicesFile = unordered}, Outcome::Problems, "line 2: image 2 comes after image 7"},
        {{.indicesFile = repeated}, Outcome::Problems, "line 2: image 2 comes after image 2"},
        {{.indicesFile = dir.string()}, Outcome::Unreadable, "cannot read"},
        {{.indicesFile = "/dev/zero"}, Outcome::Unreadable, "not a regular file"},
    };
    for (const Case& c : cases) {
        Choice out;
        const Result r = chooseImages(c.selection, 10, labels, out);
        EXPECT_EQ(r.outcome, c.outcome) << c.says << ": " << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
}
