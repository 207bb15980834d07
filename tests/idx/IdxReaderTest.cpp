// Reading whole files: held against streamed, truncated data, files that do not open, and
// replacing one open set by another.
#include "idx/IdxReader.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Counts this process's open .idx files through Linux's /proc, where each descriptor is a symbolic
// link to what it has open. The extension keeps out the standard streams and the descriptor used
// to list the folder itself.
int openFileCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a link that can't be read is skipped instead of throwing out of the
        // test.
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.extension() == ".idx") ++count;
    }
    return count;
}

}  // namespace

TEST(IdxReader, HeldAtTheLimitAndStreamedOneByteAbove) {
    const auto dir = freshDir("reader_limit");
    // 10000 * 1000 is 10,000,000 bytes, the most that is held in memory. The second file uses
    // images of one byte so that its total can be exactly one more.
    const Bytes atLimit = patternData(10000, 1000);
    const std::string held =
        writeFile(dir / "held.idx", idxBytes(0x803, {10000, 1000, 1}, atLimit));
    const std::string streamed = writeFile(
        dir / "streamed.idx", idxBytes(0x803, {10000001, 1, 1}, patternData(10000001, 1)));

    IdxLoad a = readIdxFile(held);
    ASSERT_TRUE(a.accepted());
    ASSERT_TRUE(a.ImageData.has_value());
    EXPECT_FALSE(a.Streaming);
    EXPECT_FALSE(static_cast<bool>(a.StreamFile));
    // Compares only as many bytes as were written, so it relies on the held data being at least
    // that long.
    EXPECT_TRUE(std::equal(atLimit.begin(), atLimit.end(), a.ImageData->data()));

    IdxLoad b = readIdxFile(streamed);
    ASSERT_TRUE(b.accepted());
    EXPECT_FALSE(b.ImageData.has_value());
    EXPECT_TRUE(b.Streaming);
    EXPECT_TRUE(static_cast<bool>(b.StreamFile));
    EXPECT_EQ(b.header.geometry.NumImages, 10000001u);
}

TEST(IdxReader, BothByteOrdersHoldTheSameImages) {
    const auto dir = freshDir("reader_orders");
    const Bytes data = patternData(3, 12);
    IdxLoad big = readIdxFile(writeFile(dir / "big.idx", idxBytes(0x803, {3, 3, 4}, data, true)));
    IdxLoad little =
        readIdxFile(writeFile(dir / "little.idx", idxBytes(0x803, {3, 3, 4}, data, false)));
    // Fatal, because ImageData is dereferenced below.
    ASSERT_TRUE(big.accepted() && little.accepted());
    EXPECT_TRUE(big.header.SwapBytes);
    EXPECT_FALSE(little.header.SwapBytes);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), big.ImageData->data()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), little.ImageData->data()));
}

TEST(IdxReader, TruncatedDataKeepsTheWholeImagesAndSaysSo) {
    const auto dir = freshDir("reader_truncated");
    const Bytes data = patternData(5, 6);
    // 22 of the 30 announced bytes: 3 * 6 = 18 for the whole images and 4 of the fourth.
    const Bytes cut(data.begin(), data.begin() + 6 * 3 + 4);  // three whole images and a piece
    IdxLoad held = readIdxFile(writeFile(dir / "held.idx", idxBytes(0x803, {5, 2, 3}, cut)));
    // A short file is still accepted. The shortfall is reported in data, while the header's count
    // is lowered to the images that are there.
    ASSERT_TRUE(held.accepted());
    EXPECT_EQ(held.header.geometry.NumImages, 3u);
    EXPECT_EQ(held.ImageData->size(), 18u);
    EXPECT_EQ(held.header.report.back(),
              "The header announces 5 images; the file holds 3 whole images.");
    EXPECT_EQ(held.data.outcome, Outcome::Problems);
    EXPECT_EQ(held.data.message,
              "This file ends before the images its header announces: it holds 3 whole images "
              "of 5. Only those are shown.");

    // The data present is 10,000,000 bytes, which alone would fit the limit. Streaming is still
    // expected, so the choice follows the 20,000,000 bytes announced.
    const Bytes bigCut = patternData(100, 100000);  // announces 200 images of 100,000 bytes
    IdxLoad streamed =
        readIdxFile(writeFile(dir / "streamed.idx", idxBytes(0x803, {200, 1000, 100}, bigCut)));
    ASSERT_TRUE(streamed.accepted());
    EXPECT_TRUE(streamed.Streaming);
    EXPECT_EQ(streamed.header.geometry.NumImages, 100u);
    EXPECT_EQ(streamed.header.report.back(),
              "The header announces 200 images; the file holds 100 whole images.");
    EXPECT_NE(streamed.data.message.find("holds 100 whole images of 200"), std::string::npos);

    IdxLoad whole = readIdxFile(writeFile(dir / "whole.idx", idxBytes(0x803, {5, 2, 3}, data)));
    EXPECT_TRUE(whole.data.ok());
    EXPECT_TRUE(whole.data.message.empty());
}

TEST(IdxReader, AFileThatDoesNotOpenSaysWhichAndWhy) {
    const auto dir = freshDir("reader_missing");
    // One path doesn't exist and the other is a folder. Both have to fail at opening, with the
    // path in the message.
    for (const std::string& path : {(dir / "absent.idx").string(), dir.string()}) {
        SCOPED_TRACE(path);
        const IdxLoad load = readIdxFile(path);
        EXPECT_EQ(load.opening.outcome, Outcome::Unreadable);
        EXPECT_NE(load.opening.message.find(path), std::string::npos);
        EXPECT_NE(load.opening.message.find(": "), std::string::npos);
    }
}

TEST(IdxReader, RejectedHeadersReadNoData) {
    const auto dir = freshDir("reader_rejected");
    const IdxLoad load =
        readIdxFile(writeFile(dir / "labels.idx", idxBytes(0x801, {3}, {1, 2, 3})));
    // Opening and accepting are separate results: the file opened, and its header was then
    // refused, so neither storage may be filled.
    EXPECT_TRUE(load.opening.ok());
    EXPECT_FALSE(load.accepted());
    EXPECT_FALSE(load.ImageData.has_value());
    EXPECT_FALSE(static_cast<bool>(load.StreamFile));
}

TEST(IdxReader, ASecondStreamedSetLeavesExactlyOneFileOpen) {
    const auto dir = freshDir("reader_two_streams");
    // The content of the whole file, data included: 11 images of 1,000,000 bytes, enough to be
    // streamed.
    const Bytes header = idxBytes(0x803, {11, 1000, 1000}, patternData(11, 1000000));
    // Lives across both rounds, so the second adoptStorage meets the stream of the first.
    ImageSet set;
    for (const char* name : {"first.idx", "second.idx"}) {
        IdxLoad load = readIdxFile(writeFile(dir / name, header));
        ASSERT_TRUE(load.Streaming);
        applyGeometry(set, load.header.geometry);
        adoptStorage(set, load);
    }
    // Both loads are destroyed by now, so the one open file belongs to the set. Two would mean the
    // first stream was never closed, none that the set lost its own.
    EXPECT_EQ(openFileCount(), 1);
    EXPECT_TRUE(set.Streaming);
    EXPECT_EQ(set.NumDims, 3u);
    EXPECT_EQ(set.ImageSize, 1000000u);
}

TEST(IdxReader, AcceptingAHeldSetClosesThePreviousStream) {
    const auto dir = freshDir("reader_stream_then_held");
    ImageSet set;
    IdxLoad first = readIdxFile(
        writeFile(dir / "big.idx", idxBytes(0x803, {11, 1000, 1000}, patternData(11, 1000000))));
    // The geometry isn't applied, since only the open stream matters for this step.
    adoptStorage(set, first);
    IdxLoad second = readIdxFile(
        writeFile(dir / "small.idx", idxBytes(0x804, {2, 3, 2, 2}, patternData(2, 12))));
    applyGeometry(set, second.header.geometry);
    adoptStorage(set, second);
    // The first load is still in scope, so adoptStorage must have taken the stream out of it, and
    // the second call must have closed it.
    EXPECT_EQ(openFileCount(), 0);
    EXPECT_FALSE(set.Streaming);
    ASSERT_TRUE(set.ImageData.has_value());
    // 2 images of 3 planes of 2 * 2 bytes: 24.
    EXPECT_EQ(set.ImageData->size(), 24u);
    EXPECT_EQ(set.Channels, 3u);
    EXPECT_EQ(set.NumDims, 4u);
}
