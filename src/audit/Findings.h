// What the page shows: the input files as stored, the sets held once for every finder and
// for the pictures, and each finder's findings as numbers, with the bytes of the list the
// finder's own writer makes of them, offered for download.
#pragma once

#include "dups/PairSearch.h"
#include "knn/Predictions.h"
#include "odd/OddFinder.h"
#include "sets/HeldImages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

// One input file as stored.
struct FileRow {
    std::string role{};  // "IMAGES", "labels", ...
    std::string name{};  // as given
    std::uint64_t size = 0;
    std::string sha256{};
    std::string compression{};
    std::string signature{};   // 0x803
    std::string dimensions{};  // 10000 x 28 x 28
    std::uint64_t items = 0;   // images, or labels
};

// A set held for the finders and the pictures, with its labels when given.
struct HeldSet {
    std::string path{};
    std::string title{};  // "IMAGES" or "OTHER"
    HeldImages images{};
    std::vector<std::uint8_t> labels{};  // empty: none given
};

struct PairFindings {
    bool between = false;   // two sets (leaks), or one
    std::string csvName{};  // leaks.csv, duplicates.csv, duplicates-other.csv
    std::string csv{};      // the bytes of `dups --csv`
    std::uint64_t pairs = 0;
    std::uint64_t identical = 0;       // pairs whose sum of squares is 0
    std::uint64_t groups = 0;          // images joined by pairs
    std::uint64_t images = 0;          // involved, of both sets
    std::uint64_t disagree = 0;        // pairs whose labels differ
    std::vector<ImagePair> closest{};  // the closest first, as many as the page draws
    // Every group, largest first: its images by number, between two sets the second set's
    // numbered after the first set's `firstCount`.
    std::vector<std::vector<std::uint64_t>> largestGroups{};
    std::uint32_t firstCount = 0;
};

struct OddFinding {
    std::string csvName{};  // odd.csv, odd-other.csv
    std::string csv{};      // the bytes of `odd --csv`
    OddFindings found{};
};

struct VoteFindings {
    std::uint32_t k = 0;
    NeighbourTable table{};  // every image's neighbours, nearest first
    Confusion confusion{};
    std::string csv{};                // the bytes of `knn --suspects`: every suspect
    std::vector<Suspect> suspects{};  // most certain first
    std::uint64_t unanimous = 0;      // suspects whose every neighbour carries the vote
};

struct AuditFindings {
    std::vector<FileRow> files{};
    HeldSet images{}, other{};  // other: with --against
    bool withOther = false;
    OddFinding odd, oddOther;
    PairFindings dups, dupsOther, leaks;
    std::optional<VoteFindings> votes{};  // with labels
    std::uint32_t k = 0;                  // neighbours of the vote: -k, or what the set allows
    std::string voteNote{};               // why the vote was not taken, or took fewer
    std::string started{};                // UTC, ISO 8601
    double seconds = 0;
    std::uint64_t pageBytes = 0;
    bool anything() const;  // whether a check found something
};

}  // namespace tesselo
