// The finders' CSVs read back into what the page counts and draws: the bytes a finder wrote
// are the page's downloads, and its numbers are read from them, so the two never disagree.
#pragma once

#include "audit/Findings.h"
#include "basics/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// `dups --csv`'s rows into `found` (pairs, identical ones, disagreements, groups): `count`
// images in the first set, for numbering the second's in the groups.
Result<void> readPairs(const std::string& csv, std::uint32_t count, PairFindings& found);

// `knn --suspects`'s rows, most certain first.
Result<std::vector<SuspectRow>> readSuspects(const std::string& csv);

// `knn --neighbours`'s rows: every image's neighbours, nearest first.
Result<std::vector<std::vector<std::uint32_t>>> readNeighbours(const std::string& csv);

}  // namespace tesselo
