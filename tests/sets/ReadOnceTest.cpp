// An input read once for its images or labels and its facts as stored: the same images and
// labels as the readers that read only them, and the SHA-256 of the file as stored, plain or
// compressed; what those readers refuse is refused alike.
#include "files/Sha256.h"
#include "sets/HeldImages.h"
#include "sets/LabelsFile.h"
#include "sets/ReadOnce.h"
#include "support/Compress.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

struct Stored {
    const char* name;
    Compression compression;
    Bytes (*pack)(const Bytes&);
};

const Stored kStored[] = {
    {"plain", Compression::None, [](const Bytes& b) { return b; }},
    {"gzip", Compression::Gzip, gzipBytes},
    {"xz", Compression::Xz, xzBytes},
};

}  // namespace

TEST(ReadOnce, ImagesAndLabelsComeWithTheFileAsStored) {
    const auto dir = freshDir("sets_read_once");
    // Large enough that a compressed file is read in many pieces.
    const Bytes images = patternData(3000, 28 * 28);
    Bytes labels(3000);
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = static_cast<std::uint8_t>(i % 10);
    for (const Stored& s : kStored) {
        const std::string imagesPath = writeFile(dir / (std::string(s.name) + "-images"),
                                                 s.pack(idxBytes(0x803, {3000, 28, 28}, images)));
        const std::string labelsPath = writeFile(dir / (std::string(s.name) + "-labels"),
                                                 s.pack(idxBytes(0x801, {3000}, labels)));
        const Result<HeldFile> held = holdImagesOnce(imagesPath);
        ASSERT_TRUE(held.ok()) << s.name << ": " << held.error().message;
        EXPECT_EQ(held->images.bytes, images) << s.name;
        EXPECT_EQ(held->images.count, 3000u);
        EXPECT_EQ(held->stored.compression, s.compression);
        EXPECT_EQ(held->stored.size, readFile(imagesPath).size());
        EXPECT_EQ(held->stored.header.Signature, 0x803u);
        EXPECT_EQ(held->stored.sha256, *sha256OfFile(imagesPath)) << s.name;
        const Result<LabelsRead> read = readLabelsOnce(labelsPath, 3000);
        ASSERT_TRUE(read.ok()) << s.name << ": " << read.error().message;
        EXPECT_EQ(read->labels, labels) << s.name;
        EXPECT_EQ(read->stored.header.Signature, 0x801u);
        EXPECT_EQ(read->stored.sha256, *sha256OfFile(labelsPath)) << s.name;
    }
}

TEST(ReadOnce, RefusesWhatTheOtherReadersRefuse) {
    const auto dir = freshDir("sets_read_once_refusals");
    const Bytes images = patternData(20, 16);
    Bytes cut = gzipBytes(idxBytes(0x803, {20, 4, 4}, images));
    cut.resize(cut.size() - 12);  // the stream ends before its images and checksum
    Bytes longer = idxBytes(0x803, {20, 4, 4}, images);
    longer.push_back(7);  // data goes on past the last image
    const std::string paths[] = {
        (dir / "missing").string(),
        dir.string(),
        writeFile(dir / "cut.gz", cut),
        writeFile(dir / "longer", longer),
        writeFile(dir / "labels", idxBytes(0x801, {20}, Bytes(20, 1))),
    };
    for (const std::string& path : paths) {
        const Result<HeldFile> once = holdImagesOnce(path);
        const Result<HeldImages> alone = holdImages(path);
        ASSERT_FALSE(alone.ok()) << path;
        ASSERT_FALSE(once.ok()) << path;
        EXPECT_EQ(once.error().outcome, alone.error().outcome) << path;
        EXPECT_EQ(once.error().message, alone.error().message) << path;
    }
    const std::string labels = writeFile(dir / "labels-of-19", idxBytes(0x801, {19}, Bytes(19, 1)));
    for (const std::string& path : {labels, paths[0], paths[3]}) {
        const Result<LabelsRead> once = readLabelsOnce(path, 20);
        const Result<std::vector<std::uint8_t>> alone = readLabelsOf(path, 20);
        ASSERT_FALSE(alone.ok()) << path;
        ASSERT_FALSE(once.ok()) << path;
        EXPECT_EQ(once.error().outcome, alone.error().outcome) << path;
        EXPECT_EQ(once.error().message, alone.error().message) << path;
    }
}
