// liblzma's stream decoder with no memory limit beyond what xz files declare, checking
// every block's integrity check.
#include "compressed/XzSource.h"

#include <string>

namespace tesselo {

namespace {

// liblzma's codes in words.
std::string why(lzma_ret result) {
    switch (result) {
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            return "there is not enough memory to decompress the xz stream";
        case LZMA_FORMAT_ERROR:
            return "the content is not an xz stream";
        case LZMA_OPTIONS_ERROR:
            return "the xz stream uses options this reader does not know";
        case LZMA_DATA_ERROR:
            return "the xz stream is damaged: its data or an integrity check is wrong";
        case LZMA_BUF_ERROR:
            return "the xz stream is cut short";
        default:
            return "the xz stream cannot be read (liblzma code " +
                   std::to_string(static_cast<int>(result)) + ")";
    }
}

}  // namespace

// The 64 KiB input buffer is allocated once and refilled in place by read(), so memory for the
// file's stored bytes does not grow with its size.
XzSource::XzSource(InputFile file) : file_(std::move(file)), input_(std::size_t{1} << 16) {
    // Told of an integrity check it cannot verify, the decoder goes on when asked again.
    const std::uint32_t flags = LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK;
    // UINT64_MAX turns liblzma's memory limit off. When the decoder cannot be set up, ended_ keeps
    // read() from ever calling it.
    if (const lzma_ret r = lzma_stream_decoder(&stream_, UINT64_MAX, flags); r != LZMA_OK) {
        fail(why(r));
        ended_ = true;
    }
}

XzSource::~XzSource() {
    // Works after a failed setup too, because stream_ starts as LZMA_STREAM_INIT.
    lzma_end(&stream_);
}

std::size_t XzSource::read(std::span<std::uint8_t> bytes) {
    stream_.next_out = bytes.data();
    stream_.avail_out = bytes.size();
    while (!ended_ && stream_.avail_out > 0) {
        // Refill only once the decoder has used up the buffer: next_in points into input_, and
        // reading earlier would overwrite bytes still waiting.
        if (stream_.avail_in == 0 && !atEnd_) {
            const std::size_t got = file_.read(input_);
            stream_.next_in = input_.data();
            stream_.avail_in = got;
            atEnd_ = got == 0;
        }
        // With LZMA_CONCATENATED another stream may follow, so the decoder reports LZMA_STREAM_END
        // only after LZMA_FINISH has told it that no input is left.
        const lzma_ret result = lzma_code(&stream_, atEnd_ ? LZMA_FINISH : LZMA_RUN);
        if (result == LZMA_STREAM_END) {
            ended_ = true;
        } else if (result == LZMA_UNSUPPORTED_CHECK) {
            warn(
                "the xz stream's integrity check is of a kind this reader cannot verify; "
                "its data was read unverified");
        } else if ((result == LZMA_BUF_ERROR && atEnd_) ||
                   (result != LZMA_OK && result != LZMA_BUF_ERROR)) {
            // LZMA_BUF_ERROR means no progress was possible. Before the end of the file the loop
            // goes round for more input; after it, the stream is cut short.
            fail(why(result));
            ended_ = true;
        }
    }
    // Bytes decoded before a failure still count, so a short result needs a look at status().
    return bytes.size() - stream_.avail_out;
}

}  // namespace tesselo
