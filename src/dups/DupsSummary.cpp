// dups' findings in words: the counts, the disagreements of the labels by class (the most
// common first, a few of them), and which file a and b are images of.
#include "dups/DupsJob.h"

#include "basics/Text.h"

#include <algorithm>

namespace tesselo {
namespace {

// How many disagreements by class the summary names at most.
constexpr std::size_t kDisagreementsSaid = 10;

std::string disagreementsByClass(const PairCounts& counts, const ClassNames& names) {
    const auto named = [&names](std::uint8_t label) {
        return std::to_string(label) + " (" + names.of(label).value_or("unnamed") + ")";
    };
    const auto disagreements = counts.disagreements();
    std::string said = "\nthey disagree as label of a / label of b:";
    for (std::size_t k = 0; k < std::min(disagreements.size(), kDisagreementsSaid); ++k)
        said += (k ? ", " : " ") + named(disagreements[k].a) + " / " + named(disagreements[k].b) +
                " " + std::to_string(disagreements[k].pairs);
    if (disagreements.size() > kDisagreementsSaid)
        said += ", and " + std::to_string(disagreements.size() - kDisagreementsSaid) + " more";
    return said;
}

std::string pairFiles(const DupsJob& job) {
    if (!job.other) return "a and b are images of " + job.images + ", a the smaller number";
    return "a is an image of " + job.images + ", b of " + *job.other;
}

}  // namespace

std::string dupsSummary(const DupsJob& job, const PairCounts& counts, bool withLabels) {
    std::string said = counted(counts.pairs(), "pair", "pairs") + " found, " +
                       counted(counts.involved(), "image", "images") + " involved";
    if (withLabels)
        said +=
            ", " + counted(counts.disagree(), "pair disagrees", "pairs disagree") + " on the label";
    if (withLabels && job.names && counts.disagree() > 0)
        said += disagreementsByClass(counts, *job.names);
    if (counts.pairs() > 0) said += "\n" + pairFiles(job);
    return said;
}

}  // namespace tesselo
