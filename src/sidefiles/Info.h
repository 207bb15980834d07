// The info file: "Parameters=<P>", then P position lines "<x>,<y>", one line not read,
// then one line of words per image, word j belonging to parameter j.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

class TextCanvas;

inline constexpr std::int32_t kMaxParameters = 10;
// A word keeps at most this many characters.
inline constexpr std::size_t kMaxWordLength = 9;

struct InfoText {
    std::int32_t x = 0;  // image pixels
    std::int32_t y = 0;
    std::string word;
};

// The words of one image that can be drawn: parameters whose position line does not match
// or whose word is missing are left out.
struct InfoRecord {
    std::vector<InfoText> texts;
};

// Problems when the parameter count lies outside 0 to 10: the cell then shows nothing at all.
// Otherwise the image's record, when the file has one.
struct InfoLookup {
    Result<void> result;
    std::optional<InfoRecord> record;
};

InfoLookup ReadInfoRecord(const std::vector<std::string>& lines, std::uint32_t i);

// Each word with its top-left corner at (x * scale, y * scale), later words over earlier.
void DrawInfoTexts(TextCanvas& canvas, int scale, const InfoRecord* record);

}  // namespace tesselo
