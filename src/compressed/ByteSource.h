// Reading a file's content as a stream of bytes, whatever its compression: plain, gzip or
// xz, told by the content's first bytes, never by the name. Memory stays constant.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tesselo {

enum class Compression { None, Gzip, Xz };

std::string_view compressionName(Compression compression);  // "none", "gzip", "xz"
// The compression whose signature these first bytes carry.
Compression detectCompression(std::span<const std::uint8_t> start);

// A compressed stream that is corrupt or cut short.
class CorruptStream : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills as much of `bytes` as the content still has; fewer only at its end. Throws
    // CorruptStream when the compressed data is damaged.
    virtual std::size_t read(std::span<std::uint8_t> bytes) = 0;
    // Passes over up to `count` bytes; how many there were. A compressed source reads
    // through them, a plain file only moves its position.
    virtual std::uint64_t skip(std::uint64_t count);
};

struct OpenedSource {
    std::unique_ptr<ByteSource> source;  // null when the file cannot be opened
    Compression compression = Compression::None;
    std::string error;  // why it cannot be opened
    std::uint64_t fileSize = 0;
};

OpenedSource openSource(const std::string& path);

// Reads until `bytes` is full or the content ends.
std::size_t readFully(ByteSource& source, std::span<std::uint8_t> bytes);

}  // namespace tesselo
