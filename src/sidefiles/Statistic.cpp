// Statistic records: the value-line count, one image's record, its texts and its listing.
#include "sidefiles/Statistic.h"

#include "sidefiles/ScanPattern.h"
#include "sidefiles/TextPosition.h"

namespace tesselo {
namespace {

std::uint64_t recordStart(std::int32_t statCount, std::uint32_t i) {
    return (static_cast<std::uint64_t>(statCount) + 2) * i;
}

}  // namespace

std::vector<std::string> statisticValueLines(const std::vector<std::string>& lines) {
    std::vector<std::string> values;
    // Entries 0 and 1 are the first line and the label line of record 0. The empty first line of
    // record 1 normally ends the count.
    for (std::size_t n = 2; n < lines.size() && values.size() < kMaxStatCount; ++n) {
        if (lines[n].empty()) break;
        values.push_back(lines[n]);
    }
    return values;
}

std::optional<StatisticRecord> ReadStatisticRecord(const std::vector<std::string>& lines,
                                                   std::int32_t statCount, std::uint32_t i) {
    const std::uint64_t start = recordStart(statCount, i);
    // The whole record must be there before any of it is read; the indexing below relies on this
    // test.
    if (lines.size() < start + statCount + 2) return std::nullopt;
    StatisticRecord record;
    // The dropped index does not add to count, so 1 means that the label was read. The index in
    // the line is not compared with i.
    const Scanned label = scanPattern(lines[start + 1], "index=%*d\tlabel=%d");
    if (label.count == 1) record.label = label.ints[0];
    for (std::int32_t j = 0; j < statCount; ++j) {
        const Scanned value = scanPattern(lines[start + 2 + j], "%d\t-\t%f");
        ValueLine line;
        // The two parts count separately: "7\t-\tx" keeps the integer 7 and leaves the real empty.
        if (value.count >= 1) line.integer = value.ints[0];
        if (value.count == 2) line.real = value.reals[0];
        // Stored even when nothing matched, so that values[j] stays value line j.
        record.values.push_back(line);
    }
    return record;
}

void DrawStatisticTexts(TextCanvas& canvas, int scale, const StatisticRecord* record,
                        const StatisticPlacement& p) {
    if (!record) return;
    const ImageShape& s = p.shape;
    // Unlike the bitmap's height, only a set of exactly three planes counts as combined.
    const std::int64_t g = (p.rgbCombine && s.Channels == 3) ? 1 : s.Channels;
    const std::int64_t w = std::int64_t{scale} * s.SizeX;
    const std::int64_t h = g * scale * s.SizeY;
    const auto draw = [&](const std::optional<std::int32_t>& value, std::int64_t x,
                          std::int64_t y) {
        if (value) textOutAt(canvas, x, y, std::to_string(*value));
    };
    // For a 28 x 28 grey image at scale 1 the label goes to (30, 0) and the two integers to (12,
    // 26) and (30, 26).
    draw(record->label, w + 2, 0);
    if (record->values.size() > 0) draw(record->values[0].integer, w - 16, h - 2);
    if (record->values.size() > 1) draw(record->values[1].integer, w + 2, h - 2);
}

std::vector<std::string> statisticListing(const std::vector<std::string>& lines,
                                          std::int32_t statCount, std::uint32_t idx) {
    std::vector<std::string> listing;
    const std::uint64_t start = recordStart(statCount, idx);
    for (std::int64_t n = 0; n < std::int64_t{statCount} + 2; ++n) {
        // Unlike ReadStatisticRecord, a record cut short by the end of the file is listed as far
        // as it goes.
        if (start + n >= lines.size()) break;
        const std::string& entry = lines[start + n];
        listing.push_back(n < 2 ? entry : std::to_string(n - 2) + "\t" + entry);
    }
    return listing;
}

}  // namespace tesselo
