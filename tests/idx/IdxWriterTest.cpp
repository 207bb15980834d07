// Saving: round trips in both byte orders, sets of several planes, and failures that must
// leave an existing file untouched.
#include "IdxReader.h"
#include "IdxWriter.h"

#include "Fixtures.h"
#include "OpenSet.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

Bytes heldBytes(const ImageSet& set) {
    return Bytes(set.ImageData->data(), set.ImageData->data() + set.ImageData->size());
}

std::size_t filesIn(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

}  // namespace

TEST(IdxWriter, RoundTripKeepsTheByteOrderOfTheFileRead) {
    const auto dir = freshDir("writer_round_trip");
    const Bytes data = patternData(4, 6);
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const ImageSet set =
            openSet(writeFile(dir / "in.idx", idxBytes(0x803, {4, 2, 3}, data, big)));
        const std::string out = (dir / "out.idx").string();
        ASSERT_TRUE(writeIdxFile(out, set).ok);
        const Bytes written = readFile(out);
        EXPECT_EQ(written, idxBytes(0x803, {4, 2, 3}, data, big));
        const Bytes start(written.begin(), written.begin() + 4);
        EXPECT_EQ(start, big ? (Bytes{0, 0, 8, 3}) : (Bytes{3, 8, 0, 0}));
        const ImageSet again = openSet(out);
        EXPECT_EQ(again.NumImages, 4u);
        EXPECT_EQ(heldBytes(again), data);
    }
}

TEST(IdxWriter, SeparateGreyPlanesSaveAsThatManyImages) {
    const auto dir = freshDir("writer_0x804_planes");
    const Bytes data = patternData(6, 4);  // 3 items of 2 planes of 2 x 2
    const ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x804, {3, 2, 2, 2}, data)));
    const std::string out = (dir / "out.idx").string();
    ASSERT_TRUE(writeIdxFile(out, set).ok);
    EXPECT_EQ(readFile(out), idxBytes(0x803, {6, 2, 2}, data));
}

TEST(IdxWriter, ThreePlaneImagesAreWrittenWhole) {
    const auto dir = freshDir("writer_rgb");
    const Bytes data = patternData(2, 3 * 4 * 5);
    const ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x804, {2, 3, 4, 5}, data)));
    const std::string out = (dir / "out.idx").string();
    ASSERT_TRUE(writeIdxFile(out, set).ok);
    EXPECT_EQ(readFile(out), idxBytes(0x803, {2, 12, 5}, data));
}

TEST(IdxWriter, AfterDeletionsOnlyTheRemainingImagesAreWritten) {
    const auto dir = freshDir("writer_fewer");
    const Bytes data = patternData(5, 4);
    ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x803, {5, 2, 2}, data)));
    set.NumImages = 2;
    const std::string out = (dir / "out.idx").string();
    ASSERT_TRUE(writeIdxFile(out, set).ok);
    EXPECT_EQ(readFile(out), idxBytes(0x803, {2, 2, 2}, Bytes(data.begin(), data.begin() + 8)));
}

TEST(IdxWriter, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
    const auto dir = freshDir("writer_rename_fails");
    const ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x803, {1, 1, 1}, {9})));
    std::filesystem::create_directory(dir / "taken");
    writeFile(dir / "taken" / "keep", {1, 2, 3});
    const std::size_t before = filesIn(dir);
    const SaveResult result = writeIdxFile((dir / "taken").string(), set);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.problem.find("taken"), std::string::npos);
    EXPECT_EQ(filesIn(dir), before);
    EXPECT_EQ(readFile(dir / "taken" / "keep"), (Bytes{1, 2, 3}));
}

TEST(IdxWriter, AMissingFolderIsReported) {
    const auto dir = freshDir("writer_no_folder");
    const ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x803, {1, 1, 1}, {9})));
    const SaveResult result = writeIdxFile((dir / "absent" / "out.idx").string(), set);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.problem.find("No such file or directory"), std::string::npos);
}

// A file-size limit makes the write fail part-way, as a full disk would.
TEST(IdxWriter, AWriteThatFailsPartWayLeavesTheOldFileUntouched) {
    const auto dir = freshDir("writer_write_fails");
    const ImageSet set = openSet(
        writeFile(dir / "in.idx", idxBytes(0x803, {100, 100, 100}, patternData(100, 10000))));
    const Bytes old{7, 7, 7};
    const std::string target = writeFile(dir / "target.idx", old);
    const std::size_t before = filesIn(dir);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const SaveResult result = writeIdxFile(target, set);
        _exit(!result.ok && result.problem.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should fail and say the file is too large";
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(filesIn(dir), before);
}
