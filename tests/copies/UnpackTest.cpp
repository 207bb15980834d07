// Unpacking: default names, byte-identical content, and nothing left by a failure.
#include "copies/Unpack.h"

#include "support/Compress.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Unpacks gzip, xz and plain files into fresh folders and checks the outcome, the bytes written
// and what remains after a failure. Most outputs are named by unpackedName, as a caller without a
// name of its own would do, or given outright when a collision or a missing folder is wanted. The
// last argument of unpack used here is force, which permits replacing a file and content that is
// not IDX. filesIn counts a folder's direct entries, so equal counts before and after show that no
// temporary file stayed.
std::size_t filesIn(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

}  // namespace

TEST(Unpack, TheOutputNameDropsTheCompressionOrAddsIdx) {
    // Only a final compression suffix goes, in either case of letters, and .idx is added when the
    // rest lacks it. Folders in the path stay.
    const std::pair<const char*, const char*> cases[] = {
        {"t10k-images-idx3-ubyte.gz", "t10k-images-idx3-ubyte.idx"},
        {"/data/set.idx.xz", "/data/set.idx"},
        {"set.IDX.GZ", "set.IDX"},
        {"train-images-idx3-ubyte", "train-images-idx3-ubyte.idx"},
        {"set.idx", "set.idx"},  // already unpacked: refused, it would be IN itself
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(unpackedName(in), out) << in;
}

TEST(Unpack, ContentComesOutByteForByte) {
    const auto dir = freshDir("unpack_content");
    const Bytes set = idxBytes(0x803, {50, 28, 28}, patternData(50, 784));
    // The plain input goes the same way as the packed ones. The names give a.idx, b.idx and
    // c-ubyte.idx, so no output meets an earlier one and force is not needed.
    const std::pair<const char*, Bytes> inputs[] = {
        {"a.gz", gzipBytes(set)}, {"b.xz", xzBytes(set)}, {"c-ubyte", set}};
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        const std::string in = writeFile(dir / name, bytes);
        ASSERT_EQ(unpack(in, unpackedName(in), false).outcome, Outcome::Done);
        EXPECT_EQ(readFile(unpackedName(in)), set);
    }
}

TEST(Unpack, FailuresLeaveNoOutputAndNoTemporaryFile) {
    const auto dir = freshDir("unpack_fails");
    Bytes gz = gzipBytes(patternData(10, 100));
    const Bytes cutGz(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2));
    // A gzip file ends in 4 bytes of CRC and 4 of length, so the sixth byte from the end lies in
    // the CRC. The data unpacks in full before the mismatch can be seen.
    gz[gz.size() - 6] ^= 0xFF;
    writeFile(dir / "crc.gz", gz);
    writeFile(dir / "cut.gz", cutGz);
    // Counted after both inputs are written, so that any extra entry at the end comes from unpack.
    const std::size_t before = filesIn(dir);
    for (const char* name : {"crc.gz", "cut.gz"}) {
        const Result<void> result =
            unpack((dir / name).string(), (dir / "out.idx").string(), false);
        EXPECT_EQ(result.outcome, Outcome::Unreadable) << name;
    }
    EXPECT_EQ(unpack((dir / "absent.gz").string(), (dir / "out.idx").string(), false).outcome,
              Outcome::Unreadable);
    EXPECT_EQ(filesIn(dir), before);

    const std::string plain = writeFile(dir / "plain.idx", {5});
    // Input and output are the same path here; force must not let the file be overwritten while it
    // is the source.
    EXPECT_EQ(unpack(plain, unpackedName(plain), true).outcome, Outcome::Usage);
    EXPECT_EQ(readFile(plain), Bytes{5});

    writeFile(dir / "taken.idx", {1});
    const std::string good = writeFile(dir / "good.gz", gzipBytes({1, 2, 3}));
    // These three bytes are no IDX file either, yet the outcome is about the taken name.
    EXPECT_EQ(unpack(good, (dir / "taken.idx").string(), false).outcome, Outcome::Unwritable);
    EXPECT_EQ(readFile(dir / "taken.idx"), Bytes{1});
    EXPECT_EQ(unpack(good, (dir / "taken.idx").string(), true).outcome, Outcome::Done);
    EXPECT_EQ(readFile(dir / "taken.idx"), (Bytes{1, 2, 3}));
    // Force replaces a file but does not create the folder for it.
    EXPECT_EQ(unpack(good, (dir / "no" / "folder.idx").string(), true).outcome,
              Outcome::Unwritable);
}

TEST(Unpack, ContentThatIsNoIdxFileIsUnpackedOnlyWhenForced) {
    const auto dir = freshDir("unpack_not_idx");
    const Bytes page{'<', 'h', 't', 'm', 'l', '>'};
    const std::string in = writeFile(dir / "t10k-images-idx3-ubyte.gz", gzipBytes(page));
    const auto out = dir / "out.idx";
    const Result<void> refused = unpack(in, out.string(), false);
    EXPECT_EQ(refused.outcome, Outcome::Problems);
    EXPECT_NE(refused.message.find("is not an IDX file"), std::string::npos) << refused.message;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(unpack(in, out.string(), true).outcome, Outcome::Done);
    EXPECT_EQ(readFile(out), page);
    // Both byte orders of the header count as IDX, so neither needs force.
    for (const bool big : {true, false}) {
        const Bytes set = idxBytes(0x803, {1, 1, 1}, {7}, big);
        const std::string packed = writeFile(dir / (big ? "big.xz" : "little.xz"), xzBytes(set));
        const auto unpacked = dir / (big ? "big.idx" : "little.idx");
        EXPECT_EQ(unpack(packed, unpacked.string(), false).outcome, Outcome::Done);
        EXPECT_EQ(readFile(unpacked), set);
    }
}
