// The vote counts every class among the neighbours; walking the row nearest first, the
// first class to reach the highest count is the nearest member of the tied classes.
#include "knn/Predictions.h"

#include <algorithm>

namespace tesselo {

std::uint8_t vote(std::span<const Neighbour> row, std::span<const std::uint8_t> labels) {
    // One counter for each value a `std::uint8_t` label can take, so no label can index past the
    // end.
    std::array<std::uint32_t, 256> votes{};
    std::uint32_t most = 0;
    for (const Neighbour& n : row)
        if (n.found()) most = std::max(most, ++votes[labels[n.index]]);
    // With neighbours labelled 3, 5, 5, 3 both classes reach 2 votes, and this second walk returns
    // 3 because it meets that one first.
    for (const Neighbour& n : row)
        if (n.found() && votes[labels[n.index]] == most) return labels[n.index];
    // Reached only when no slot of the row holds a found neighbour; the result then looks the same
    // as a vote for class 0.
    return 0;
}

std::vector<Prediction> predict(const NeighbourTable& table, std::span<const std::uint8_t> labels,
                                std::span<const std::uint8_t> otherLabels) {
    std::vector<Prediction> predictions(table.count());
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        const auto row = table.of(i);
        Prediction& p = predictions[i];
        p.predicted = vote(row, otherLabels);
        bool oneLabel = true;
        for (const Neighbour& n : row) {
            if (!n.found()) continue;
            p.agree += otherLabels[n.index] == labels[i];
            oneLabel = oneLabel && otherLabels[n.index] == p.predicted;
        }
        // Both halves are needed: neighbours that all carry the image's own label 7 leave
        // `oneLabel` true, but `agree` is then above 0.
        p.unanimous = oneLabel && p.agree == 0;
    }
    return predictions;
}

std::vector<Suspect> suspectsOf(const NeighbourTable& table, std::span<const std::uint8_t> labels,
                                const std::vector<Prediction>& predictions, bool unanimousOnly) {
    std::vector<Suspect> suspects;
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        const Prediction& p = predictions[i];
        if (p.predicted == labels[i] || (unanimousOnly && !p.unanimous)) continue;
        // Slot 0 is the nearest neighbour because rows are nearest first. It is copied, so a
        // suspect does not depend on the table afterwards.
        suspects.push_back({i, labels[i], p, table.of(i)[0]});
    }
    // `std::sort` does not keep equal elements in order; the image number as last key leaves no
    // two suspects equal, so the order is the same on each run.
    std::sort(suspects.begin(), suspects.end(), [](const Suspect& x, const Suspect& y) {
        if (x.prediction.agree != y.prediction.agree)
            return x.prediction.agree < y.prediction.agree;
        if (x.nearest.squares != y.nearest.squares) return x.nearest.squares < y.nearest.squares;
        return x.index < y.index;
    });
    return suspects;
}

std::uint32_t Confusion::ofLabel(std::uint32_t label) const {
    std::uint32_t n = 0;
    for (const std::uint32_t c : counts[label]) n += c;
    return n;
}

std::vector<std::uint32_t> Confusion::classes() const {
    std::vector<std::uint32_t> found;
    for (std::uint32_t c = 0; c < 256; ++c) {
        bool occurs = ofLabel(c) > 0;
        // The column is searched only when no image has the label, to catch a class that was voted
        // for but is nobody's label.
        for (std::uint32_t l = 0; l < 256 && !occurs; ++l) occurs = counts[l][c] > 0;
        if (occurs) found.push_back(c);
    }
    return found;
}

Confusion confusionOf(std::span<const std::uint8_t> labels,
                      const std::vector<Prediction>& predictions) {
    Confusion confusion;
    for (std::size_t i = 0; i < predictions.size(); ++i) {
        ++confusion.counts[labels[i]][predictions[i].predicted];
        ++confusion.total;
        confusion.right += labels[i] == predictions[i].predicted;
    }
    return confusion;
}

// The predictions come first because both the confusion and the suspects are derived from them.
// `labels` needs an entry for each row of the table, and `otherLabels` one for each index the
// table's neighbours name.
Votes voteOn(const NeighbourTable& table, std::span<const std::uint8_t> labels,
             std::span<const std::uint8_t> otherLabels, bool unanimousOnly) {
    Votes votes;
    votes.predictions = predict(table, labels, otherLabels);
    votes.confusion = confusionOf(labels, votes.predictions);
    votes.suspects = suspectsOf(table, labels, votes.predictions, unanimousOnly);
    return votes;
}

}  // namespace tesselo
