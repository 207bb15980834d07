// Inflating gzip with zlib's automatic header detection; a file of several members (as
// `cat a.gz b.gz` makes) reads as their contents one after the other.
#include "compressed/GzipSource.h"

#include <algorithm>
#include <limits>

namespace tesselo {

GzipSource::GzipSource(InputFile file) : file_(std::move(file)), input_(std::size_t{1} << 16) {
    if (inflateInit2(&stream_, 15 + 32) != Z_OK) {
        fail("there is not enough memory to decompress the gzip stream");
        ended_ = true;
    }
}

GzipSource::~GzipSource() {
    inflateEnd(&stream_);
}

bool GzipSource::refill() {
    const std::size_t got = file_.read(input_);
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(got);
    return got > 0;
}

std::size_t GzipSource::read(std::span<std::uint8_t> bytes) {
    // zlib counts what it may write in 32 bits: a larger read is a shorter one, and the
    // caller reads on.
    bytes = bytes.first(std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max()));
    stream_.next_out = bytes.data();
    stream_.avail_out = static_cast<uInt>(bytes.size());
    while (!ended_ && stream_.avail_out > 0) {
        if (stream_.avail_in == 0 && !refill()) {
            if (inMember_) fail("the gzip stream is cut short");
            ended_ = true;
            break;
        }
        inMember_ = true;
        const int result = inflate(&stream_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            inMember_ = false;
            inflateReset(&stream_);
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            fail(std::string("the gzip stream is damaged (") +
                 (stream_.msg ? stream_.msg : "unknown error") + ")");
            ended_ = true;
        }
    }
    return bytes.size() - stream_.avail_out;
}

}  // namespace tesselo
