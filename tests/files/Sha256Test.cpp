// SHA-256 against sha256sum on the lengths where the padding changes, and a file's hash taken
// from the bytes a reader reads, whatever it reads and skips.
#include "files/InputFile.h"
#include "files/Sha256.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

std::string firstWord(const std::string& text) {
    return text.substr(0, text.find(' '));
}

}  // namespace

TEST(Sha256, AgreesWithSha256sumAcrossEveryPaddingCase) {
    const auto dir = freshDir("files_sha256");
    // 55 and 56 bytes: the length still fits the last block, or needs one more; 63, 64 and
    // 65 around a block; 1,000,003: many blocks and a file read in pieces.
    for (const std::size_t length :
         {0u, 1u, 3u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 1000003u}) {
        const std::string path =
            writeFile(dir / ("f" + std::to_string(length)), patternData(1, length));
        const Result<std::string> read = sha256OfFile(path);
        ASSERT_TRUE(read.ok());
        const std::string& hex = *read;
        const Ran sum = runShell("sha256sum " + quoted(path));
        ASSERT_EQ(sum.exit, 0);
        EXPECT_EQ(hex, firstWord(sum.out)) << length << " bytes";
        EXPECT_EQ(hex.size(), 64u);
    }
}

TEST(Sha256, TakesBytesInAnyPieces) {
    const Bytes data = patternData(1, 300);
    Sha256 whole;
    whole.add(data);
    const std::string expected = whole.hex();
    for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u, 200u}) {
        Sha256 pieces;
        for (std::size_t at = 0; at < data.size(); at += piece)
            pieces.add(std::span(data).subspan(at, std::min(piece, data.size() - at)));
        EXPECT_EQ(pieces.hex(), expected) << piece;
    }
}

TEST(Sha256, RefusesWhatIsNoRegularFile) {
    const auto dir = freshDir("files_sha256_refusals");
    EXPECT_EQ(sha256OfFile((dir / "missing").string()).status().outcome, Outcome::Unreadable);
    EXPECT_EQ(sha256OfFile(dir.string()).status().outcome, Outcome::Unreadable);
}

// A reader that reads in pieces, seeks past bytes and reads some again after going back to
// the start still hands the tap every byte once, in order: what it passed over is read for
// the tap alone.
TEST(InputFile, TheTapSeesEveryByteOnceInOrder) {
    const auto dir = freshDir("files_tap");
    const Bytes data = patternData(1, 200000);
    const std::string path = writeFile(dir / "data", data);
    Result<InputFile> opened = InputFile::open(path);
    ASSERT_TRUE(opened.ok());
    InputFile file = std::move(opened).value();
    Bytes seen;
    file.tap([&seen](std::span<const std::uint8_t> bytes) {
        seen.insert(seen.end(), bytes.begin(), bytes.end());
    });
    Bytes piece(1000);
    EXPECT_EQ(file.read(piece), 1000u);
    ASSERT_TRUE(file.seekForward(150000));  // 150,000 bytes passed over
    EXPECT_EQ(file.read(piece), 1000u);
    EXPECT_EQ(Bytes(seen.begin(), seen.end()), Bytes(data.begin(), data.begin() + 152000));
    ASSERT_TRUE(file.seekStart());
    EXPECT_EQ(file.read(piece), 1000u);  // read again: handed over already
    EXPECT_EQ(seen.size(), 152000u);
    InputFile moved = std::move(file);  // the tap goes with the file
    ASSERT_TRUE(moved.seekForward(151000));
    Bytes rest(100000);
    EXPECT_EQ(moved.read(rest), 48000u);
    EXPECT_EQ(seen, data);
}
