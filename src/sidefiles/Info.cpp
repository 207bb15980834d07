// Reading an image's info words and writing them at their scaled positions.
#include "sidefiles/Info.h"

#include "sidefiles/ScanPattern.h"
#include "sidefiles/TextPosition.h"

#include <string_view>

namespace tesselo {
namespace {

// The next word at or after `pos`; `pos` moves past it and the white space that follows.
std::optional<std::string> nextWord(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && isScanSpace(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !isScanSpace(line[pos])) ++pos;
    if (pos == start) return std::nullopt;
    const std::string_view word = line.substr(start, pos - start);
    while (pos < line.size() && isScanSpace(line[pos])) ++pos;
    // The cut comes after the whole word has been passed: of a word of 12 characters the first 9
    // are kept, and the next call starts at the following word, not at the other 3.
    return std::string(word.substr(0, kMaxWordLength));
}

}  // namespace

InfoLookup ReadInfoRecord(const std::vector<std::string>& lines, std::uint32_t i) {
    if (lines.empty()) return {};
    const Scanned count = scanPattern(lines[0], "Parameters=%d");
    // Without a readable count the lookup is empty but no problem, unlike a count out of range.
    if (count.count != 1) return {};
    const std::int32_t p = count.ints[0];
    if (p < 0 || p > kMaxParameters)
        return {.result = {Outcome::Problems, "the info file's parameter count " +
                                                  std::to_string(p) + " lies outside 0 to " +
                                                  std::to_string(kMaxParameters)},
                .record = std::nullopt};
    const std::uint64_t imageLine = std::uint64_t(p) + 2 + i;
    if (lines.size() <= imageLine) return {};

    InfoRecord record;
    std::size_t pos = 0;
    for (std::int32_t j = 0; j < p; ++j) {
        const Scanned at = scanPattern(lines[1 + j], "%d,%d");
        // The word is taken even when the position line does not match, or later words would slip
        // to the wrong parameter.
        const auto word = nextWord(lines[imageLine], pos);
        if (at.count == 2 && word) record.texts.push_back({at.ints[0], at.ints[1], *word});
    }
    return {.result = {}, .record = std::move(record)};
}

// Without a record nothing is drawn. Positions come from the file unchecked in size, so they are
// widened to 64 bits before the scaling, which could overflow 32.
void DrawInfoTexts(TextCanvas& canvas, int scale, const InfoRecord* record) {
    if (!record) return;
    for (const InfoText& text : record->texts)
        textOutAt(canvas, std::int64_t{text.x} * scale, std::int64_t{text.y} * scale, text.word);
}

}  // namespace tesselo
