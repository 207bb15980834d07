// Plain, gzip and xz files read as one stream: told by content, several members, damaged
// and cut streams.
#include "compressed/ByteSource.h"

#include "support/Compress.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// The whole content, read in pieces of `piece` bytes.
Bytes readAll(const std::string& path, std::size_t piece = 1000) {
    // Opens the file anew on each call, so calls with different piece sizes each start from its
    // first byte. A file that cannot be opened throws, which fails the test with the source's own
    // message.
    OpenedSource opened = openSource(path);
    if (!opened.source) throw std::runtime_error(opened.status.message);
    Bytes all, chunk(piece);
    // readFully gives 0 at the end and also once a stream has failed, so a failure shows here as
    // missing bytes; callers must compare the result with the whole expected content.
    for (std::size_t n; (n = readFully(*opened.source, chunk)) > 0;)
        all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    return all;
}

}  // namespace

TEST(ByteSource, EachCompressionIsToldByItsContentAndReadWhole) {
    const auto dir = freshDir("source_kinds");
    const Bytes data = patternData(300, 1001);
    struct Case {
        const char* name;
        Bytes bytes;
        Compression compression;
    };
    const Case cases[] = {
        {"plain.gz", data, Compression::None},  // the name does not decide
        {"packed.idx", gzipBytes(data), Compression::Gzip},
        {"packed.bin", xzBytes(data), Compression::Xz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(dir / c.name, c.bytes);
        EXPECT_EQ(openSource(path).compression, c.compression);
        EXPECT_EQ(readAll(path), data);
        // 300 x 1001 bytes are 42,900 pieces of exactly 7, so the last piece is full and the end
        // is seen only in a further read of 0 bytes. Pieces of 1000 end in a short one of 300
        // instead.
        EXPECT_EQ(readAll(path, 7), data);
    }
}

TEST(ByteSource, MembersAndStreamsFollowOneAnother) {
    const auto dir = freshDir("source_members");
    const Bytes a = patternData(3, 100), b = patternData(5, 77);
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    Bytes gz = gzipBytes(a), gzB = gzipBytes(b), xz = xzBytes(a), xzB = xzBytes(b);
    gz.insert(gz.end(), gzB.begin(), gzB.end());
    xz.insert(xz.end(), xzB.begin(), xzB.end());
    // A reader that stopped at the end of the first member would return 300 of the 685 bytes.
    EXPECT_EQ(readAll(writeFile(dir / "two.gz", gz)), both);
    EXPECT_EQ(readAll(writeFile(dir / "two.xz", xz)), both);
}

TEST(ByteSource, DamagedAndCutStreamsAreRefused) {
    const auto dir = freshDir("source_damaged");
    const Bytes data = patternData(100, 100);
    Bytes badCrc = gzipBytes(data);
    // The trailer's last four bytes hold the length and the four before them the CRC, so size - 6
    // is the third CRC byte. The data itself still unpacks; only the final check can fail.
    badCrc[badCrc.size() - 6] ^= 0xFF;  // the CRC-32 in the gzip trailer
    Bytes badXz = xzBytes(data);
    badXz[badXz.size() / 2] ^= 0xFF;
    const Bytes gz = gzipBytes(data), xz = xzBytes(data);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    // Cutting 10 bytes from the xz file leaves 2 of its 12-byte footer: every data block is
    // complete, yet the stream must still be refused. The two bytes of the last case are just the
    // gzip magic, enough to choose the decoder.
    const Case cases[] = {
        {"crc.gz", badCrc, "the gzip stream is damaged (incorrect data check)"},
        {"middle.xz", badXz, "the xz stream is damaged: its data or an integrity check is wrong"},
        {"cut.gz", Bytes(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2)),
         "the gzip stream is cut short"},
        {"cut.xz", Bytes(xz.begin(), xz.end() - 10), "the xz stream is cut short"},
        {"header-only.gz", Bytes{0x1F, 0x8B}, "the gzip stream is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedSource opened = openSource(writeFile(dir / c.name, c.bytes));
        // Damage does not stop the opening; it shows in the status once the reads give 0.
        ASSERT_TRUE(opened.source);
        Bytes chunk(1000);
        while (readFully(*opened.source, chunk) > 0) {
        }
        EXPECT_EQ(opened.source->status().outcome, Outcome::Unreadable);
        EXPECT_EQ(opened.source->status().message, c.says);
        EXPECT_EQ(opened.source->read(chunk), 0u);  // and stays failed
    }
}

TEST(ByteSource, AnXzCheckThatCannotBeVerifiedIsReadWithAWarning) {
    // Check type 4 (CRC-64) becomes 5, reserved but of the same 8-byte size, in the stream
    // header and footer, each with its CRC-32 made anew.
    const Bytes data = patternData(10, 100);
    Bytes xz = xzBytes(data);
    ASSERT_EQ(xz[7], 0x04);
    // The flag is changed before the sum is taken, since the CRC covers it: bytes 6 to 7 in the
    // header, the 6 bytes from size - 8 to size - 3 in the footer. The sum is stored low byte
    // first.
    const auto restamp = [&xz](std::size_t flags, std::size_t crc, std::size_t from) {
        xz[flags] = 0x05;
        const uLong sum = crc32(0, xz.data() + from, static_cast<uInt>(flags + 1 - from));
        for (int k = 0; k < 4; ++k) xz[crc + k] = static_cast<std::uint8_t>(sum >> (8 * k));
    };
    restamp(7, 8, 6);                                       // header: flags, then CRC-32
    restamp(xz.size() - 3, xz.size() - 12, xz.size() - 8);  // footer: CRC-32, size, flags
    OpenedSource opened = openSource(writeFile(freshDir("source_check") / "odd.xz", xz));
    ASSERT_TRUE(opened.source);
    // The spare byte makes readFully ask past the last byte, so the stream's end is reached before
    // the status is checked.
    Bytes all(data.size() + 1);
    EXPECT_EQ(readFully(*opened.source, all), data.size());
    EXPECT_TRUE(opened.source->status().ok()) << opened.source->status().message;
    EXPECT_NE(opened.source->warning().find("cannot verify"), std::string::npos);
    EXPECT_EQ(Bytes(all.begin(), all.end() - 1), data);
}

TEST(ByteSource, AMissingFileSaysWhy) {
    const OpenedSource opened = openSource(freshDir("source_missing") / "absent.gz");
    EXPECT_FALSE(opened.source);
    EXPECT_EQ(opened.status.outcome, Outcome::Unreadable);
    EXPECT_EQ(opened.status.message, "No such file or directory");
}
