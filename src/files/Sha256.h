// SHA-256 (FIPS 180-4) of a file as stored, streamed: what `sha256sum` prints, so that a
// reader can tell the very files a report is about.
#pragma once

#include "basics/Result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tesselo {

class Sha256 {
  public:
    Sha256();
    void add(std::span<const std::uint8_t> bytes);
    // 64 lower-case hex digits; the hash takes nothing after this.
    std::string hex();

  private:
    void block(const std::uint8_t* data);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingBytes_ = 0;
    std::uint64_t length_ = 0;  // bytes
};

// The SHA-256 of the file at `path`, read through the input rule's opener.
Result<std::string> sha256OfFile(const std::string& path);

}  // namespace tesselo
