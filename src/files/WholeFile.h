// A small input read whole (a picture, a list of numbers, a CSV, a manifest): opened as
// every input is, a regular file only and without waiting, and refused past a size cap,
// so a folder, a pipe or /dev/zero gives a reason instead of a hang or a crash.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// Files parsed whole are refused beyond this.
inline constexpr std::uint64_t kMaxParsedFile = std::uint64_t{256} << 20;

Result<std::vector<std::uint8_t>> readWholeFile(const std::string& path,
                                                std::uint64_t cap = kMaxParsedFile);
Result<std::string> readWholeText(const std::string& path, std::uint64_t cap = kMaxParsedFile);

}  // namespace tesselo
