// A gzip file decompressed as it is read (zlib), member after member, checking each CRC.
#pragma once

#include "compressed/ByteSource.h"
#include "files/InputFile.h"

#include <vector>

#include <zlib.h>

namespace tesselo {

class GzipSource : public ByteSource {
  public:
    explicit GzipSource(InputFile file);
    ~GzipSource() override;
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    std::size_t read(std::span<std::uint8_t> bytes) override;

  private:
    bool refill();

    InputFile file_;
    z_stream stream_{};
    std::vector<std::uint8_t> input_;
    bool ended_ = false;     // the last member ended and no input follows
    bool inMember_ = false;  // inside a member: its end is still to come
};

}  // namespace tesselo
