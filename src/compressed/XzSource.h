// An xz file decompressed as it is read (liblzma), concatenated streams included.
#pragma once

#include "compressed/ByteSource.h"
#include "files/InputFile.h"

#include <vector>

#include <lzma.h>

namespace tesselo {

class XzSource : public ByteSource {
  public:
    explicit XzSource(InputFile file);
    ~XzSource() override;
    XzSource(const XzSource&) = delete;
    XzSource& operator=(const XzSource&) = delete;

    std::size_t read(std::span<std::uint8_t> bytes) override;

  private:
    InputFile file_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::vector<std::uint8_t> input_;
    bool atEnd_ = false;  // the file is read to its end
    bool ended_ = false;  // the decoder said the content is complete
};

}  // namespace tesselo
