// The finders' CSVs read back into what the page counts and draws: the bytes a finder wrote
// are the page's downloads, and its numbers are read from them, so the two never disagree.
#pragma once

#include "audit/Findings.h"
#include "basics/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// `dups --csv`'s rows (pairs, identical ones, disagreements, groups), of pairs `between` two
// sets or within one: `count` images in the first set, for numbering the second's in the
// groups. The CSV's name and bytes are left for the caller.
Result<PairFindings> readPairs(const std::string& csv, std::uint32_t count, bool between);

// `knn --suspects`'s rows, most certain first.
Result<std::vector<SuspectRow>> readSuspects(const std::string& csv);

// `knn --neighbours`'s rows: every image's neighbours, nearest first.
Result<std::vector<std::vector<std::uint32_t>>> readNeighbours(const std::string& csv);

}  // namespace tesselo
