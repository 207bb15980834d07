// Long work says how far it got: `done` of `total` (0 when the total is not known), called
// as often as is cheap; the command line decides whether and how often to show it.
#pragma once

#include <cstdint>
#include <functional>

namespace tesselo {

using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

inline void tell(const Progress& progress, std::uint64_t done, std::uint64_t total) {
    if (progress) progress(done, total);
}

}  // namespace tesselo
