// Choosing images: ranges, classes, lists of numbers to keep or drop.
#include "sets/Selection.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

std::vector<std::uint32_t> chosen(const Selection& s,
                                  const std::vector<std::uint8_t>& labels = {}) {
    std::vector<std::uint32_t> out;
    const Result r = chooseImages(s, 10, labels, out);
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message;
    return out;
}

}  // namespace

TEST(Selection, RangesClassesAndNumberFiles) {
    const auto dir = freshDir("selection");
    const std::string keep = writeText(dir / "keep.txt", "7\n2\n\n9\r\n");
    const std::string drop = writeText(dir / "drop.txt", "2\n");
    const std::vector<std::uint8_t> labels{0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(chosen({}), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(chosen({.range = "3:6"}), (V{3, 4, 5}));
    EXPECT_EQ(chosen({.range = ":2"}), (V{0, 1}));
    EXPECT_EQ(chosen({.range = "8:"}), (V{8, 9}));
    EXPECT_EQ(chosen({.classes = "2,0"}, labels), (V{0, 2, 3, 5, 6, 8, 9}));
    EXPECT_EQ(chosen({.indicesFile = keep}), (V{2, 7, 9}));  // in image order
    EXPECT_EQ(chosen({.indicesFile = keep, .dropFile = drop}), (V{7, 9}));
    EXPECT_EQ(chosen({.range = "5:10", .classes = "1"}, labels), (V{7}));
}

TEST(Selection, WhatCannotBeChosenIsSaid) {
    const auto dir = freshDir("selection_problems");
    const std::string past = writeText(dir / "past.txt", "3\n10\n");
    const std::string word = writeText(dir / "word.txt", "three\n");
    const std::pair<Selection, const char*> cases[] = {
        {{.range = "5:11"}, "goes past the last image"},
        {{.range = "6:5"}, "A is past B"},
        {{.range = "5"}, "expected A:B"},
        {{.classes = "1"}, "--class needs --labels"},
        {{.indicesFile = past}, "line 2: image 10 is past the last image"},
        {{.dropFile = word}, "line 1: not an image number"},
    };
    for (const auto& [selection, says] : cases) {
        std::vector<std::uint32_t> out;
        const Result r = chooseImages(selection, 10, {}, out);
        EXPECT_EQ(r.outcome, Outcome::Problems) << says;
        EXPECT_NE(r.message.find(says), std::string::npos) << r.message;
    }
}
