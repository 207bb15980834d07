// Pictures in and out: export then import gives back the same files; hostile folders are
// refused with their reason and leave nothing.
#include "export/Export.h"
#include "imageio/QtPictureCodec.h"
#include "import/Import.h"

#include "support/Fixtures.h"

#include <QGuiApplication>
#include <QImage>

#include <map>

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Drives exportPngFolder and importPictures through QtPictureCodec on tiny sets and compares what
// lands on disk. Data usually runs from idxBytes to a set file, through an ExportJob to a folder
// of pictures with a manifest, and through an ImportJob back to image and label files. Other tests
// build or alter the folder by hand to reach natural order, class naming, curation and refusals,
// where the outcome and part of the message are checked. Jobs that write over earlier output need
// force set. The application object made in main has to exist before the tests run.
Bytes labelFile(const Bytes& labels) {
    return idxBytes(0x801, {static_cast<std::uint32_t>(labels.size())}, labels);
}

// ASSERT_TRUE needs a void function and returns from this helper only: after a failed save the
// calling test is marked failed but carries on. The parent folders are made first because
// QImage::save does not create them.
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
    // Each case exports without force to the same path, so it relies on freshDir clearing what the
    // case before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("round_trip");
        const std::string images = writeFile(dir / "set.idx", c.images);
        const std::string labels = writeFile(dir / "labels.idx", labelFile(c.labels));
        ExportJob out{.images = images, .out = (dir / "pictures").string(), .labels = labels};
        ASSERT_EQ(exportPngFolder(out, QtPictureCodec{}).outcome, Outcome::Done);
        ImportJob in{.sources = {out.out},
                     .out = (dir / "back.idx").string(),
                     .labelsOut = (dir / "back-labels.idx").string()};
        const Result<void> r = importPictures(in, QtPictureCodec{});
        ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
        // Compares header and pixels alike: the second case has to come back as 0x804 with sizes
        // 3, 3, 2, 4, its planes in their old order.
        EXPECT_EQ(readFile(in.out), c.images);
        // Shows that the manifest sets the order. Labels 3, 0, 3, 12 give the files 3/0.png,
        // 0/1.png, 3/2.png and 12/3.png; reading the folders in natural order would give 0, 3, 3,
        // 12 instead.
        EXPECT_EQ(readFile(*in.labelsOut), labelFile(c.labels));
    }
}

TEST(RoundTrip, FoldersWithoutAManifestGoInNaturalOrderLabelledByFolder) {
    const auto dir = freshDir("import_natural");
    // Written out of order, so the order of creation cannot pass for natural order.
    for (const int n : {10, 2, 1})
        savePicture(dir / "7" / (std::to_string(n) + ".png"), 2, 1, QImage::Format_Grayscale8);
    savePicture(dir / "3" / "x.png", 2, 1, QImage::Format_Grayscale8);
    // Sources keep the order given here, folder 7 before folder 3; natural order applies within a
    // source. Each source folder's own name is a number and so labels the pictures directly inside
    // it.
    ImportJob in{.sources = {(dir / "7").string(), (dir / "3").string()},
                 .out = (dir / "set.idx").string(),
                 .labelsOut = (dir / "labels.idx").string(),
                 .swapBytes = false};
    ASSERT_EQ(importPictures(in, QtPictureCodec{}).outcome, Outcome::Done);
    // The last argument matches swapBytes = false above, so the expected header is built with its
    // words unswapped as well.
    EXPECT_EQ(readFile(*in.labelsOut), idxBytes(0x801, {4}, {7, 7, 7, 3}, false));
    // The header is 16 bytes, the signature and three sizes of 4 bytes each, followed by 4
    // pictures of 2 x 1 grey bytes: 24 in all.
    EXPECT_EQ(readFile(in.out).size(), 16u + 4 * 2);
    // Runs of digits compare by value: 2 comes before 10, although plain text order puts "10"
    // first.
    EXPECT_TRUE(naturalLess("a/2.png", "a/10.png"));
    EXPECT_FALSE(naturalLess("a/10.png", "a/2.png"));
    EXPECT_TRUE(naturalLess("img-007", "img-8"));
    // When one name is the beginning of the other, the shorter comes first.
    EXPECT_TRUE(naturalLess("b", "b1"));
}

TEST(RoundTrip, HostileSourcesAreRefusedAndLeaveNothing) {
    const auto dir = freshDir("import_hostile");
    // The first picture in order fixes the size for the whole set, so 1.png sets 4 x 4 and 2.png,
    // one row taller, is the one reported.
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
    // Pictures that can be read but do not fit together give Problems; a file that is no picture
    // and a path that does not exist both give Unreadable.
    const Case cases[] = {
        {"sizes", false, Outcome::Problems, "2.png\" is 4 x 5, the first picture 4 x 4"},
        {"broken", false, Outcome::Unreadable, "cannot read the picture"},
        {"absent", false, Outcome::Unreadable, "no such file or folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ImportJob in{.sources = {(dir / c.source).string()}, .out = (dir / "out.idx").string()};
        if (c.labels) in.labelsOut = (dir / "labels.idx").string();
        const Result<void> r = importPictures(in, QtPictureCodec{});
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        // In the "sizes" case the fault lies in the second picture, after a good first one, and
        // still no image file may remain.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.idx"));
        EXPECT_FALSE(std::filesystem::exists(dir / "labels.idx"));
    }
}

TEST(RoundTrip, ForceReplacesAnEarlierExportAndNothingElse) {
    const auto dir = freshDir("export_existing");
    const std::string images = writeFile(dir / "set.idx", idxBytes(0x803, {2, 1, 1}, {5, 6}));
    ExportJob job{.images = images, .out = (dir / "out").string()};
    ASSERT_EQ(exportPngFolder(job, QtPictureCodec{}).outcome, Outcome::Done);
    // The same job a second time, without force: the folder now exists, which alone is enough for
    // a refusal.
    EXPECT_EQ(exportPngFolder(job, QtPictureCodec{}).outcome, Outcome::Unwritable);
    job.force = true;
    // The range is half open: {1, 2} selects only image 1 of the two. Pictures keep their number
    // in the set, so the file is 1.png and not 0.png.
    job.selection.range = ImageRange{1, 2};
    ASSERT_EQ(exportPngFolder(job, QtPictureCodec{}).outcome, Outcome::Done);
    // 0.png came from the first export. Its absence shows that force replaces the whole folder and
    // does not merge new files into the old ones.
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "0.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "1.png"));
    // Nothing is left beside it: no temporary folder, no old folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
    // The set has only 2 images, so an end of 3 is out of range. The refusal must come before the
    // old export is removed: force is still set, yet 1.png has to survive.
    job.selection.range = ImageRange{0, 3};
    EXPECT_EQ(exportPngFolder(job, QtPictureCodec{}).outcome, Outcome::Problems);
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "1.png"));

    // Class folders whose names hold commas, as an EMNIST mapping's code 44 gives, are ours
    // too: the manifest's last column is the file, commas and all.
    ExportJob named{.images = images,
                    .out = (dir / "named").string(),
                    .labels = writeFile(dir / "labels.idx", labelFile({0, 1})),
                    .names = writeText(dir / "names.txt", "a,b\n,\n")};
    ASSERT_EQ(exportPngFolder(named, QtPictureCodec{}).outcome, Outcome::Done);
    EXPECT_TRUE(std::filesystem::exists(dir / "named" / "a,b" / "0.png"));
    // This second run is the real check: force replaces only a folder it recognises as an export,
    // so the files in "a,b" and "," must be matched to their manifest rows.
    named.force = true;
    const Result<void> again = exportPngFolder(named, QtPictureCodec{});
    EXPECT_EQ(again.outcome, Outcome::Done) << again.message;
    EXPECT_TRUE(std::filesystem::exists(dir / "named" / "," / "1.png"));
}

// The names the command read (and chose --class by) are the names the folders get: the
// file is read once, so one that changes meanwhile cannot split the two.
TEST(RoundTrip, ExportNamesFoldersByTheNamesTheCommandRead) {
    const auto dir = freshDir("export_names_once");
    // The names file and namesRead disagree on purpose. The folders must be cat and dog, from
    // namesRead; an ant folder would mean that the file had been read again.
    ExportJob job{.images = writeFile(dir / "set.idx", idxBytes(0x803, {2, 1, 1}, {5, 6})),
                  .out = (dir / "out").string(),
                  .labels = writeFile(dir / "labels.idx", labelFile({0, 1})),
                  .names = writeText(dir / "names.txt", "ant\nbee\n"),
                  .namesRead = ClassNames{{"cat", "dog"}}};
    const Result<void> r = exportPngFolder(job, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "cat" / "0.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "dog" / "1.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "ant"));
}

TEST(RoundTrip, ForceNeverRemovesWhatExportDidNotWrite) {
    // A user's folder holding the set itself, its labels and unrelated files, or an export
    // with one more file in it: refused, naming a file in the way, and left byte for byte.
    const auto dir = freshDir("export_not_ours");
    const std::filesystem::path folder = dir / "work";
    std::filesystem::create_directories(folder / "holiday");
    // The input set lies inside the folder that the first case names as output, so replacing that
    // folder would destroy the images being exported.
    const std::string images = writeFile(folder / "set.idx", idxBytes(0x803, {2, 1, 1}, {5, 6}));
    writeFile(folder / "labels.idx", labelFile({1, 2}));
    writeText(folder / "thesis.txt", "years of work");
    writeText(folder / "holiday" / "beach.jpg", "sand");
    const std::string exported = (dir / "exported").string();
    ASSERT_EQ(exportPngFolder({.images = images, .out = exported}, QtPictureCodec{}).outcome,
              Outcome::Done);
    // One foreign file turns a genuine export into a folder that force must refuse.
    writeText(dir / "exported" / "notes.txt", "mine");
    // Folders whose manifest has a "file" column but is not one export writes.
    const std::pair<const char*, const char*> lookalikes[] = {
        {"photos", "file,caption\nholiday1.png,beach\nholiday2.png,mountains\n"},
        {"renamed", "index,label,file\n0,,holiday1.png\n1,,holiday2.png\n"},
        {"extra-column", "index,label,file,caption\n0,,0.png,beach\n"},
        {"climbs-out", "index,label,file\n0,1,../0.png\n"},
    };
    for (const auto& [name, manifest] : lookalikes) {
        std::filesystem::create_directories(dir / name);
        writeText(dir / name / "holiday1.png", "beach");
        writeText(dir / name / "holiday2.png", "mountains");
        writeText(dir / name / "manifest.csv", manifest);
    }
    // Maps each regular file below the test's folder to its bytes. Because it covers the whole
    // tree, a file lost, changed or left over beside an output makes the two snapshots differ;
    // empty folders do not show.
    const auto before = [&] {
        std::map<std::string, Bytes> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files[e.path().string()] = readFile(e.path());
        return files;
    };
    const auto kept = before();
    struct Case {
        ExportJob job;
        Outcome outcome;
        const char* says;
    };
    // An input inside the output is a mistake in the command itself, hence Usage. The other two
    // are well-formed commands stopped by what the output folder holds, hence Unwritable with the
    // file named.
    const Case cases[] = {
        {{.images = images, .out = folder.string(), .force = true},
         Outcome::Usage,
         "is inside the output"},
        {{.images = images, .out = (dir / "work" / "holiday").string(), .force = true},
         Outcome::Unwritable,
         "beach.jpg\" is in the way"},
        {{.images = images, .out = exported, .force = true},
         Outcome::Unwritable,
         "notes.txt\" is in the way"},
    };
    for (const auto& [name, manifest] : lookalikes) {
        SCOPED_TRACE(name);
        const ExportJob job{.images = images,
                            .out = (dir / name).string(),
                            .selection = {.range = ImageRange{0, 1}},
                            .force = true};
        const Result<void> r = exportPngFolder(job, QtPictureCodec{});
        EXPECT_EQ(r.outcome, Outcome::Unwritable) << r.message;
        EXPECT_NE(r.message.find("is in the way"), std::string::npos) << r.message;
    }
    for (const Case& c : cases) {
        const Result<void> r = exportPngFolder(c.job, QtPictureCodec{});
        EXPECT_EQ(r.outcome, c.outcome) << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
    // Compared once, after both loops, so it covers every refusal above.
    EXPECT_EQ(before(), kept);
}

TEST(RoundTrip, ACuratedExportImportsWhatIsLeftAndWhatWasAdded) {
    const auto dir = freshDir("import_curated");
    // Four 1 x 1 images of values 10, 20, 30, 40 with labels 1, 2, 1, 2.
    const std::string images =
        writeFile(dir / "set.idx", idxBytes(0x803, {4, 1, 1}, {10, 20, 30, 40}));
    const std::string labels = writeFile(dir / "labels.idx", labelFile({1, 2, 1, 2}));
    const std::string pictures = (dir / "pictures").string();
    ASSERT_EQ(
        exportPngFolder({.images = images, .out = pictures, .labels = labels}, QtPictureCodec{})
            .outcome,
        Outcome::Done);
    // Label 2 holds images 1 and 3, so this file is the image of value 20.
    std::filesystem::remove(dir / "pictures" / "2" / "1.png");  // a bad picture, deleted
    QImage added(1, 1, QImage::Format_Grayscale8);
    // For an 8-bit image this overload of fill takes the low byte of the number as the pixel, and
    // the low byte of qRgb(77, 77, 77) is 77.
    added.fill(qRgb(77, 77, 77));
    ASSERT_TRUE(added.save(QString::fromStdString((dir / "pictures" / "1" / "new.png").string())));

    ImportJob in{.sources = {pictures},
                 .out = (dir / "back.idx").string(),
                 .labelsOut = (dir / "back-labels.idx").string()};
    const Result<void> r = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    // Differences between manifest and folder do not fail the import: the outcome is Done and the
    // message counts them.
    EXPECT_NE(r.message.find("1 picture the manifest lists was gone; 1 picture it does not "
                             "list was added"),
              std::string::npos)
        << r.message;
    // The listed pictures that remain come first, in manifest order (10, 30, 40), and the added
    // one follows. Its label 1 comes from the folder it was put in.
    EXPECT_EQ(readFile(in.out), idxBytes(0x803, {4, 1, 1}, {10, 30, 40, 77}));
    EXPECT_EQ(readFile(*in.labelsOut), labelFile({1, 1, 2, 1}));

    // Read as any folder: natural order of the paths, labelled by folder.
    in.ignoreManifest = true;
    // Needed because the first import has already written both output files.
    in.force = true;
    const Result<void> plain = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(plain.outcome, Outcome::Done) << plain.message;
    // The paths in order are 1/0.png, 1/2.png, 1/new.png and 2/3.png, so the added 77 now stands
    // before the 40.
    EXPECT_EQ(readFile(in.out), idxBytes(0x803, {4, 1, 1}, {10, 30, 77, 40}));
    EXPECT_EQ(readFile(*in.labelsOut), labelFile({1, 1, 1, 2}));
}

TEST(RoundTrip, FoldersNamedByWordsAreClassesInTheirNamesOrder) {
    const auto dir = freshDir("import_words");
    // Folders and greys are listed out of order, so that both the order of the pictures and the
    // numbering of the classes have to come from the names. Each grey value identifies its picture
    // in the output.
    const std::vector<std::pair<std::string, int>> pictures = {
        {"cat/1.png", 10}, {"dog/1.png", 20}, {"cat/2.png", 30}, {"ant/5.png", 40}};
    for (const auto& [name, grey] : pictures) {
        std::filesystem::create_directories((dir / "animals" / name).parent_path());
        QImage picture(1, 1, QImage::Format_Grayscale8);
        picture.fill(qRgb(grey, grey, grey));
        ASSERT_TRUE(picture.save(QString::fromStdString((dir / "animals" / name).string())));
    }
    ImportJob in{.sources = {(dir / "animals").string()},
                 .out = (dir / "set.idx").string(),
                 .labelsOut = (dir / "labels.idx").string(),
                 .namesOut = (dir / "names.txt").string()};
    Result<void> r = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_EQ(readFile(in.out), idxBytes(0x803, {4, 1, 1}, {40, 10, 30, 20}));  // natural order
    EXPECT_EQ(readFile(*in.labelsOut), labelFile({0, 1, 1, 2}));  // ant, cat, cat, dog
    EXPECT_EQ(readFile(*in.namesOut),
              (Bytes{'a', 'n', 't', '\n', 'c', 'a', 't', '\n', 'd', 'o', 'g', '\n'}));

    // Numbered by a list of names; a folder the list lacks is named.
    in.names = writeText(dir / "order.txt", "dog\ncat\nant\n");
    in.force = true;
    r = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_EQ(readFile(*in.labelsOut), labelFile({2, 1, 1, 0}));
    // A class missing from the list stops the import; its pictures are neither skipped nor given a
    // new number.
    in.names = writeText(dir / "short.txt", "dog\ncat\n");
    r = importPictures(in, QtPictureCodec{});
    EXPECT_EQ(r.outcome, Outcome::Problems);
    EXPECT_NE(r.message.find("the folder \"ant\" is not among the class names"), std::string::npos)
        << r.message;

    // Pictures in no class folder import without labels, and say so.
    std::filesystem::remove_all(dir / "flat");
    savePicture(dir / "flat" / "a.png", 1, 1, QImage::Format_Grayscale8);
    // A source named by a word gives no class to the pictures directly inside it, unlike the
    // number-named sources 7 and 3 in the natural order test.
    ImportJob flat{.sources = {(dir / "flat").string()},
                   .out = (dir / "flat.idx").string(),
                   .labelsOut = (dir / "flat-labels.idx").string()};
    r = importPictures(flat, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_NE(r.message.find("imported without labels"), std::string::npos) << r.message;
    // A labels file was asked for, but none is written, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(*flat.labelsOut));
}

TEST(RoundTrip, ClassNamesNameTheFoldersAndComeBack) {
    const auto dir = freshDir("round_trip_names");
    const Bytes data = patternData(4, 6);
    const std::string images = writeFile(dir / "set.idx", idxBytes(0x803, {4, 2, 3}, data));
    const std::string labels = writeFile(dir / "labels.idx", labelFile({0, 9, 0, 7}));
    const ExportJob out{.images = images,
                        .out = (dir / "pictures").string(),
                        .labels = labels,
                        .names = "fashion-mnist"};
    ASSERT_EQ(exportPngFolder(out, QtPictureCodec{}).outcome, Outcome::Done);
    // A slash cannot be part of a folder name, so "T-shirt/top" becomes "T-shirt_top". The file is
    // 2.png because pictures are numbered through the whole set, not within their class.
    EXPECT_TRUE(std::filesystem::exists(dir / "pictures" / "T-shirt_top" / "2.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "pictures" / "Ankle boot" / "1.png"));
    const Bytes manifest = readFile(dir / "pictures" / "manifest.csv");
    const std::string text(manifest.begin(), manifest.end());
    // Cuts the text at the second newline, leaving the header and the first row. The name column
    // keeps the slash; only the path in the file column uses the folder form.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)),
              "index,label,name,file\n0,0,T-shirt/top,T-shirt_top/0.png");

    // Back through the manifest, and through the word-named folders with the same names.
    for (const bool ignoreManifest : {false, true}) {
        SCOPED_TRACE(ignoreManifest);
        // Both passes write the same files, so the second needs force. The class names are passed
        // only when the manifest is ignored; then the folder "T-shirt_top" has to be matched to
        // the class "T-shirt/top" by its folder form.
        ImportJob in{
            .sources = {out.out},
            .out = (dir / "back.idx").string(),
            .labelsOut = (dir / "back-labels.idx").string(),
            .force = true,
            .ignoreManifest = ignoreManifest,
            .names = ignoreManifest ? std::optional<std::string>("fashion-mnist") : std::nullopt};
        const Result<void> r = importPictures(in, QtPictureCodec{});
        ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
        if (!ignoreManifest) {
            EXPECT_EQ(readFile(in.out), idxBytes(0x803, {4, 2, 3}, data));
            EXPECT_EQ(readFile(*in.labelsOut), labelFile({0, 9, 0, 7}));
        } else {  // natural order of the paths: Ankle boot/1, Sneaker/3, T-shirt_top/0, /2
            EXPECT_EQ(readFile(*in.labelsOut), labelFile({9, 7, 0, 0}));
        }
    }
}

TEST(RoundTrip, ClassesWhoseFoldersWouldBeOneAreRefused) {
    const auto dir = freshDir("export_folder_clash");
    const std::string images = writeFile(dir / "set.idx", idxBytes(0x803, {4, 1, 1}, {1, 2, 3, 4}));
    // Class 3 is in use and class 2 is not. The second case depends on this: its list names only
    // class 0, as "3", and the unnamed class 3 would take the folder "3" too.
    const std::string labels = writeFile(dir / "labels.idx", labelFile({0, 1, 3, 1}));
    struct Case {
        const char* name;
        const char* names;
        const char* says;
    };
    // A class folder may coincide neither with another class's folder nor with the manifest.csv
    // that export writes at the top of the output.
    const Case cases[] = {
        {"a name and its folder form", "T-shirt/top\nT-shirt_top\n",
         "class 0 (\"T-shirt/top\") and class 1 (\"T-shirt_top\") would share the folder "
         "\"T-shirt_top\""},
        {"a name that is an unnamed class's number", "3\n",
         "class 0 (\"3\") and class 3 (unnamed) would share the folder \"3\""},
        {"one name twice", "cat\ncat\n", "class 0 (\"cat\") and class 1 (\"cat\")"},
        {"the manifest's name", "x\nmanifest.csv\n",
         "class 1 (\"manifest.csv\") would have the folder \"manifest.csv\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportJob job{.images = images,
                            .out = (dir / "out").string(),
                            .labels = labels,
                            .names = writeText(dir / "names.txt", c.names)};
        const Result<void> r = exportPngFolder(job, QtPictureCodec{});
        EXPECT_EQ(r.outcome, Outcome::Usage);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        // The clash has to be found before anything is written. All cases use this same path
        // without force, so a folder left by one would also get in the way of the next.
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

TEST(RoundTrip, NumberFoldersOfUnnamedClassesComeBackByName) {
    const auto dir = freshDir("import_unnamed_class");
    const std::string images = writeFile(dir / "set.idx", idxBytes(0x803, {3, 1, 1}, {1, 2, 3}));
    // The blank line counts: class 1 exists without a name and dog is class 2. An unnamed class
    // gets its number as its folder, here "1".
    const std::string names = writeText(dir / "names.txt", "cat\n\ndog\n");
    const ExportJob out{.images = images,
                        .out = (dir / "pictures").string(),
                        .labels = writeFile(dir / "labels.idx", labelFile({0, 1, 2})),
                        .names = names};
    ASSERT_EQ(exportPngFolder(out, QtPictureCodec{}).outcome, Outcome::Done);
    ASSERT_TRUE(std::filesystem::exists(dir / "pictures" / "1" / "1.png"));
    // With the manifest ignored, labels come from the folders alone: "1" is read as the number of
    // the unnamed class, while cat and dog are looked up in the list.
    ImportJob in{.sources = {out.out},
                 .out = (dir / "back.idx").string(),
                 .labelsOut = (dir / "back-labels.idx").string(),
                 .ignoreManifest = true,
                 .names = names};
    const Result<void> r = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_EQ(readFile(*in.labelsOut), labelFile({1, 0, 2}));  // 1/1.png, cat/0.png, dog/2.png
}

TEST(RoundTrip, APictureAddedToAClassFolderTakesTheManifestsClass) {
    const auto dir = freshDir("import_curated_names");
    const Bytes data = patternData(4, 6);
    const std::string images = writeFile(dir / "set.idx", idxBytes(0x803, {4, 2, 3}, data));
    const ExportJob out{.images = images,
                        .out = (dir / "ex").string(),
                        .labels = writeFile(dir / "labels.idx", labelFile({0, 9, 0, 7})),
                        .names = "fashion-mnist"};
    ASSERT_EQ(exportPngFolder(out, QtPictureCodec{}).outcome, Outcome::Done);
    // Copies of exported pictures have the right size, and a name the manifest does not list makes
    // them additions.
    std::filesystem::copy_file(dir / "ex" / "Ankle boot" / "1.png",
                               dir / "ex" / "Ankle boot" / "new.png");
    std::filesystem::copy_file(dir / "ex" / "T-shirt_top" / "0.png",
                               dir / "ex" / "T-shirt_top" / "new.png");
    // No class names are given here, so the labels of the added pictures can come only from the
    // manifest's own rows for those folders.
    ImportJob in{.sources = {out.out},
                 .out = (dir / "c.idx").string(),
                 .labelsOut = (dir / "cl.idx").string(),
                 .namesOut = (dir / "cn.txt").string()};
    const Result<void> r = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    // The listed four in the manifest's order, then the added ones in natural order.
    EXPECT_EQ(readFile(*in.labelsOut), labelFile({0, 9, 0, 7, 9, 0}));
    // There is one line per label from 0 to the highest, 9. Six blank lines stand for labels 1 to
    // 6 and one for 8, which keeps each name on the line of its number.
    const Bytes names = readFile(*in.namesOut);
    // The names of the classes the manifest holds, by label; the others unnamed.
    EXPECT_EQ(std::string(names.begin(), names.end()),
              "T-shirt/top\n\n\n\n\n\n\nSneaker\n\nAnkle boot\n");
}

TEST(RoundTrip, GreyIsToldByThePixelsWhateverTheBitDepth) {
    const auto dir = freshDir("import_bit_depths");
    // Palettes of 2, 4 and 16 greys are written as 1-, 2- and 4-bit PNGs.
    for (const int colours : {2, 4, 16}) {
        QImage picture(3, 2, QImage::Format_Indexed8);
        QList<QRgb> table;
        // Steps of 17 spread 16 entries evenly over 0 to 255, as 15 * 17 = 255.
        for (int k = 0; k < colours; ++k) table.push_back(qRgb(k * 17, k * 17, k * 17));
        picture.setColorTable(table);
        // In an indexed image setPixel takes a place in the colour table, not a colour. The places
        // run from 0 to 5 over the six pixels and wrap round in the smaller palettes.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) picture.setPixel(x, y, (x + 3 * y) % colours);
        std::filesystem::create_directories(dir / "greys");
        const auto path = dir / "greys" / ("grey" + std::to_string(colours) + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
    }
    ImportJob in{.sources = {(dir / "greys").string()}, .out = (dir / "greys.idx").string()};
    const Result<void> r = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    const Bytes set = readFile(in.out);
    // Guards the slice below, which would run past the end of a shorter file.
    ASSERT_GE(set.size(), 4u);
    EXPECT_EQ(Bytes(set.begin(), set.begin() + 4), (Bytes{0, 0, 8, 3}));  // grey: 0x803
    EXPECT_EQ(set.size(), 16u + 3 * 6);
    // Natural order is grey2, grey4, grey16, so the third picture starts after 16 header bytes and
    // 2 * 6 pixels. Its last pixel has place 5, which is grey 85.
    EXPECT_EQ(set[16 + 12 + 5], 5 * 17);  // the 16-grey picture keeps its values
}

TEST(RoundTrip, TransparencyIsCountedAndDropped) {
    const auto dir = freshDir("import_alpha");
    QImage clear(2, 2, QImage::Format_ARGB32);
    clear.fill(qRgba(40, 40, 40, 128));
    std::filesystem::create_directories(dir / "pictures");
    ASSERT_TRUE(clear.save(QString::fromStdString((dir / "pictures" / "1.png").string())));
    // This one has an alpha channel as well, but each pixel is fully opaque. The expected count of
    // 1 shows that the pixels decide, not the format.
    QImage opaque(2, 2, QImage::Format_ARGB32);
    opaque.fill(qRgba(40, 40, 40, 255));
    ASSERT_TRUE(opaque.save(QString::fromStdString((dir / "pictures" / "2.png").string())));
    ImportJob in{.sources = {(dir / "pictures").string()}, .out = (dir / "alpha.idx").string()};
    const Result<void> r = importPictures(in, QtPictureCodec{});
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_NE(r.message.find("1 picture had transparency; it was dropped"), std::string::npos)
        << r.message;
}

TEST(RoundTrip, AManifestNamesOnlyPicturesInsideItsFolder) {
    const auto dir = freshDir("import_manifest_escape");
    savePicture(dir / "secret.png", 2, 2, QImage::Format_Grayscale8);
    const auto sent = dir / "sent";
    savePicture(sent / "0" / "1.png", 2, 2, QImage::Format_Grayscale8);
    // The target is resolved from the link's own folder, sent/0, so two steps up reach secret.png
    // beside "sent". The path of the link itself looks as if it were inside.
    std::filesystem::create_symlink("../../secret.png", sent / "0" / "link.png");
    struct Case {
        std::string manifest;
        const char* says;
    };
    const Case cases[] = {
        // The link is not listed: an added picture, under the same rule.
        {"index,label,file\n1,0,0/1.png\n",
         "link.png\", added to an exported folder, leads "
         "outside it; refused"},
        {"index,label,file\n1,0," + std::string(30000, 'a') + "\n",
         "manifest line 2: the file name is 30000 bytes, longer than a path may be (4096)"},
        {"index,label,file\n1,0,0/1.png\n2,0,../secret.png\n", "manifest line 3"},
        {"index,label,file\n1,0,/etc/passwd\n", "manifest line 2"},
        {"index,label,file\n1,0,0/link.png\n", "is outside the folder"},
        {"index,label,file\n1,0,0/1.png\n1,cat,0/1.png\n", "manifest line 3: the label \"cat\""},
    };
    for (const Case& c : cases) {
        // Cut short so that the name of 30000 bytes does not flood the output of a failing test.
        SCOPED_TRACE(c.manifest.substr(0, 80));
        writeText(sent / "manifest.csv", c.manifest);
        ImportJob in{.sources = {sent.string()}, .out = (dir / "out.idx").string()};
        const Result<void> r = importPictures(in, QtPictureCodec{});
        EXPECT_EQ(r.outcome, Outcome::Problems);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_FALSE(std::filesystem::exists(in.out));
    }
}

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application is constructed, so this has to come first.
    // With "offscreen" the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The application lives on main's stack and so outlasts every test that uses QImage.
    return RUN_ALL_TESTS();
}
