// Pictures in and out: export then import gives back the same files; hostile folders are
// refused with their reason and leave nothing.
#include "imageio/QtPictureCodec.h"
#include "jobs/Import.h"
#include "jobs/PngExport.h"

#include "support/Fixtures.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

Bytes labelFile(const Bytes& labels) {
    return idxBytes(0x801, {static_cast<std::uint32_t>(labels.size())}, labels);
}

void savePicture(const std::filesystem::path& path, int w, int h, QImage::Format format) {
    std::filesystem::create_directories(path.parent_path());
    QImage picture(w, h, format);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
}

}  // namespace

TEST(RoundTrip, ExportThenImportGivesTheSameFiles) {
    struct Case {
        const char* name;
        Bytes images;
        Bytes labels;
    };
    // Distinct bytes everywhere, so a swap of rows and columns, of planes or of labels shows.
    const Case cases[] = {
        {"grey, 3 rows of 5", idxBytes(0x803, {4, 3, 5}, patternData(4, 15)), {3, 0, 3, 12}},
        {"three planes", idxBytes(0x804, {3, 3, 2, 4}, patternData(3, 24)), {1, 2, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("round_trip");
        const std::string images = writeFile(dir / "set.idx", c.images);
        const std::string labels = writeFile(dir / "labels.idx", labelFile(c.labels));
        PngExportJob out{.images = images, .dir = (dir / "pictures").string(), .labels = labels};
        ASSERT_EQ(exportPngFolder(out, QtPictureCodec{}).outcome, Outcome::Done);
        ImportJob in{.sources = {out.dir},
                     .out = (dir / "back.idx").string(),
                     .labelsOut = (dir / "back-labels.idx").string()};
        const Result r = importPictures(in, QtPictureCodec{});
        ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
        EXPECT_EQ(readFile(in.out), c.images);
        EXPECT_EQ(readFile(*in.labelsOut), labelFile(c.labels));
    }
}

TEST(RoundTrip, FoldersWithoutAManifestGoInNaturalOrderLabelledByFolder) {
    const auto dir = freshDir("import_natural");
    for (const int n : {10, 2, 1})
        savePicture(dir / "7" / (std::to_string(n) + ".png"), 2, 1, QImage::Format_Grayscale8);
    savePicture(dir / "3" / "x.png", 2, 1, QImage::Format_Grayscale8);
    ImportJob in{.sources = {(dir / "7").string(), (dir / "3").string()},
                 .out = (dir / "set.idx").string(),
                 .labelsOut = (dir / "labels.idx").string(),
                 .bigEndian = false};
    ASSERT_EQ(importPictures(in, QtPictureCodec{}).outcome, Outcome::Done);
    EXPECT_EQ(readFile(*in.labelsOut), idxBytes(0x801, {4}, {7, 7, 7, 3}, false));
    EXPECT_EQ(readFile(in.out).size(), 16u + 4 * 2);
    EXPECT_TRUE(naturalLess("a/2.png", "a/10.png"));
    EXPECT_FALSE(naturalLess("a/10.png", "a/2.png"));
    EXPECT_TRUE(naturalLess("img-007", "img-8"));
    EXPECT_TRUE(naturalLess("b", "b1"));
}

TEST(RoundTrip, HostileSourcesAreRefusedAndLeaveNothing) {
    const auto dir = freshDir("import_hostile");
    savePicture(dir / "sizes" / "1.png", 4, 4, QImage::Format_Grayscale8);
    savePicture(dir / "sizes" / "2.png", 4, 5, QImage::Format_Grayscale8);
    savePicture(dir / "cats" / "a.png", 4, 4, QImage::Format_Grayscale8);
    writeText(dir / "broken" / "0" / "x.png", "not a picture");
    struct Case {
        const char* source;
        bool labels;
        Outcome outcome;
        const char* says;
    };
    std::filesystem::create_directories(dir / "broken" / "0");
    writeText(dir / "broken" / "0" / "x.png", "not a picture");
    const Case cases[] = {
        {"sizes", false, Outcome::Problems, "2.png\" is 4 x 5, the first picture 4 x 4"},
        {"cats", true, Outcome::Problems, "its folder's name is not a number 0-255"},
        {"broken", false, Outcome::Unreadable, "cannot read the picture"},
        {"absent", false, Outcome::Unreadable, "no such file or folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ImportJob in{.sources = {(dir / c.source).string()}, .out = (dir / "out.idx").string()};
        if (c.labels) in.labelsOut = (dir / "labels.idx").string();
        const Result r = importPictures(in, QtPictureCodec{});
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.idx"));
        EXPECT_FALSE(std::filesystem::exists(dir / "labels.idx"));
    }
}

TEST(RoundTrip, AnExistingFolderIsReplacedOnlyWhenForced) {
    const auto dir = freshDir("export_existing");
    const std::string images = writeFile(dir / "set.idx", idxBytes(0x803, {2, 1, 1}, {5, 6}));
    std::filesystem::create_directories(dir / "out");
    writeText(dir / "out" / "mine.txt", "keep");
    PngExportJob job{.images = images, .dir = (dir / "out").string()};
    EXPECT_EQ(exportPngFolder(job, QtPictureCodec{}).outcome, Outcome::Unwritable);
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "mine.txt"));
    job.force = true;
    ASSERT_EQ(exportPngFolder(job, QtPictureCodec{}).outcome, Outcome::Done);
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "mine.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "1.png"));
    // Nothing is left beside it: no temporary folder, no old folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
    job.selection.range = "0:3";
    EXPECT_EQ(exportPngFolder(job, QtPictureCodec{}).outcome, Outcome::Problems);
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "1.png"));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
