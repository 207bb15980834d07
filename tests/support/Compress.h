// Compressed fixtures made in memory: gzip (zlib) and xz (liblzma).
#pragma once

#include "support/Fixtures.h"

#include <lzma.h>
#include <zlib.h>

#include <stdexcept>

namespace tesselo::fixtures {

// At `level` 0 the data is stored as it is, so that a test can change one byte of it.
inline Bytes gzipAtLevel(const Bytes& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline Bytes gzipBytes(const Bytes& data) {
    return gzipAtLevel(data, 6);
}

inline Bytes xzBytes(const Bytes& data) {
    Bytes out(lzma_stream_buffer_bound(data.size()));
    std::size_t size = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), out.data(),
                                &size, out.size()) != LZMA_OK)
        throw std::runtime_error("lzma_easy_buffer_encode");
    out.resize(size);
    return out;
}

}  // namespace tesselo::fixtures
