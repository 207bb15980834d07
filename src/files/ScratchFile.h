// A file a command uses for itself while it runs, beside one of its outputs: it never
// outlives the command, whatever ends it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tesselo {

class ScratchFile {
  public:
    // Made beside `beside` (in its folder, under a temporary name); error() says why not.
    explicit ScratchFile(const std::string& beside);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Empty while every step has worked; later steps do nothing after one failed.
    const std::string& error() const { return error_; }
    bool append(std::span<const std::uint8_t> bytes);
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> into);

  private:
    bool fail(const std::string& what);

    int fd_ = -1;
    std::string error_;
};

}  // namespace tesselo
