// The text file beside a data set, and reading it line by line.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

// The data file's name with its last three characters replaced by "txt" (set.idx gives
// set.txt). A name shorter than that has no side file: the result is empty.
std::string SideFileName(std::string_view dataFileName);

// Splits text into lines: a carriage return before a line feed belongs to the line end;
// a line longer than 997 characters comes in pieces of 998 characters, each an entry of
// its own; an empty line gives an empty entry; a last line without a line feed is kept.
std::vector<std::string> splitTextLines(std::string_view text);

// Side files larger than this are not read: they would take the memory of the whole machine
// and no one has a use for so many records.
inline constexpr std::uint64_t kMaxSideFileBytes = 256ull << 20;

// The file's lines. Unreadable when the file is missing, unreadable or not a regular file (a
// folder, pipe or device); Problems when it is larger than kMaxSideFileBytes, which refuses
// it for its size alone.
Result<std::vector<std::string>> ReadTextLines(const std::string& path);

}  // namespace tesselo
