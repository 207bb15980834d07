// Saving: round trips in both byte orders, sets of several planes, and failures that must
// leave an existing file untouched.
#include "idx/IdxReader.h"
#include "idx/IdxWriter.h"

#include "support/Fixtures.h"
#include "support/OpenSet.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Only for a set held in memory: ImageData is dereferenced unchecked, and a streamed set has none.
Bytes heldBytes(const ImageSet& set) {
    return Bytes(set.ImageData->data(), set.ImageData->data() + set.ImageData->size());
}

// Counts the direct entries of the folder; a subfolder is one entry whatever it holds. Comparing
// two counts shows whether a save left a temporary file behind.
std::size_t filesIn(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

}  // namespace

TEST(IdxWriter, WritesTheHeldSetAsAThreeDimensionFile) {
    const auto dir = freshDir("writer_table");
    struct Case {
        const char* name;
        std::uint32_t signature;
        std::vector<std::uint32_t> dims;
        bool bigEndian;
        Bytes data;
        std::uint32_t keep;                    // images left after deletions
        std::vector<std::uint32_t> savedDims;  // count, rows, columns
        // Remaining images times bytes per image, which is also how much of the input data the
        // saved file must hold.
        std::size_t savedBytes;
    };
    // Three images of two planes load as 3 * 2 = 6 grey images, and are saved as such. Images of
    // three planes of 4 rows become 3 * 4 = 12 rows of 5 columns, 2 * 12 * 5 = 120 bytes. The last
    // row keeps 2 of its 5 images, 2 * 4 = 8 bytes.
    const Case cases[] = {
        {"big-endian round trip", 0x803, {4, 2, 3}, true, patternData(4, 6), 4, {4, 2, 3}, 24},
        {"little-endian round trip", 0x803, {4, 2, 3}, false, patternData(4, 6), 4, {4, 2, 3}, 24},
        {"separate grey planes become that many images",
         0x804,
         {3, 2, 2, 2},
         true,
         patternData(6, 4),
         6,
         {6, 2, 2},
         24},
        {"three-plane images are written whole, planes stacked",
         0x804,
         {2, 3, 4, 5},
         true,
         patternData(2, 60),
         2,
         {2, 12, 5},
         120},
        {"after deletions only the remaining images",
         0x803,
         {5, 2, 2},
         true,
         patternData(5, 4),
         2,
         {2, 2, 2},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSet set =
            openSet(writeFile(dir / "in.idx", idxBytes(c.signature, c.dims, c.data, c.bigEndian)));
        // Stands in for the deletions: the buffer keeps its full length, so the writer has to go
        // by NumImages and not by the size of ImageData.
        set.NumImages = c.keep;
        // The same name in each round, so from the second case on the save replaces an existing
        // file.
        const std::string out = (dir / "out.idx").string();
        ASSERT_TRUE(writeIdxFile(out, set).ok());
        const Bytes kept(c.data.begin(),
                         c.data.begin() + static_cast<std::ptrdiff_t>(c.savedBytes));
        const Bytes written = readFile(out);
        EXPECT_EQ(written, idxBytes(0x803, c.savedDims, kept, c.bigEndian));
        // Spells out the magic word by hand, so the byte order is also checked without the help of
        // idxBytes.
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 4),
                  c.bigEndian ? (Bytes{0, 0, 8, 3}) : (Bytes{3, 8, 0, 0}));
        // Reads the saved file back through the loader, which must find the same images under the
        // new shape.
        const ImageSet again = openSet(out);
        EXPECT_EQ(again.NumImages, c.savedDims[0]);
        EXPECT_EQ(heldBytes(again), kept);
    }
}

TEST(IdxWriter, OldRgbShapeStillSavesTheImagesAsStored) {
    const auto dir = freshDir("writer_old_rgb");
    const Bytes data = patternData(2, 4 * 5);
    const std::string in = writeFile(dir / "in.idx", idxBytes(0x803, {2, 5, 4}, data));
    ImageSet set = openSet(in);
    // Only the shape fields change, not the data. Three planes of 1 row cover 3 of the 5 stored
    // rows, so a save computed from Channels and SizeY would lose 2 * 4 = 8 bytes of each image.
    set.Channels = 3;  // what "Old RGB" makes of 5 rows: three planes of 1 row
    set.SizeY = 1;
    const std::string out = (dir / "out.idx").string();
    ASSERT_TRUE(writeIdxFile(out, set).ok());
    EXPECT_EQ(readFile(out), readFile(in));
}

TEST(IdxWriter, ASaveToASymbolicLinkWritesItsTargetAndKeepsTheLink) {
    const auto dir = freshDir("writer_link");
    std::filesystem::create_directory(dir / "real");
    const ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x803, {1, 1, 2}, {4, 5})));
    const Bytes saved = idxBytes(0x803, {1, 1, 2}, {4, 5});
    struct Case {
        const char* name;
        // A relative path is resolved from the folder of the link, not from the working directory.
        std::filesystem::path linkTo;  // as stored in the link
        std::filesystem::path target;  // the file that must receive the save
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link", "real/a.idx", dir / "real" / "a.idx", true},
        {"absolute link", dir / "real" / "b.idx", dir / "real" / "b.idx", true},
        {"dangling link", "real/new.idx", dir / "real" / "new.idx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts other content in the target first, so that a save which never reached it is
        // noticed.
        if (c.targetExists) writeFile(c.target, {9, 9, 9});
        const auto link = dir / "link.idx";
        // Removes the link and not the file it points to; in the first round there is nothing to
        // remove, which is no error.
        std::filesystem::remove(link);
        std::filesystem::create_symlink(c.linkTo, link);
        ASSERT_TRUE(writeIdxFile(link.string(), set).ok());
        // Renaming a finished file onto the link's own path would replace the link with a regular
        // file.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), c.linkTo);
        EXPECT_EQ(readFile(c.target), saved);
    }
    // Nothing is left beside the targets but the targets.
    EXPECT_EQ(filesIn(dir / "real"), 3u);
}

TEST(IdxWriter, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
    const auto dir = freshDir("writer_rename_fails");
    const ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x803, {1, 1, 1}, {9})));
    // A file can't be renamed onto a directory, so the save gets as far as its last step and fails
    // there.
    std::filesystem::create_directory(dir / "taken");
    writeFile(dir / "taken" / "keep", {1, 2, 3});
    const std::size_t before = filesIn(dir);
    const Result<void> result = writeIdxFile((dir / "taken").string(), set);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.message.find("taken"), std::string::npos);
    // The temporary file has to be removed on this path too, or the folder would hold one entry
    // more.
    EXPECT_EQ(filesIn(dir), before);
    EXPECT_EQ(readFile(dir / "taken" / "keep"), (Bytes{1, 2, 3}));
}

TEST(IdxWriter, AMissingFolderIsReported) {
    const auto dir = freshDir("writer_no_folder");
    const ImageSet set = openSet(writeFile(dir / "in.idx", idxBytes(0x803, {1, 1, 1}, {9})));
    const Result<void> result = writeIdxFile((dir / "absent" / "out.idx").string(), set);
    EXPECT_FALSE(result.ok());
    // The system's own text for the error, so the message must pass on the reason and not just the
    // fact of failing.
    EXPECT_NE(result.message.find("No such file or directory"), std::string::npos);
}

// A file-size limit makes the write fail part-way, as a full disk would.
TEST(IdxWriter, AWriteThatFailsPartWayLeavesTheOldFileUntouched) {
    const auto dir = freshDir("writer_write_fails");
    const ImageSet set = openSet(
        writeFile(dir / "in.idx", idxBytes(0x803, {100, 100, 100}, patternData(100, 10000))));
    const Bytes old{7, 7, 7};
    const std::string target = writeFile(dir / "target.idx", old);
    const std::size_t before = filesIn(dir);

    // The size limit and the ignored signal apply to a whole process, so a child takes them and
    // the test process can go on writing files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that
        // writeIdxFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes against 1,000,000 of image data, so the save can't complete.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Result<void> result = writeIdxFile(target, set);
        // A failed expectation in the child would not reach the parent, so the exit code carries
        // the answer. _exit also skips the exit handlers and buffered output the child inherited.
        _exit(!result.ok() && result.message.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    // The files may be inspected only once the child has finished with them.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should fail and say the file is too large";
    EXPECT_EQ(readFile(target), old);
    // An equal count shows that the half-written file was removed as well.
    EXPECT_EQ(filesIn(dir), before);
}
