// Reading a file's content as a stream of bytes, whatever its compression: plain, gzip or
// xz, told by the content's first bytes, never by the name. Memory stays constant.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tesselo {

enum class Compression { None, Gzip, Xz };

std::string_view compressionName(Compression compression);  // "none", "gzip", "xz"
// The compression whose signature these first bytes carry.
Compression detectCompression(std::span<const std::uint8_t> start);

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills as much of `bytes` as the content still has; fewer at its end, or where the
    // compressed data is damaged or cut short, which status() then tells.
    virtual std::size_t read(std::span<std::uint8_t> bytes) = 0;
    // Passes over up to `count` bytes; how many there were. A compressed source reads
    // through them, a plain file only moves its position.
    virtual std::uint64_t skip(std::uint64_t count);

    // Unreadable, with the reason for the caller to name the file, once the content is found
    // damaged; every later read then gives nothing.
    const Result<void>& status() const { return status_; }
    // Something a reader should be told although the content reads (an integrity check of
    // a kind that cannot be verified); empty when there is none.
    const std::string& warning() const { return warning_; }

  protected:
    void fail(const std::string& why) {
        if (status_.ok()) status_ = {Outcome::Unreadable, why};
    }
    void warn(const std::string& what) { warning_ = what; }

  private:
    Result<void> status_;
    std::string warning_;
};

struct OpenedSource {
    std::unique_ptr<ByteSource> source;  // null when the file cannot be opened
    Compression compression = Compression::None;
    Result<void> status;  // Unreadable, with the reason alone, when it cannot be opened
    std::uint64_t fileSize = 0;
};

OpenedSource openSource(const std::string& path);
// The same, handing every byte of the file as stored to `tap` as it is read (a compressed
// file's compressed bytes), so that a reader can hash the file in the same reading.
OpenedSource openSource(const std::string& path,
                        std::function<void(std::span<const std::uint8_t>)> tap);

// For a reader that refused what a file's content says: a header read from a damaged
// download says whatever its changed bytes say, so a compressed file is read through to its
// end (in constant memory), and when its stream is damaged or cut short that is what the user
// is told (Unreadable, naming the file); otherwise `refusal` stands.
Result<void> refusalOrDamage(const std::string& path, const Result<void>& refusal);

// Reads until `bytes` is full or the content ends.
std::size_t readFully(ByteSource& source, std::span<std::uint8_t> bytes);

}  // namespace tesselo
