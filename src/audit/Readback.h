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
Result readPairs(const std::string& csv, std::uint32_t count, PairFindings& found);

// `knn --suspects`'s rows, most certain first.
Result readSuspects(const std::string& csv, std::vector<SuspectRow>& suspects);

// `knn --neighbours`'s rows: every image's neighbours, nearest first.
Result readNeighbours(const std::string& csv, std::vector<std::vector<std::uint32_t>>& rows);

}  // namespace tesselo
