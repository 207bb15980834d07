// The user's files through tesselo-cli, run as a process: an output is never an input or a
// second output, hostile inputs end in an exit code of the table, a stopped command leaves
// no temporary, names are the bytes given. Every case checks the files byte for byte.
#include "support/Compress.h"
#include "support/PeakMemory.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <map>

using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

const Bytes kSet = idxBytes(0x803, {3, 2, 4}, patternData(3, 8));
const Bytes kLabels = idxBytes(0x801, {3}, {4, 0, 9});

// Every regular file under `dir` with its bytes.
std::map<std::string, Bytes> contents(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().string()] = readFile(entry.path());
    return files;
}

// Whether a temporary folder of ours in `dir` holds a picture.
bool pictureInTemporary(const fs::path& dir) {
    for (const std::string& temporary : temporariesIn(dir)) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(temporary, error))
            if (entry.path().extension() == ".png") return true;
    }
    return false;
}

// A gzip file of an IDX set of 16 MB of zero images, made of repeated members: unpacking it
// writes many blocks, the first of them before the first progress line.
std::string gzippedSet(const fs::path& path) {
    const Bytes header = idxBytes(0x803, {16, 1024, 1024}, {});
    const Bytes member = gzipBytes(Bytes(std::size_t{1} << 20, 0));
    Bytes file = gzipBytes(header);
    for (int k = 0; k < 16; ++k) file.insert(file.end(), member.begin(), member.end());
    return writeFile(path, file);
}

}  // namespace

TEST(UserFiles, AnOutputIsNeverAnInput) {
    const auto dir = freshDir("user_files_inputs");
    // A set whose side-file name is its own name: "set.txt" -> "set.txt".
    const std::string set = writeFile(dir / "set.txt", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    fs::create_symlink("set.txt", dir / "link.idx");
    const std::string link = (dir / "link.idx").string();
    const std::string dotted = (dir / "." / "labels.idx").string();
    const std::string names = writeText(dir / "names.txt", "cat\ndog\n");
    const std::vector<std::vector<std::string>> commands = {
        {"labels", set, labels, "--force"},
        {"subset", set, "-o", set, "--force"},
        {"subset", set, "-o", link, "--force"},
        {"subset", set, "-o", (dir / "out.idx").string(), "--labels", labels, "--labels-out",
         dotted, "--force"},
        {"export", set, "--npy", set, "--force"},
        {"montage", set, "-o", link, "--force"},
        {"unpack", labels, "-o", dotted, "--force"},
        // A class names file is an input too.
        {"subset", set, "-o", names, "--names", names, "--force"},
        {"export", set, "--npz", names, "--names", names, "--force"},
        {"montage", set, "-o", names, "--labels", labels, "--names", names, "--force"},
        {"relabel", labels, "-o", dotted, "--set", names, "--force"},
        {"subset", set, "-o", (dir / "out.idx").string(), "--indices-out", link, "--force"},
        {"dups", set, "--drop-list", link, "--force"},
        {"relabel", labels, "-o", names, "--set", names, "--force"},
    };
    const auto before = contents(dir);
    for (const auto& command : commands) {
        const Ran run = cli(command);
        EXPECT_EQ(run.exit, 2) << command[0] << ": " << run.out;
        EXPECT_NE(run.out.find("is the input itself"), std::string::npos) << run.out;
    }
    EXPECT_EQ(contents(dir), before);
}

TEST(UserFiles, OutputsNamedTwiceAreRefusedBeforeAnythingIsWritten) {
    const auto dir = freshDir("user_files_twice");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    const std::string out = (dir / "out.idx").string();
    for (const bool force : {false, true}) {
        std::vector<std::string> command{
            "subset",   set,    "-o",           out,
            "--labels", labels, "--labels-out", (dir / "." / "out.idx").string()};
        if (force) command.push_back("--force");
        const Ran run = cli(command);
        EXPECT_EQ(run.exit, 2) << run.out;
        EXPECT_NE(run.out.find("is named as two outputs"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_TRUE(temporariesIn(dir).empty());
}

TEST(UserFiles, HostileInputsEndInAnExitCodeOfTheTable) {
    const auto dir = freshDir("user_files_hostile");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    const std::string folder = (dir / "folder").string();
    fs::create_directories(folder);
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string absent = (dir / "absent").string();
    const std::string empty = writeFile(dir / "empty", {});
    const std::string out = (dir / "out").string();
    struct Case {
        std::vector<std::string> args;  // HOSTILE is replaced by each hostile input
        int folderExit;                 // for a folder
    };
    const Case cases[] = {
        {{"check", "HOSTILE"}, 3},
        {{"info", "HOSTILE"}, 3},
        {{"check", set, "--labels", "HOSTILE"}, 3},
        {{"unpack", "HOSTILE", "-o", out}, 3},
        {{"labels", set, "HOSTILE"}, 3},
        {{"labels", set, labels, "--values", "HOSTILE"}, 3},
        {{"subset", set, "-o", out, "--indices", "HOSTILE"}, 3},
        {{"subset", set, "-o", out, "--drop", "HOSTILE"}, 3},
        {{"export", set, "--npy", out, "--indices", "HOSTILE"}, 3},
        {{"subset", "HOSTILE", "-o", out}, 3},
        {{"export", set, "--npy", out, "--labels", "HOSTILE"}, 3},
        {{"montage", "HOSTILE", "-o", out}, 3},
        {{"import", "HOSTILE", "-o", out}, 1},  // a folder of no pictures
        {{"relabel", "HOSTILE", "-o", out, "--set", labels}, 3},
        {{"relabel", labels, "-o", out, "--set", "HOSTILE"}, 3},
    };
    for (const Case& c : cases) {
        for (const std::string& hostile : {folder, fifo, std::string("/dev/zero"), absent, empty}) {
            std::vector<std::string> args = c.args;
            for (std::string& a : args)
                if (a == "HOSTILE") a = hostile;
            const Ran run = cli(args);
            SCOPED_TRACE(args[0] + " with " + hostile + ": " + run.out);
            EXPECT_GE(run.exit, 0);
            EXPECT_LE(run.exit, 4);
            // A pipe and a device are never read; a folder is no file.
            if (hostile == fifo || hostile == "/dev/zero") {
                EXPECT_EQ(run.exit, 3);
            }
            if (hostile == folder) {
                EXPECT_EQ(run.exit, c.folderExit);
            }
            // Nothing is written unless the command succeeds (an empty list of images to
            // drop drops none, and that subset is written).
            EXPECT_TRUE(!fs::exists(out) || run.exit == 0);
            fs::remove(out);
        }
    }
}

TEST(UserFiles, ASelectionOfNoImageWritesNothing) {
    const auto dir = freshDir("user_files_empty_choice");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    const std::string out = (dir / "out.idx").string();
    const std::vector<std::vector<std::string>> commands = {
        {"subset", set, "-o", out, "--labels", labels, "--class", "7"},
        {"subset", set, "-o", out, "--range", "2:2"},
        {"export", set, "--npy", out, "--range", "1:1"},
    };
    for (const auto& command : commands) {
        const Ran run = cli(command);
        EXPECT_EQ(run.exit, 1) << run.out;
        EXPECT_NE(run.out.find("the selection is empty"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(cli({"subset", set, "-o", out, "--range", "abc"}).exit, 2);
    EXPECT_EQ(cli({"subset", set, "-o", out, "--class", "x"}).exit, 2);
}

TEST(UserFiles, CompressedContentIsReadWhateverItsName) {
    const auto dir = freshDir("user_files_disguised");
    // A download a browser unpacked in name only.
    const std::string set = writeFile(dir / "t10k-images-idx3-ubyte", gzipBytes(kSet));
    const std::string out = (dir / "out.idx").string();
    EXPECT_EQ(cli({"subset", set, "-o", out}).exit, 0);
    EXPECT_EQ(readFile(out), kSet);
    EXPECT_EQ(cli({"export", set, "--npy", (dir / "set.npy").string()}).exit, 0);
    EXPECT_EQ(cli({"montage", set, "-o", (dir / "sheet.png").string()}).exit, 0);
    const Ran checked = cli({"check", set});
    EXPECT_EQ(checked.exit, 1);  // the name is still a problem worth naming
    EXPECT_NE(checked.out.find("gzip-compressed but the name"), std::string::npos);
}

TEST(UserFiles, NamesAreTheBytesGiven) {
    const auto dir = freshDir("user_files_names");
    const std::string set = writeFile(dir / "bad\xff.idx", kSet);
    EXPECT_EQ(cli({"check", set}).exit, 0);
    const std::string out = (dir / "out\xe9.idx").string();
    EXPECT_EQ(cli({"unpack", set, "-o", out}).exit, 0);
    EXPECT_EQ(readFile(out), kSet);
    EXPECT_EQ(cli({"export", set, "--png-dir", (dir / "pictures").string() + "/"}).exit, 0);
    EXPECT_TRUE(fs::exists(dir / "pictures" / "manifest.csv"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "pictures").c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);  // as any folder the user makes
}

TEST(UserFiles, AStoppedCommandLeavesNoTemporary) {
    const auto dir = freshDir("user_files_stopped");
    const std::string big = gzippedSet(dir / "big.gz");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path out = dir / "out.idx";
        StoppedCli run({"unpack", big, "-o", out.string()});
        ASSERT_TRUE(run.stopped());
        ASSERT_EQ(temporariesIn(dir).size(), 1u);
        const int status = run.end(signal);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(UserFiles, AStoppedExportLeavesNoFolder) {
    const auto dir = freshDir("user_files_stopped_export");
    const std::string set =
        writeFile(dir / "set.idx", idxBytes(0x803, {200000, 1, 1}, Bytes(200000, 9)));
    StoppedCli run({"export", set, "--png-dir", (dir / "pictures").string()});
    ASSERT_TRUE(run.stopped());
    ASSERT_TRUE(pictureInTemporary(dir));
    const int status = run.end(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "pictures"));
}

TEST(UserFiles, TemporariesOfAKilledRunAreRemovedByTheNextRun) {
    const auto dir = freshDir("user_files_killed");
    const std::string big = gzippedSet(dir / "big.gz");
    const fs::path out = dir / "out.idx";
    StoppedCli run({"unpack", big, "-o", out.string()});
    ASSERT_TRUE(run.stopped());
    const int status = run.end(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(temporariesIn(dir).size(), 1u);  // nothing can clean up after kill -9
    // A temporary of a process that still runs is not stale: this test's own.
    const std::string live = writeText(
        dir / (".out.idx.tesselo-" + std::to_string(::getpid()) + "-abcdef"), "still written");
    const std::string small = writeFile(dir / "small.gz", gzipBytes(kSet));
    EXPECT_EQ(cli({"unpack", small, "-o", out.string()}).exit, 0);
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{live});
    EXPECT_EQ(readFile(out), kSet);
}

TEST(UserFiles, MemoryStaysSmallWhateverTheSet) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    const auto dir = freshDir("user_files_memory");
    // 10^9 images of 1 x 5 bytes, 5 GB; 10^8 of one byte; one image of 2^32 - 1 planes.
    const std::string billion = sparseSet(dir / "billion.idx", 0x803, {1000000000, 1, 5}, 5e9);
    const std::string hundredMillion =
        sparseSet(dir / "small.idx", 0x803, {100000000, 1, 1}, 100000000);
    const std::string planes =
        sparseSet(dir / "planes.idx", 0x805, {1, 1, 0xFFFFFFFF, 1, 1}, 0xFFFFFFFF);
    const std::vector<std::vector<std::string>> commands = {
        {"montage", billion, "-o", (dir / "billion.png").string(), "--count", "600"},
        {"montage", planes, "-o", (dir / "planes.png").string(), "--rgb"},
        {"subset", billion, "-o", (dir / "part.idx").string(), "--range", "999999000:"},
        {"export", hundredMillion, "--npy", (dir / "all.npy").string()},
    };
    for (const auto& command : commands) {
        int exit = -1;
        const double megabytes = peakMegabytes(command, exit);
        EXPECT_EQ(exit, 0) << command[0] << " " << command[1];
        EXPECT_LT(megabytes, 64) << command[0] << " " << command[1];
    }
    EXPECT_EQ(fs::file_size(dir / "all.npy"), 128u + 100000000u);
}

TEST(UserFiles, TheNeighboursSetIsReadInBlocksWhateverItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    const auto dir = freshDir("user_files_blocks");
    // 20 images against 4,400,000 images of 28 x 28 bytes: 3.4 GB, never held.
    const std::string images =
        writeFile(dir / "few.idx", idxBytes(0x803, {20, 28, 28}, patternData(20, 784)));
    const std::string other =
        sparseSet(dir / "many.idx", 0x803, {4400000, 28, 28}, std::uint64_t{4400000} * 784);
    int exit = -1;
    const double megabytes = peakMegabytes(
        {"knn", images, "--against", other, "-k", "3", "--neighbours", (dir / "n.csv").string()},
        exit);
    EXPECT_EQ(exit, 0);
    EXPECT_LT(megabytes, 400);
    // Every image's nearest neighbours are the first all-black ones.
    const Bytes csv = readFile(dir / "n.csv");
    EXPECT_NE(std::string(csv.begin(), csv.end()).find("\n19,0,1,2,"), std::string::npos);
}

TEST(UserFiles, AHugeLabelFileBesideASmallSetIsRefusedUnread) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    const auto dir = freshDir("user_files_huge_labels");
    // A label file announcing 4 * 10^9 labels beside a set of 3 images, under a limit of
    // 600 MB of address space: its count is checked before a label is read.
    const std::string set = writeFile(dir / "three.idx", kSet);
    const std::string labels = sparseSet(dir / "labels.idx", 0x801, {4000000000}, 4e9);
    // Inputs that do not match: 1 for the commands that copy, a refusal (2) for the finders,
    // whose 1 says only that they found something.
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"labels", set, labels}, 1},
        {{"subset", set, "-o", (dir / "part.idx").string(), "--labels", labels}, 1},
        {{"knn", set, "-k", "1", "--labels", labels}, 2},
        {{"dups", set, "--labels", labels}, 2},
    };
    for (const auto& [command, exit] : commands) {
        SCOPED_TRACE(command[0]);
        std::string line = "ulimit -v 600000 && " + quoted(TESSELO_CLI);
        for (const std::string& a : command) line += " " + quoted(a);
        const Ran run = runShell(line);
        EXPECT_EQ(run.exit, exit) << run.out;
        EXPECT_NE(run.out.find("holds 4000000000 labels, the image file 3 images"),
                  std::string::npos)
            << run.out;
    }
    EXPECT_FALSE(fs::exists(dir / "three.txt"));
    EXPECT_FALSE(fs::exists(dir / "part.idx"));
}

TEST(UserFiles, RunningOutOfMemoryIsSaidInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    const auto dir = freshDir("user_files_no_memory");
    // 1.5 GB of images, held whole by dups, under a limit of 600 MB of address space.
    const std::string big = sparseSet(dir / "big.idx", 0x803, {1500000, 1000, 1}, 1500000000);
    const Ran run = runShell("ulimit -v 600000 && " + quoted(TESSELO_CLI) + " dups " + quoted(big));
    EXPECT_EQ(run.exit, 3) << run.out;
    EXPECT_NE(run.out.find("not enough memory for dups"), std::string::npos) << run.out;
}

TEST(UserFiles, AKilledExportsFolderIsRemovedByTheNextExport) {
    const auto dir = freshDir("user_files_killed_export");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const fs::path stale = dir / (".pictures.tesselo-" + std::to_string(ended) + "-abcdef");
    fs::create_directories(stale / "4");
    writeText(stale / "4" / "0.png", "half a picture");
    writeText(stale / ".tesselo-unfinished", "");  // what every folder of ours holds unfinished
    const Ran run = cli({"export", set, "--png-dir", (dir / "pictures").string() + "/"});
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(dir / "pictures" / "manifest.csv"));
}

// Every name is checked before anything is written, and the outputs land together: a
// failure leaves the earlier pair as it was.
TEST(UserFiles, AnOutputThatCannotBeWrittenLeavesTheEarlierOutputsAsTheyWere) {
    const auto dir = freshDir("user_files_all_or_none");
    const Bytes fifty = idxBytes(0x803, {50, 2, 4}, patternData(50, 8));
    const std::string set = writeFile(dir / "set.idx", fifty);
    const std::string labels = writeFile(dir / "labels.idx", idxBytes(0x801, {50}, Bytes(50, 3)));
    const std::string out = (dir / "o.idx").string(), labelsOut = (dir / "ol.idx").string();
    ASSERT_EQ(cli({"subset", set, "-o", out, "--labels", labels, "--labels-out", labelsOut}).exit,
              0);
    const auto before = contents(dir);
    const std::vector<std::pair<std::string, const char*>> names = {
        {labelsOut + "/", "ends in /"},
        {"", "an output's name is empty"},
    };
    for (const auto& [name, says] : names) {
        const Ran run = cli({"subset", set, "-o", out, "--labels", labels, "--labels-out", name,
                             "--range", "0:5", "--force"});
        EXPECT_EQ(run.exit, 2) << run.out;
        EXPECT_NE(run.out.find(says), std::string::npos) << run.out;
        EXPECT_EQ(contents(dir), before);
    }
    // Under a file-size limit (1 KB) the montage cannot be written, the CSV and the drop list
    // could: none of the three replaces the earlier one.
    // Four 28 x 28 images of noise, two of one and two of another, in the order given.
    const auto noisyPairs = [&](const std::string& name, std::uint32_t seed,
                                std::vector<int> order) {
        Bytes noise(2 * 784);
        for (std::uint8_t& b : noise)
            b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        Bytes data;
        for (const int k : order)
            data.insert(data.end(), noise.begin() + k * 784, noise.begin() + (k + 1) * 784);
        return writeFile(dir / name, idxBytes(0x803, {4, 28, 28}, data));
    };
    const std::string first = noisyPairs("first.idx", 1, {0, 0, 1, 1});
    const std::string pairs = noisyPairs("pairs.idx", 2, {0, 1, 0, 1});
    const auto dups = [&](const std::string& images) {
        return quoted(TESSELO_CLI) + " dups " + quoted(images) + " --csv " +
               quoted((dir / "p.csv").string()) + " --drop-list " +
               quoted((dir / "drop.txt").string()) + " --montage " +
               quoted((dir / "sheet.png").string()) + " --force";
    };
    ASSERT_EQ(runShell(dups(first)).exit, 1);
    const auto earlier = contents(dir);
    const Ran limited = runShell("ulimit -f 1 && " + dups(pairs));
    EXPECT_EQ(limited.exit, 4) << limited.out;
    EXPECT_NE(limited.out.find("File too large"), std::string::npos) << limited.out;
    EXPECT_EQ(contents(dir), earlier);
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
}

// A link to nothing is a name in the way like any other: written through only with --force.
TEST(UserFiles, ALinkToNothingIsReplacedOnlyWithForce) {
    const auto dir = freshDir("user_files_dangling");
    const std::string set = writeFile(dir / "set.idx", kSet);
    fs::create_symlink("elsewhere.idx", dir / "out.idx");
    const std::string out = (dir / "out.idx").string();
    const Ran refused = cli({"subset", set, "-o", out});
    EXPECT_EQ(refused.exit, 4) << refused.out;
    EXPECT_NE(refused.out.find("(a link to a missing file); --force replaces it"),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(fs::exists(dir / "elsewhere.idx"));
    EXPECT_EQ(cli({"subset", set, "-o", out, "--force"}).exit, 0);
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(readFile(dir / "elsewhere.idx"), kSet);
}

// The clean-up of what stopped runs left runs only once the inputs are read, and spares
// whatever is not exactly a temporary file of ours.
TEST(UserFiles, TheCleanUpSparesWhatIsNotOurs) {
    const auto dir = freshDir("user_files_clean_up");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string pid = std::to_string(ended);
    const fs::path folder = dir / (".p.csv.tesselo-" + pid + "-E");
    fs::create_directories(folder / "sub");
    const fs::path stale = dir / (".p.csv.tesselo-" + pid + "-aB3xY9");
    writeText(stale, "half a CSV");
    const std::string csv = (dir / "p.csv").string();
    EXPECT_EQ(cli({"dups", (dir / "missing.idx").string(), "--csv", csv}).exit, 3);
    EXPECT_TRUE(fs::exists(folder / "sub"));
    EXPECT_TRUE(fs::exists(stale));  // the inputs failed: nothing was written, nothing cleared
    EXPECT_EQ(cli({"dups", set, "--csv", csv}).exit, 0);
    EXPECT_TRUE(fs::exists(folder / "sub"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(readText(csv), "a,b,rms\n");
}

// A side file is never replaced unless it can be read free of labels, and none is written
// that the viewer would not read (over 256 MB).
TEST(UserFiles, SideFilesTheViewerCannotReadAreNeitherReplacedNorWritten) {
    const auto dir = freshDir("user_files_large_side_file");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const fs::path side = dir / "set.txt";
    writeText(side, "index=0\tlabel=4\n");
    fs::resize_file(side, (std::uintmax_t{256} << 20) + 1);
    const Ran dups = cli({"dups", set, "--sidefile", "--force"});
    EXPECT_EQ(dups.exit, 4) << dups.out;
    EXPECT_NE(dups.out.find("larger than 256 MB; --sidefile replaces only a side file it can "
                            "read free of labels, --force or not"),
              std::string::npos)
        << dups.out;
    EXPECT_EQ(fs::file_size(side), (std::uintmax_t{256} << 20) + 1);
    EXPECT_EQ(readText(side).substr(0, 16), "index=0\tlabel=4\n");

    // 300,000 images with a name of 970 bytes: every record near 1 KB, 297 MB in all.
    const std::uint32_t count = 300000;
    const std::string many =
        writeFile(dir / "many.idx", idxBytes(0x803, {count, 1, 1}, Bytes(count, 7)));
    const std::string labels =
        writeFile(dir / "many-labels.idx", idxBytes(0x801, {count}, Bytes(count, 0)));
    const std::string names = writeText(dir / "names.txt", std::string(970, 'n') + "\n");
    const Ran written = cli({"labels", many, labels, "--names", names});
    EXPECT_EQ(written.exit, 2) << written.out;
    EXPECT_NE(written.out.find("would be larger than 256 MB, more than the viewer reads"),
              std::string::npos)
        << written.out;
    EXPECT_FALSE(fs::exists(dir / "many.txt"));
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
}

// import reads a folder's manifest: it is an input like the pictures, and a folder name
// that would break the names file it writes is refused before anything is written.
TEST(UserFiles, ImportNeverWritesOverTheManifestItReadsNorBreaksItsNamesFile) {
    const auto dir = freshDir("user_files_import_manifest");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    const fs::path ex = dir / "ex";
    ASSERT_EQ(cli({"export", set, "--labels", labels, "--png-dir", ex.string()}).exit, 0);
    const std::string manifest = (ex / "manifest.csv").string();
    const std::string before = readText(manifest);
    for (const char* option : {"-o", "--labels-out", "--names-out"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args{"import", ex.string(), "-o", (dir / "o.idx").string(),
                                      "--force"};
        if (std::string(option) == "-o")
            args[3] = manifest;
        else
            args.insert(args.end(), {option, manifest});
        const Ran run = cli(args);
        EXPECT_EQ(run.exit, 2) << run.out;
        EXPECT_NE(run.out.find("is the input itself"), std::string::npos) << run.out;
        EXPECT_EQ(readText(manifest), before);
    }
    const fs::path classes = dir / "classes";
    fs::create_directories(classes / "ca\nt");
    fs::create_directories(classes / "dog");
    fs::copy_file(ex / "4" / "0.png", classes / "ca\nt" / "0.png");
    fs::copy_file(ex / "0" / "1.png", classes / "dog" / "1.png");
    const std::string names = (dir / "names.txt").string();
    const Ran broken = cli({"import", classes.string(), "-o", (dir / "c.idx").string(),
                            "--labels-out", (dir / "c-labels.idx").string(), "--names-out", names});
    EXPECT_EQ(broken.exit, 1) << broken.out;
    EXPECT_NE(broken.out.find("has a control byte in its name"), std::string::npos) << broken.out;
    EXPECT_FALSE(fs::exists(names));
    EXPECT_FALSE(fs::exists(dir / "c.idx"));
}
