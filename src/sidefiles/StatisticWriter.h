// Writing a statistic file that the viewer reads back: record i is a first line, the label
// line "index=i<TAB>label=L" and one line "<integer><TAB>-<TAB><real>" per value. Record 0's
// first line is the title; every later record's is empty, which is what ends the viewer's
// count of the value lines of record 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// The longest class name a label line holds whole: the viewer reads lines of at most 997
// characters, and "index=4294967295<TAB>label=255<TAB>" takes 27 of them.
inline constexpr std::size_t kMaxRecordName = 997 - 27;

// One value line: the integer is the number rounded toward zero.
std::string valueLine(double value);

// The record of image `index`: its first line (the title for image 0), its label line and
// one line per value (at most 20 values, all records alike). A class name, when given,
// follows the label after a tab: the viewer reads the label and lists the line whole, so a
// selected image's record shows its name.
std::string statisticRecord(std::uint32_t index, std::uint8_t label, std::span<const double> values,
                            const std::string& title, const std::string& name = {});

}  // namespace tesselo
