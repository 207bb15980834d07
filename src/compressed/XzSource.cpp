// liblzma's stream decoder with no memory limit beyond what xz files declare, checking
// every block's integrity check.
#include "compressed/XzSource.h"

#include <string>

namespace tesselo {

XzSource::XzSource(InputFile file) : file_(std::move(file)), input_(std::size_t{1} << 16) {
    if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
        throw CorruptStream("liblzma cannot start");
}

XzSource::~XzSource() {
    lzma_end(&stream_);
}

std::size_t XzSource::read(std::span<std::uint8_t> bytes) {
    stream_.next_out = bytes.data();
    stream_.avail_out = bytes.size();
    while (!ended_ && stream_.avail_out > 0) {
        if (stream_.avail_in == 0 && !atEnd_) {
            const std::size_t got = file_.read(input_);
            stream_.next_in = input_.data();
            stream_.avail_in = got;
            atEnd_ = got == 0;
        }
        const lzma_ret result = lzma_code(&stream_, atEnd_ ? LZMA_FINISH : LZMA_RUN);
        if (result == LZMA_STREAM_END) {
            ended_ = true;
        } else if (result == LZMA_BUF_ERROR && atEnd_) {
            throw CorruptStream("the xz stream is cut short");
        } else if (result != LZMA_OK && result != LZMA_BUF_ERROR) {
            throw CorruptStream("the xz stream is damaged (liblzma error " +
                                std::to_string(static_cast<int>(result)) + ")");
        }
    }
    return bytes.size() - stream_.avail_out;
}

}  // namespace tesselo
