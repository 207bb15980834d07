// What the page shows: each finder's results as the finder wrote them (its CSV's bytes) and
// as read back from them, with the sets held for the pictures.
#pragma once

#include "knn/Predictions.h"
#include "odd/Measures.h"
#include "sets/HeldImages.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

// One input file as stored.
struct FileRow {
    std::string role;  // "IMAGES", "labels", ...
    std::string name;  // as given
    std::uint64_t size = 0;
    std::string sha256;
    std::string compression;
    std::string signature;    // 0x803
    std::string dimensions;   // 10000 x 28 x 28
    std::uint64_t items = 0;  // images, or labels
};

// A set held for the pictures, with its labels when given.
struct HeldSet {
    std::string path;
    std::string title;  // "IMAGES" or "OTHER"
    HeldImages images;
    std::vector<std::uint8_t> labels;  // empty: none given
};

// A pair of a dups CSV: a row as written.
struct PairRow {
    std::uint32_t a = 0, b = 0;
    std::string rms;  // 3 decimals, as the CSV holds it
    std::optional<std::uint8_t> labelA, labelB;
};

struct PairFindings {
    bool between = false;  // two sets (leaks), or one
    std::string csvName;   // leaks.csv, duplicates.csv, duplicates-other.csv
    std::string csv;       // the bytes of `dups --csv`
    std::vector<PairRow> pairs;
    std::uint64_t identical = 0;  // pairs at RMS 0
    std::uint64_t groups = 0;     // images joined by pairs
    std::uint64_t images = 0;     // involved, of both sets
    std::uint64_t disagree = 0;   // pairs whose labels differ
    // Every group, largest first: its images by number, between two sets the second set's
    // numbered after the first set's `firstCount`.
    std::vector<std::vector<std::uint64_t>> largestGroups;
    std::uint32_t firstCount = 0;
};

struct OddFinding {
    std::string csvName;  // odd.csv, odd-other.csv
    std::string csv;      // the bytes of `odd --csv`
    std::vector<Flag> flags;
    std::array<std::uint64_t, kChecks> counts{};
    std::uint64_t flagged = 0;
};

struct SuspectRow {
    std::uint32_t index = 0;
    std::uint8_t label = 0, predicted = 0;
    std::uint32_t agree = 0;
    std::uint32_t nearest = 0;
    std::string rms;
};

struct VoteFindings {
    std::uint32_t k = 0;
    Confusion confusion{};
    std::string csv;                   // the bytes of `knn --suspects`: every suspect
    std::vector<SuspectRow> suspects;  // most certain first
    std::uint64_t unanimous = 0;
    std::vector<std::vector<std::uint32_t>> neighbours;  // of the suspects drawn, by row
};

struct AuditFindings {
    std::vector<FileRow> files;
    HeldSet images, other;  // other: with --against
    bool withOther = false;
    OddFinding odd, oddOther;
    PairFindings dups, dupsOther, leaks;
    std::optional<VoteFindings> votes;  // with labels
    std::string started;                // UTC, ISO 8601
    double seconds = 0;
    std::uint64_t pageBytes = 0;
    bool anything() const;  // whether a check found something
};

}  // namespace tesselo
