// The vote of the neighbours: the majority, a tie to the tied class whose member is nearest,
// agreement with the image's own label, the suspects' order and the unanimous ones, and the
// confusion counts.
#include "knn/Predictions.h"

#include <gtest/gtest.h>

using namespace tesselo;

namespace {

// A table of one image per row, whose neighbours are `rows[i]` (nearest first), each at
// squared distance 10 x its place plus the image's own number.
NeighbourTable tableOf(const std::vector<std::vector<std::uint32_t>>& rows, std::uint32_t k) {
    NeighbourTable table(static_cast<std::uint32_t>(rows.size()), k);
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        for (std::uint32_t n = 0; n < rows[i].size(); ++n)
            table.offer(i, {std::uint64_t{10} * (n + 1) + i, rows[i][n]});
    return table;
}

}  // namespace

TEST(Predictions, TheVoteGoesToTheMajorityAndATieToTheNearestTiedClass) {
    // Neighbour j carries label `labels[j]`.
    const std::vector<std::uint8_t> labels{7, 7, 3, 3, 5, 5, 5, 9};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> row;  // nearest first
        std::uint8_t voted;
    };
    const Case cases[] = {
        {"a clear majority", {4, 0, 5, 2, 6}, 5},
        {"two tied, the nearer member's class", {2, 0, 1, 3, 7}, 3},
        {"two tied, the nearest is the other class", {0, 2, 3, 1, 7}, 7},
        {"all different: the nearest", {7, 0, 2, 4}, 9},
        {"three tied classes", {4, 2, 0, 5, 3, 1}, 5},
    };
    for (const Case& c : cases) {
        NeighbourTable table(1, static_cast<std::uint32_t>(c.row.size()));
        for (std::uint32_t n = 0; n < c.row.size(); ++n) table.offer(0, {n + 1u, c.row[n]});
        EXPECT_EQ(vote(table.of(0), labels), c.voted) << c.name;
    }
}

TEST(Predictions, SuspectsComeFewestAgreeingFirstThenNearest) {
    // Image labels, and the neighbours' set's labels.
    const std::vector<std::uint8_t> own{1, 1, 2, 2, 0, 1};
    const std::vector<std::uint8_t> theirs{1, 1, 2, 2, 0, 0, 0};
    const NeighbourTable table = tableOf({{0, 1, 4},   // 1,1,0: agrees
                                          {4, 5, 6},   // 0,0,0 against 1: unanimous
                                          {4, 2, 5},   // 0,2,0 against 2: one agrees
                                          {6, 5, 0},   // 0,0,1 against 2: none, not unanimous
                                          {2, 3, 4},   // 2,2,0 against 0: one agrees
                                          {5, 6, 4}},  // 0,0,0 against 1: unanimous
                                         3);
    const auto predictions = predict(table, own, theirs);
    EXPECT_EQ(predictions[1].predicted, 0);
    EXPECT_EQ(predictions[2].agree, 1u);
    EXPECT_TRUE(predictions[1].unanimous);
    EXPECT_FALSE(predictions[3].unanimous);
    EXPECT_FALSE(predictions[0].unanimous);

    const auto order = [](const std::vector<Suspect>& suspects) {
        std::vector<std::uint32_t> indices;
        for (const Suspect& s : suspects) indices.push_back(s.index);
        return indices;
    };
    // None agree: 1, 3, 5 by the nearest's distance (10 + image number); then one agrees.
    EXPECT_EQ(order(suspectsOf(table, own, predictions, false)),
              (std::vector<std::uint32_t>{1, 3, 5, 2, 4}));
    EXPECT_EQ(order(suspectsOf(table, own, predictions, true)), (std::vector<std::uint32_t>{1, 5}));
    const Suspect first = suspectsOf(table, own, predictions, false).front();
    EXPECT_EQ(first.nearest, (Neighbour{11, 4}));
    EXPECT_EQ(first.label, 1);

    const Confusion confusion = confusionOf(own, predictions);
    EXPECT_EQ(confusion.total, 6u);
    EXPECT_EQ(confusion.right, 1u);
    EXPECT_EQ(confusion.counts[1][0], 2u);  // images 1 and 5
    EXPECT_EQ(confusion.counts[2][0], 2u);  // images 2 and 3
    EXPECT_EQ(confusion.ofLabel(2), 2u);
}
