// The text file beside a data set, and reading it line by line.
#pragma once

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

// Appends the file's lines to `lines`; a file that cannot be read adds nothing.
void ReadTextLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace tesselo
