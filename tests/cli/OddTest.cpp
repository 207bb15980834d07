// tesselo-cli odd, run as a process: the planted images of a made set in the summary, the
// CSV, the drop list (through subset --drop) and the montage; each outcome's exit code;
// sets of several planes and compressed ones; the outputs' rules; a stopped run; the
// hostile sets that a finder must take in its stride.
#include "support/Compress.h"
#include "support/PeakMemory.h"
#include "support/RunCli.h"

#include <QImage>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// An 8 x 8 image, black but for a block lit at `level` in columns x0 to x1 - 1 of rows 2-5.
Bytes block(int level, int x0 = 2, int x1 = 6) {
    Bytes image(64, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = x0; x < x1; ++x) image[y * 8 + x] = static_cast<std::uint8_t>(level);
    return image;
}

// Ten sound images of two classes (0 and 1 in turn, each a block a little brighter than the
// last), then 10 all black, 11 the first one inverted (both of class 0), and 12 a block moved
// to the right edge (class 1).
struct Planted {
    std::string images, labels;
};

Planted plantedSet(const fs::path& dir) {
    Bytes images, labels;
    const auto add = [&](const Bytes& image, std::uint8_t label) {
        images.insert(images.end(), image.begin(), image.end());
        labels.push_back(label);
    };
    for (int k = 0; k < 10; ++k) add(block(100 + 10 * k), static_cast<std::uint8_t>(k % 2));
    add(Bytes(64, 0), 0);
    Bytes inverted = block(100);
    for (std::uint8_t& b : inverted) b = static_cast<std::uint8_t>(255 - b);
    add(inverted, 0);
    add(block(120, 5, 8), 1);
    return {writeFile(dir / "set.idx", idxBytes(0x803, {13, 8, 8}, images)),
            writeFile(dir / "labels.idx", idxBytes(0x801, {13}, labels))};
}

std::uint32_t grey(const QImage& sheet, int x, int y) {
    return sheet.pixel(x, y) & 0xFFFFFF;
}

}  // namespace

TEST(Odd, PlantedImagesAreReportedInEveryForm) {
    const auto dir = freshDir("odd_planted_cli");
    const Planted set = plantedSet(dir);
    const std::string csv = (dir / "flags.csv").string(), drop = (dir / "drop.txt").string(),
                      sheet = (dir / "odd.png").string();
    const Ran run = cli({"odd", set.images, "--labels", set.labels, "--names", "fashion-mnist",
                         "--csv", csv, "--drop-list", drop, "--montage", sheet});
    EXPECT_EQ(run.exit, 1) << run.out;
    EXPECT_EQ(run.out,
              "3 images of 13 flagged; the set's background is 0 (dark)\n"
              "blank            1  0 (T-shirt/top) 1\n"
              "faint            0\n"
              "inverted         1  0 (T-shirt/top) 1\n"
              "off-centre       1  1 (Trouser) 1\n"
              "outlier          1  0 (T-shirt/top) 1\n"
              "flags written to " +
                  csv + "\n3 images to drop written to " + drop + "\nmontage written to " + sheet +
                  " (4 drawn)\n");
    // The inverted image is 190 from its class's average exactly: its class's 7 images sum
    // to 855 in the block and 255 around it, and 7 x 155 - 855 = 230, 7 x 255 - 255 = 1530;
    // (16 x 230^2 + 48 x 1530^2) / (7^2 x 64) = 36100. The moved block's centre of mass is
    // 2.5 of 8 pixels right of the centre.
    EXPECT_EQ(readText(csv),
              "index,check,value\n10,blank,0.000\n11,inverted,255.000\n11,outlier,190.000\n"
              "12,off-centre,0.312\n");
    EXPECT_EQ(readText(drop), "10\n11\n12\n");

    // A row a check, one image each: 8 x 8 at 2x with the label's margin, 28 pixels, and two
    // lines of text under it.
    const QImage drawn(QString::fromStdString(sheet));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.height(), 4 * 55 - 1);
    EXPECT_EQ(grey(drawn, 1, 1), 0x000000u);            // blank: image 10, black
    EXPECT_EQ(grey(drawn, 1, 55 + 1), 0xFFFFFFu);       // inverted: image 11's white ring
    EXPECT_EQ(grey(drawn, 2 * 6, 110 + 6), 0x787878u);  // off-centre: image 12's block, 120
    EXPECT_EQ(grey(drawn, 2 * 3, 165 + 6), 0x9B9B9Bu);  // outlier: image 11's block, 155

    // The drop list and the CSV alike leave the flagged images out, labels in step; what is
    // left is sound.
    const Ran kept =
        cli({"subset", set.images, "-o", (dir / "kept.idx").string(), "--labels", set.labels,
             "--labels-out", (dir / "kept-labels.idx").string(), "--drop", drop});
    ASSERT_EQ(kept.exit, 0) << kept.out;
    EXPECT_NE(kept.out.find("10 images written"), std::string::npos) << kept.out;
    const Ran byCsv = cli({"subset", set.images, "-o", (dir / "by-csv.idx").string(), "--drop", csv,
                           "--column", "index"});
    ASSERT_EQ(byCsv.exit, 0) << byCsv.out;
    EXPECT_EQ(readFile(dir / "by-csv.idx"), readFile(dir / "kept.idx"));
    const Ran again =
        cli({"odd", (dir / "kept.idx").string(), "--labels", (dir / "kept-labels.idx").string()});
    EXPECT_EQ(again.exit, 0) << again.out;
    EXPECT_NE(again.out.find("0 images of 10 flagged"), std::string::npos) << again.out;
}

TEST(Odd, EachOutcomeEndsInItsExitCode) {
    const auto dir = freshDir("odd_exit");
    const Planted set = plantedSet(dir);
    Bytes sound;
    for (int k = 0; k < 6; ++k) {
        const Bytes image = block(100 + 10 * k);
        sound.insert(sound.end(), image.begin(), image.end());
    }
    const std::string soundSet = writeFile(dir / "sound.idx", idxBytes(0x803, {6, 8, 8}, sound));
    Bytes cut = readFile(set.images);
    cut.resize(cut.size() - 5);
    const std::string truncated = writeFile(dir / "truncated.idx", cut);
    Bytes gz = gzipBytes(readFile(set.images));
    gz.resize(gz.size() - 12);
    const std::string cutGz = writeFile(dir / "cut.idx.gz", gz);
    Bytes longer = readFile(set.images);
    longer.insert(longer.end(), {1, 2, 3});
    const std::string trailing = writeFile(dir / "trailing.idx", longer);
    const std::string trailingGz = writeFile(dir / "trailing.idx.gz", gzipBytes(longer));
    const std::string empty = writeFile(dir / "empty.idx", idxBytes(0x803, {0, 8, 8}, {}));
    const std::string fewLabels = writeFile(dir / "few.idx", idxBytes(0x801, {3}, {0, 1, 0}));
    const std::string folder = (dir / "folder").string();
    fs::create_directories(folder);
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string existing = writeText(dir / "existing.csv", "mine\n");
    // One class's average of 10^9 images, sparse: refused from the header before any read.
    const std::string huge = sparseSet(dir / "huge.idx", 0x803, {1000000000, 1, 5}, 5000000000);
    const std::string wide = sparseSet(dir / "wide.idx", 0x803, {1, 1, 5000}, 5000);
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {{"odd", soundSet}, 0, "0 images of 6 flagged"},
        {{"odd", set.images}, 1, "3 images of 13 flagged"},
        {{"odd", set.images, "--count", "0"}, 2, "--count takes a whole number from 1"},
        {{"odd", set.images, "--scale", "7"}, 2, "--scale takes 1 to 6"},
        {{"odd", set.images, "--names", "digits"}, 2, "--names needs --labels"},
        {{"odd", set.images, "--labels", fewLabels}, 2, "holds 3 labels, the image file 13"},
        {{"odd", set.images, "--labels", set.images}, 3, "is not a label file"},
        {{"odd", set.images, "--csv", set.images}, 2, "is the input itself"},
        {{"odd", set.images, "--csv", (dir / "x").string(), "--drop-list", (dir / "x").string()},
         2,
         "named as two outputs"},
        {{"odd", huge}, 3, "past the 4096 MB odd holds"},
        {{"odd", wide, "--montage", (dir / "wide.png").string(), "--scale", "2"},
         2,
         "past 8192: lower --scale"},
        {{"odd", (dir / "absent.idx").string()}, 3, "No such file"},
        {{"odd", folder}, 3, "Is a directory"},
        {{"odd", fifo}, 3, "not a regular file"},
        {{"odd", truncated}, 3, "shorter than announced"},
        {{"odd", cutGz, "--csv", (dir / "cut.csv").string()}, 3, "cut short"},  // found at its end
        {{"odd", set.labels}, 3, "is not an image set"},
        {{"odd", trailing}, 3, "3 trailing bytes"},
        {{"odd", trailingGz}, 3, "goes on past the images"},
        {{"odd", empty}, 3, "has a size of 0"},
        {{"odd", set.images, "--labels", set.labels, "--names", (dir / "absent.txt").string()},
         3,
         "No such file"},
        {{"odd", set.images, "--csv", existing}, 4, "--force replaces it"},
        {{"odd", set.images, "--csv", (dir / "absent" / "flags.csv").string()}, 4, "absent"},
    };
    for (const Case& c : cases) {
        const Ran run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        if (c.exit > 1) {
            EXPECT_EQ(run.out.find("flagged"), std::string::npos) << run.out;
        }
    }
    EXPECT_EQ(readText(existing), "mine\n");
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{
                                "set.idx", "labels.idx", "sound.idx", "truncated.idx", "cut.idx.gz",
                                "few.idx", "folder", "fifo", "existing.csv", "huge.idx", "wide.idx",
                                "trailing.idx", "trailing.idx.gz", "empty.idx"}));
}

// Every plane is measured, and a compressed set is the same set.
TEST(Odd, EveryPlaneIsMeasuredPlainOrCompressed) {
    const auto dir = freshDir("odd_planes");
    // Three planes: six sound images with a block in every plane; image 6 black in two
    // planes but lit in the third, so not blank; image 7 black in all three.
    Bytes images;
    const auto add = [&](const Bytes& a, const Bytes& b, const Bytes& c) {
        for (const Bytes* plane : {&a, &b, &c})
            images.insert(images.end(), plane->begin(), plane->end());
    };
    for (int k = 0; k < 6; ++k) add(block(100 + k), block(110 + k), block(120 + k));
    add(Bytes(64, 0), Bytes(64, 0), block(120));
    add(Bytes(64, 0), Bytes(64, 0), Bytes(64, 0));
    const Bytes file = idxBytes(0x804, {8, 3, 8, 8}, images);
    const std::string plain = writeFile(dir / "rgb.idx", file);
    const std::string gz = writeFile(dir / "rgb.idx.gz", gzipBytes(file));
    const std::string xz = writeFile(dir / "rgb.idx.xz", xzBytes(file));
    std::string first;
    for (const std::string& set : {plain, gz, xz}) {
        SCOPED_TRACE(set);
        const std::string csv = (dir / "flags.csv").string();
        const Ran run = cli({"odd", set, "--csv", csv, "--force"});
        EXPECT_EQ(run.exit, 1) << run.out;
        const std::string flags = readText(csv);
        EXPECT_NE(flags.find("\n7,blank,0.000\n"), std::string::npos) << flags;
        EXPECT_EQ(flags.find("\n6,blank"), std::string::npos) << flags;
        // Ink in one plane of three: under 1/8 of the median's three planes' worth it is not.
        EXPECT_EQ(flags.find("\n6,faint"), std::string::npos) << flags;
        if (first.empty()) first = flags;
        EXPECT_EQ(flags, first);
    }
}

TEST(Odd, AnExistingOutputIsReplacedOnlyWithForceAndThroughItsLink) {
    const auto dir = freshDir("odd_outputs");
    const Planted set = plantedSet(dir);
    const std::string target = writeText(dir / "target.csv", "old\n");
    fs::create_symlink("target.csv", dir / "link.csv");
    const std::string link = (dir / "link.csv").string();
    const Ran refused = cli({"odd", set.images, "--csv", link});
    EXPECT_EQ(refused.exit, 4) << refused.out;
    EXPECT_EQ(readText(target), "old\n");
    const Ran forced = cli({"odd", set.images, "--csv", link, "--force"});
    EXPECT_EQ(forced.exit, 1) << forced.out;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(target).substr(0, 18), "index,check,value\n");
    // Through a link, the output may still be the input: refused whatever --force says.
    fs::create_symlink("set.idx", dir / "set-link.idx");
    const Ran same =
        cli({"odd", set.images, "--montage", (dir / "set-link.idx").string(), "--force"});
    EXPECT_EQ(same.exit, 2) << same.out;
    EXPECT_EQ(readFile(set.images).size(), 16u + 13 * 64);
}

TEST(Odd, AStoppedRunLeavesNoTemporary) {
    const auto dir = freshDir("odd_stopped");
    // 20 GB of holes: two passes take far longer than the signal.
    const std::string big = sparseSet(dir / "big.idx", 0x803, {20000, 1024, 1024}, 20000ull << 20);
    const fs::path csv = dir / "flags.csv";
    const pid_t pid = startCli({"odd", big, "--csv", csv.string()});
    bool started = false;
    for (int k = 0; k < 6000 && !started; ++k) {
        started = !temporariesIn(dir).empty();
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(started);
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(csv));
    fs::remove(big);
}

// The edges of what a set may be: images of one pixel, every image alike, a label past the
// class names. Each is measured, never refused nor flagged wholesale.
TEST(Odd, SetsAtTheEdgesAreMeasuredSoundly) {
    const auto dir = freshDir("odd_edges");
    // One pixel an image: its ring is all of it, so it cannot be inverted against the set.
    const std::string onePixel =
        writeFile(dir / "one-pixel.idx", idxBytes(0x803, {4, 1, 1}, {5, 9, 200, 7}));
    const std::string alike = writeFile(dir / "alike.idx", idxBytes(0x803, {5, 8, 8}, [] {
                                            Bytes all;
                                            for (int k = 0; k < 5; ++k) {
                                                const Bytes image = block(90);
                                                all.insert(all.end(), image.begin(), image.end());
                                            }
                                            return all;
                                        }()));
    const Ran pixels = cli({"odd", onePixel});
    EXPECT_NE(pixels.out.find("\ninverted         0\n"), std::string::npos) << pixels.out;
    EXPECT_NE(pixels.out.find("\nblank            0\n"), std::string::npos) << pixels.out;
    const Ran same = cli({"odd", alike});
    EXPECT_EQ(same.exit, 0) << same.out;

    // Class 12 has no name among fashion-mnist's ten: it is said and drawn by its number.
    const Planted set = plantedSet(dir);
    Bytes labels = readFile(set.labels);
    labels[8 + 11] = 12;  // the inverted image
    const std::string past = writeFile(dir / "past-labels.idx", labels);
    const Ran named = cli({"odd", set.images, "--labels", past, "--names", "fashion-mnist",
                           "--montage", (dir / "odd.png").string()});
    EXPECT_EQ(named.exit, 1) << named.out;
    EXPECT_NE(named.out.find("\ninverted         1  12 1\n"), std::string::npos) << named.out;
    EXPECT_FALSE(QImage(QString::fromStdString((dir / "odd.png").string())).isNull());
}
