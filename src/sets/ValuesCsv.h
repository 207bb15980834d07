// The values of `tesselo-cli labels --values`: one row per image, up to 20 numeric columns,
// comma-separated, with an optional header row (a first row that is not all numbers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

inline constexpr std::size_t kMaxValueColumns = 20;

struct ValuesCsv {
    std::vector<std::vector<double>> rows;
    std::string problem;  // empty when the text is sound
};

// Every value must be a finite number whose integer part fits 32 bits (the viewer reads
// it as a 32-bit integer); every row must have the first data row's column count.
// Rows past `maxRows` are not kept: the first one is a problem.
ValuesCsv parseValuesCsv(std::string_view text, std::uint64_t maxRows = UINT64_MAX);

}  // namespace tesselo
