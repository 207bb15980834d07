// The statistic file: one record per image, a first line, a label line
// "index=<n>\tlabel=<label>" and StatCount value lines "<integer>\t-\t<real>".
#pragma once

#include "idx/ImageShape.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

class TextCanvas;

inline constexpr std::int32_t kMaxStatCount = 20;

struct ValueLine {
    std::optional<std::int32_t> integer;
    std::optional<float> real;
};

// What one paint takes from the record of one image. A value that did not match its
// pattern is empty and is not drawn.
struct StatisticRecord {
    std::optional<std::int32_t> label;
    std::vector<ValueLine> values;
};

// The value lines of record 0 (entries 2, 3, ...), up to the first empty or missing entry,
// at most 20. Their number is StatCount; they are what the load lists.
std::vector<std::string> statisticValueLines(const std::vector<std::string>& lines);

// The record of image i, or nothing when the lines do not hold all of it.
std::optional<StatisticRecord> ReadStatisticRecord(const std::vector<std::string>& lines,
                                                   std::int32_t statCount, std::uint32_t i);

// Where the image lies in the cell bitmap, for placing the texts.
struct StatisticPlacement {
    ImageShape shape;
    bool rgbCombine = false;
};

// The label at the top of the right margin, the integers of value lines 0 and 1 along the
// bottom edge of the image.
void DrawStatisticTexts(TextCanvas& canvas, int scale, const StatisticRecord* record,
                        const StatisticPlacement& placement);

// The lines that list the record of image idx: its first and label lines as they are, then
// each value line numbered from 0 with a tab; stops at the end of the file.
std::vector<std::string> statisticListing(const std::vector<std::string>& lines,
                                          std::int32_t statCount, std::uint32_t idx);

}  // namespace tesselo
