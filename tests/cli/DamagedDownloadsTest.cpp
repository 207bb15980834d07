// A download damaged in transit is never copied as sound: every command that reads a
// compressed set checks its stream to the end, however few of its images it uses, and
// leaves nothing behind.
#include "support/Compress.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// Five 28 x 28 images: the damage lies in the last, which no command below asks for.
const Bytes kSet = idxBytes(0x803, {5, 28, 28}, patternData(5, 784));

}  // namespace

TEST(DamagedDownloads, EveryCommandChecksACompressedStreamToItsEnd) {
    Bytes flippedGzip =
        gzipAtLevel(kSet, 0);  // stored: the set's bytes lie in the file as they are
    flippedGzip[flippedGzip.size() - 8 - 100] ^= 0x01;
    Bytes flippedXz = xzBytes(kSet);
    flippedXz[flippedXz.size() / 2] ^= 0x01;
    Bytes junkAfter = gzipBytes(kSet);
    for (const char c : std::string("<html>")) junkAfter.push_back(static_cast<std::uint8_t>(c));
    const std::vector<std::pair<const char*, Bytes>> damages = {
        {"one byte of a stored gzip changed", flippedGzip},
        {"one byte of an xz changed", flippedXz},
        {"a page after the gzip", junkAfter},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"subset", "-o", "out.idx", "--range", "0:1"},
        {"subset", "-o", "out.idx", "--indices", "LIST"},
        {"export", "--npy", "out.npy", "--range", "0:1"},
        {"export", "--npz", "out.npz", "--range", "0:1"},
        {"export", "--png-dir", "pictures", "--range", "0:1"},
        {"montage", "-o", "out.png", "--count", "1"},
        {"unpack", "-o", "out.idx", "--transpose"},
        {"unpack", "-o", "out.idx"},
    };
    for (const auto& [damage, bytes] : damages) {
        const auto dir = freshDir("damaged_downloads");
        const std::string set = writeFile(dir / "set.gz", bytes);
        const std::string list = writeText(dir / "list.txt", "3\n0\n");
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(damage) + ": " + command[0] + " " + command[1]);
            std::vector<std::string> args{command[0], set};
            for (std::size_t k = 1; k < command.size(); ++k)
                args.push_back(command[k] == "LIST" ? list
                               : k == 2             ? (dir / command[k]).string()
                                                    : command[k]);
            const Ran run = cli(args);
            EXPECT_EQ(run.exit, 3) << run.out;
            EXPECT_NE(run.out.find("\"" + set + "\""), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("stream is damaged"), std::string::npos) << run.out;
            EXPECT_EQ(namesIn(dir), (std::set<std::string>{"set.gz", "list.txt"}));
        }
    }
    // Damage inside the header is said as damage, not as what the changed header says.
    const auto dir0 = freshDir("damaged_downloads_header");
    Bytes badHeader = gzipAtLevel(kSet, 0);
    badHeader[10 + 5 + 2] ^= 0x01;  // the signature's third byte: 0x803 becomes 0x903
    Bytes labels = gzipAtLevel(idxBytes(0x801, {5}, {1, 2, 3, 4, 5}), 0);
    labels[10 + 5 + 3] ^= 0x02;  // 0x801 becomes 0x803
    const std::string badSet = writeFile(dir0 / "set.gz", badHeader);
    const std::string badLabels = writeFile(dir0 / "labels.gz", labels);
    const std::string sound = writeFile(dir0 / "sound.idx", kSet);
    const std::string out = (dir0 / "out.idx").string();
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"subset", badSet, "-o", out},
                                               {"subset", sound, "-o", out, "--labels", badLabels,
                                                "--labels-out", (dir0 / "l.idx").string()},
                                               {"dups", badSet},
                                               {"knn", sound, "-k", "1", "--labels", badLabels}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Ran run = cli(args);
        EXPECT_EQ(run.exit, 3) << run.out;
        EXPECT_NE(run.out.find("stream is damaged"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out));
    }
    // The same set whole is read by each of them.
    const auto dir = freshDir("damaged_downloads_sound");
    const std::string set = writeFile(dir / "set.gz", gzipAtLevel(kSet, 0));
    for (const auto& command : commands) {
        if (std::find(command.begin(), command.end(), "LIST") != command.end()) continue;
        std::vector<std::string> args{command[0], set};
        for (std::size_t k = 1; k < command.size(); ++k)
            args.push_back(k == 2 ? (dir / command[k]).string() : command[k]);
        args.push_back("--force");
        EXPECT_EQ(cli(args).exit, 0) << command[0] << " " << command[1];
    }
}
