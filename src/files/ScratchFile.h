// A file a command uses for itself while it runs, beside one of its outputs: it never
// outlives the command, whatever ends it.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <span>
#include <string>

namespace tesselo {

class ScratchFile {
  public:
    // Made beside `beside` (in its folder, under a temporary name); status() says why not.
    explicit ScratchFile(const std::string& beside);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Unwritable, saying what failed and why, once a step has failed; every later step then
    // does nothing and reports the same.
    const Result<void>& status() const { return status_; }
    Result<void> append(std::span<const std::uint8_t> bytes);
    Result<void> readAt(std::uint64_t offset, std::span<std::uint8_t> into);

  private:
    const Result<void>& fail(const std::string& what);

    int fd_ = -1;
    Result<void> status_;
};

}  // namespace tesselo
