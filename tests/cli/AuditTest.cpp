// tesselo-cli audit, run as a process: the page's downloads are the finders' own CSVs on the
// same inputs, its counts their counts; the exit codes; the user's texts escaped; and the
// edges every command meets (empty sets, labels that do not match, an output that is an
// input or in no folder, --force over a file audit did not make), each leaving no temporary.
#include "support/Compress.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// 8 x 8 images of noise, far from each other, from a seed each.
Bytes noise(std::uint32_t seed) {
    Bytes image(64);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (std::uint8_t& b : image) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return image;
}

struct Sets {
    std::string images, labels, other, otherLabels;
};

// IMAGES: 8 images, image 7 a copy of image 0 under another label (a duplicate that
// disagrees). OTHER: 12 images, image 11 a copy of IMAGES' image 3 (a leak), image 10 of its
// image 9 (a duplicate within OTHER).
Sets plantedSets(const fs::path& dir) {
    Bytes images, labels, other, otherLabels;
    for (std::uint32_t i = 0; i < 7; ++i) {
        const Bytes image = noise(i);
        images.insert(images.end(), image.begin(), image.end());
        labels.push_back(static_cast<std::uint8_t>(i % 3));
    }
    const Bytes first = noise(0);
    images.insert(images.end(), first.begin(), first.end());
    labels.push_back(1);
    for (std::uint32_t i = 0; i < 10; ++i) {
        const Bytes image = noise(100 + i);
        other.insert(other.end(), image.begin(), image.end());
        otherLabels.push_back(static_cast<std::uint8_t>(i % 3));
    }
    const Bytes ninth = noise(109), leaked = noise(3);
    other.insert(other.end(), ninth.begin(), ninth.end());
    other.insert(other.end(), leaked.begin(), leaked.end());
    otherLabels.push_back(0);
    otherLabels.push_back(0);
    return {writeFile(dir / "test.idx", idxBytes(0x803, {8, 8, 8}, images)),
            writeFile(dir / "test-labels.idx", idxBytes(0x801, {8}, labels)),
            writeFile(dir / "train.idx", idxBytes(0x803, {12, 8, 8}, other)),
            writeFile(dir / "train-labels.idx", idxBytes(0x801, {12}, otherLabels))};
}

std::string decode64(const std::string& text) {
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const auto at =
            std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
                .find(c);
        if (at == std::string_view::npos) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(at);
        if ((held += 6) >= 8) out += static_cast<char>((bits >> (held -= 8)) & 0xFF);
    }
    return out;
}

// The CSV the page offers under `name`, decoded.
std::string download(const std::string& page, const std::string& name) {
    const std::string start = "download=\"" + name + "\" href=\"data:text/csv;base64,";
    const auto at = page.find(start);
    if (at == std::string::npos) return "(no download " + name + ")";
    const auto from = at + start.size();
    return decode64(page.substr(from, page.find('"', from) - from));
}

std::string firstWordOf(const std::string& text) {
    return text.substr(0, text.find(' '));
}

// A path as the page's command line shows it: quoted when need be, then escaped.
std::string escapedPath(const std::string& path) {
    std::string out;
    for (const char c : path) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
    return out;
}

// Audits IMAGES against OTHER with labels and K neighbours, and checks that each list the
// page offers is byte for byte the one its finder writes on the same files; the page's text.
std::string expectDownloadsAreTheFinders(const Sets& s, const fs::path& dir, const std::string& k) {
    const std::string page = (dir / "page.html").string();
    const Ran run =
        cli({"audit", s.images, "--labels", s.labels, "--against", s.other, "--other-labels",
             s.otherLabels, "--names", "fashion-mnist", "-k", k, "-o", page});
    EXPECT_EQ(run.exit, 1) << run.out;
    EXPECT_NE(run.out.find("page written to " + page), std::string::npos) << run.out;
    const std::string html = readText(page);
    const auto finder = [&](std::vector<std::string> arguments, const std::string& csv) {
        arguments.push_back(csv);
        const Ran ran = cli(arguments);
        EXPECT_LE(ran.exit, 1) << ran.out;
        return readText(csv);
    };
    const std::string names[] = {"--names", "fashion-mnist"};
    const struct {
        std::string download;
        std::vector<std::string> finder;
    } cases[] = {
        {"leaks.csv",
         {"dups", s.images, s.other, "--near", "5", "--labels", s.labels, "--other-labels",
          s.otherLabels, names[0], names[1], "--csv"}},
        {"duplicates.csv",
         {"dups", s.images, "--near", "5", "--labels", s.labels, names[0], names[1], "--csv"}},
        {"duplicates-other.csv",
         {"dups", s.other, "--near", "5", "--labels", s.otherLabels, names[0], names[1], "--csv"}},
        {"odd.csv", {"odd", s.images, "--labels", s.labels, "--csv"}},
        {"odd-other.csv", {"odd", s.other, "--labels", s.otherLabels, "--csv"}},
        {"suspects.csv",
         {"knn", s.images, "--against", s.other, "-k", k, "--labels", s.labels, "--other-labels",
          s.otherLabels, names[0], names[1], "--suspects"}},
    };
    for (const auto& c : cases) {
        const std::string theirs = finder(c.finder, (dir / ("finder-" + c.download)).string());
        EXPECT_EQ(download(html, c.download), theirs) << c.download;
    }
    return html;
}

}  // namespace

TEST(Audit, DownloadsAreTheFindersCsvsAndTheCountsTheirs) {
    const auto dir = freshDir("audit_downloads");
    const Sets s = plantedSets(dir);
    const std::string page = (dir / "page.html").string();
    const std::string html = expectDownloadsAreTheFinders(s, dir, "3");
    EXPECT_NE(download(html, "leaks.csv").find("\n3,11,0.000,0,0,"), std::string::npos);
    // The counts: one pair within each set, one leak, the duplicate within IMAGES disagreeing.
    const auto count = [&](const std::string& id) {
        std::smatch m;
        const std::regex pattern("id=\"" + id + "\">([0-9,]+)<");
        return std::regex_search(html, m, pattern) ? m[1].str() : "(none)";
    };
    EXPECT_EQ(count("verdict-duplicates"), "1");
    EXPECT_EQ(count("verdict-duplicates-other"), "1");
    EXPECT_EQ(count("verdict-leaks"), "1");
    EXPECT_EQ(count("dups-images-disagree"), "1");
    EXPECT_EQ(count("leaks-disagree"), "0");
    const Ran knn = cli({"knn", s.images, "--against", s.other, "-k", "3", "--labels", s.labels,
                         "--other-labels", s.otherLabels});
    std::smatch accuracy;
    ASSERT_TRUE(std::regex_search(knn.out, accuracy, std::regex("accuracy ([0-9.]+)")));
    EXPECT_NE(html.find("id=\"accuracy\">" + accuracy[1].str() + "<"), std::string::npos);
    EXPECT_TRUE(temporariesIn(dir).empty());
}

// The downloads of a page about the Fashion-MNIST test images against the training images
// are the finders' own lists on the same files.
TEST(Audit, DownloadsOfFashionMnistAreTheFindersCsvs) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "searching 70,000 images takes many minutes under the sanitizers; the made "
                    "sets above take the same paths";
#endif
    const std::string d = "/usr/share/datasets/fashion-mnist/";
    const Sets s{d + "t10k-images-idx3-ubyte.gz", d + "t10k-labels-idx1-ubyte.gz",
                 d + "train-images-idx3-ubyte.gz", d + "train-labels-idx1-ubyte.gz"};
    const std::string html = expectDownloadsAreTheFinders(s, freshDir("audit_fashion"), "10");
    EXPECT_NE(html.find("id=\"verdict-leaks\">10<"), std::string::npos);
    EXPECT_NE(html.find("id=\"suspects\">1,477<"), std::string::npos);
}

// Every input file is opened once, plain or compressed, whatever the finders do with it: the
// sets held, the labels read, each hashed as it is read. Counted as the system sees it.
TEST(Audit, OpensEachInputFileOnce) {
    const auto dir = freshDir("audit_opened_once");
    const Sets s = plantedSets(dir);
    const std::string images = writeFile(dir / "test.idx.gz", gzipBytes(readFile(s.images)));
    const std::string other = writeFile(dir / "train.idx.xz", xzBytes(readFile(s.other)));
    const std::string page = (dir / "page.html").string();
    const std::string trace = (dir / "trace.txt").string();
    std::string command =
        "strace -f -e trace=openat -o " + quoted(trace) + " " + quoted(TESSELO_CLI) + " audit";
    for (const std::string& a :
         {images, std::string("--labels"), s.labels, std::string("--against"), other,
          std::string("--other-labels"), s.otherLabels, std::string("-k"), std::string("3"),
          std::string("-o"), page})
        command += " " + quoted(a);
    const Ran run = runShell(command);
    ASSERT_EQ(run.exit, 1) << run.out;
    const std::string opened = readText(trace);
    for (const std::string& input : {images, s.labels, other, s.otherLabels}) {
        std::size_t opens = 0;
        for (std::size_t at = 0; (at = opened.find("\"" + input + "\"", at)) != std::string::npos;
             ++at)
            ++opens;
        EXPECT_EQ(opens, 1u) << input;
    }
    // The hashes the page shows are of the files as stored.
    const std::string html = readText(page);
    for (const std::string& input : {images, s.labels, other, s.otherLabels})
        EXPECT_NE(html.find(firstWordOf(runShell("sha256sum " + quoted(input)).out)),
                  std::string::npos)
            << input;
}

// Identical is a sum of squares of 0, never a distance that prints as 0.000: two images of
// 2048 x 2048 that differ by 1 in one byte (RMS 0.000488) are near, not identical; two equal
// ones are.
TEST(Audit, IdenticalPairsAreThoseThatDoNotDifferAtAll) {
    const auto dir = freshDir("audit_identical");
    const std::size_t size = 2048 * 2048;
    const Bytes blank(size, 9), noisy = patternData(1, size);
    Bytes almost = blank;
    almost[1234] = 10;
    Bytes images;
    for (const Bytes* image : std::initializer_list<const Bytes*>{&blank, &almost, &noisy, &noisy})
        images.insert(images.end(), image->begin(), image->end());
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {4, 2048, 2048}, images));
    const std::string page = (dir / "page.html").string();
    const Ran run = cli({"audit", set, "--near", "0.01", "--count", "1", "-o", page});
    ASSERT_EQ(run.exit, 1) << run.out;
    const std::string html = readText(page);
    const auto row = [&](const std::string& heading) {
        std::smatch m;
        const std::regex pattern("<th>" + heading + "</th><td class=\"n\"[^>]*>([0-9,]+)<");
        return std::regex_search(html, m, pattern) ? m[1].str() : "(none)";
    };
    EXPECT_EQ(row("Pairs"), "2");
    EXPECT_EQ(row("Identical pairs"), "1");
    EXPECT_EQ(row("Near pairs \\(RMS above 0\\)"), "1");
    EXPECT_EQ(row("Groups \\(images joined by pairs\\)"), "2");
    EXPECT_EQ(download(html, "duplicates.csv"), "a,b,rms\n0,1,0.000\n2,3,0.000\n");
}

TEST(Audit, ASoundSetPassesEveryCheckWithExitZero) {
    const auto dir = freshDir("audit_sound");
    // A lit block on black, 20 grey levels apart from one image to the next: RMS 10 apart.
    Bytes images;
    for (int k = 0; k < 10; ++k)
        for (int p = 0; p < 64; ++p) {
            const bool lit = p / 8 >= 2 && p / 8 < 6 && p % 8 >= 2 && p % 8 < 6;
            images.push_back(static_cast<std::uint8_t>(lit ? 60 + 20 * k : 0));
        }
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {10, 8, 8}, images));
    const std::string labels = writeFile(dir / "labels.idx", idxBytes(0x801, {10}, Bytes(10, 0)));
    const std::string page = (dir / "page.html").string();
    const Ran run = cli({"audit", set, "--labels", labels, "-k", "3", "-o", page});
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_NE(run.out.find("duplicate pairs within IMAGES: 0 (pass)"), std::string::npos);
    EXPECT_NE(run.out.find("label suspects: 0 (pass)"), std::string::npos);
    const std::string html = readText(page);
    EXPECT_NE(html.find("Nothing to fix: every check passes."), std::string::npos);
    EXPECT_NE(html.find("id=\"accuracy\">1.0000<"), std::string::npos);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"set.idx", "labels.idx", "page.html"}));
    // Without labels the vote is not taken, and the page says so.
    const Ran unlabelled = cli({"audit", set, "-o", page, "--force"});
    EXPECT_EQ(unlabelled.exit, 0) << unlabelled.out;
    EXPECT_NE(readText(page).find("not checked: no --labels"), std::string::npos);
}

TEST(Audit, TheUsersTextsAreEscapedWhole) {
    const auto dir = freshDir("audit_escaped");
    const Sets s = plantedSets(dir);
    const std::string longName(900, 'n');
    const std::string names = writeText(
        dir / "names.txt", "<script>alert(1)</script>\nfish & \"chips\" 'n'\n" + longName + "\n");
    const std::string page = (dir / "page.html").string();
    // The set's own file name is the user's text too.
    const std::string hostile = (dir / "<b>&'x'.idx").string();
    fs::copy_file(s.images, hostile);
    const Ran run =
        cli({"audit", hostile, "--labels", s.labels, "--names", names, "-o", page, "-k", "2"});
    ASSERT_EQ(run.exit, 1) << run.out;
    const std::string html = readText(page);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;&amp;&#39;x&#39;.idx"), std::string::npos);
    EXPECT_NE(html.find("0 &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("1 fish &amp; &quot;chips&quot; &#39;n&#39;"), std::string::npos);
    EXPECT_NE(html.find("2 " + longName + "<"), std::string::npos);
    EXPECT_NE(html.find("Labels past the named classes: none."), std::string::npos);
    // The command line as given, with its names file, is escaped too.
    EXPECT_NE(html.find(escapedPath(names)), std::string::npos);
}

TEST(Audit, RefusalsNameTheProblemAndLeaveNothingBehind) {
    const auto dir = freshDir("audit_refusals");
    const Sets s = plantedSets(dir);
    const std::string empty = writeFile(dir / "empty.idx", idxBytes(0x803, {0, 8, 8}, {}));
    const std::string wide = writeFile(dir / "wide.idx", idxBytes(0x803, {1, 8, 9}, Bytes(72, 1)));
    const std::string page = (dir / "page.html").string();
    const std::string nowhere = (dir / "missing" / "page.html").string();
    Bytes cut = readFile(s.images);
    cut.resize(cut.size() - 10);
    const std::string cutShort = writeFile(dir / "cut.idx.gz", gzipBytes(cut));
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exit;
        const char* said;
    } cases[] = {
        {"a set of no image", {empty, "-o", page}, 3, "size of 0"},
        {"labels of another count", {s.images, "--labels", s.otherLabels, "-o", page}, 2, "12"},
        {"labels against OTHER without OTHER's",
         {s.images, "--labels", s.labels, "--against", s.other, "-o", page},
         2,
         "--other-labels"},
        {"names without labels",
         {s.images, "--names", "digits", "-o", page},
         2,
         "--names needs --labels"},
        {"images of another size", {s.images, "--against", wide, "-o", page}, 2, "different sizes"},
        {"the page is an input", {s.images, "--labels", s.labels, "-o", s.labels}, 2, ""},
        {"the page in no folder", {s.images, "-o", nowhere}, 4, ""},
        {"-k past the set", {s.images, "--labels", s.labels, "-k", "8", "-o", page}, 2, "-k 8"},
        // Every input's header and count is checked before any set is read whole: OTHER's
        // labels are refused before IMAGES is found cut short.
        {"counts before the images",
         {cutShort, "--labels", s.labels, "--against", s.other, "--other-labels", s.labels, "-o",
          page},
         2,
         "the image file 12 images"},
        {"no page named", {s.images}, 2, "-o PAGE.html is required"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"audit"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Ran run = cli(arguments);
        EXPECT_EQ(run.exit, c.exit) << c.what << ": " << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << c.what << ": " << run.out;
        EXPECT_FALSE(fs::exists(page)) << c.what;
        EXPECT_TRUE(temporariesIn(dir).empty()) << c.what;
    }
}

TEST(Audit, ForceReplacesOnlyAPageAuditWrote) {
    const auto dir = freshDir("audit_force");
    const Sets s = plantedSets(dir);
    const std::string page = (dir / "page.html").string();
    const std::string notes = writeText(dir / "notes.html", "<p>my own notes</p>\n");
    const Ran inTheWay = cli({"audit", s.images, "-o", notes});
    EXPECT_EQ(inTheWay.exit, 4) << inTheWay.out;
    const Ran forced = cli({"audit", s.images, "-o", notes, "--force"});
    EXPECT_EQ(forced.exit, 4) << forced.out;
    EXPECT_NE(forced.out.find("not a page audit wrote"), std::string::npos) << forced.out;
    EXPECT_EQ(readText(notes), "<p>my own notes</p>\n");
    // A file that only holds the page's generator line, past its start, is no page of ours.
    const std::string mimicText =
        "my notes\n<meta name=\"generator\" content=\"tesselo-cli audit\n";
    const std::string mimic = writeText(dir / "mimic.html", mimicText);
    EXPECT_EQ(cli({"audit", s.images, "-o", mimic, "--force"}).exit, 4);
    EXPECT_EQ(readText(mimic), mimicText);
    ASSERT_EQ(cli({"audit", s.images, "-o", page}).exit, 1);
    const Ran again = cli({"audit", s.images, "-o", page, "--force", "--near", "0"});
    EXPECT_EQ(again.exit, 1) << again.out;
    EXPECT_NE(readText(page).find("--near 0"), std::string::npos);
    EXPECT_TRUE(temporariesIn(dir).empty());
}

TEST(Audit, OneImageAloneIsAuditedWithoutAVote) {
    const auto dir = freshDir("audit_one_image");
    const std::string set = writeFile(dir / "one.idx", idxBytes(0x803, {1, 8, 8}, noise(1)));
    const std::string page = (dir / "page.html").string();
    const Ran run = cli({"audit", set, "-o", page});
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_NE(readText(page).find("</html>"), std::string::npos);
}

// A set too small for the default ten neighbours is voted on by as many as it has, or not at
// all when it has none, and the page says which; -k asked past the set is refused.
TEST(Audit, ASmallLabelledSetIsVotedOnByTheNeighboursItHas) {
    const auto dir = freshDir("audit_small_labelled");
    const auto set = [&](const std::string& name, std::uint32_t count) {
        Bytes images, labels;
        for (std::uint32_t i = 0; i < count; ++i) {
            const Bytes image = noise(i);
            images.insert(images.end(), image.begin(), image.end());
            labels.push_back(static_cast<std::uint8_t>(i % 2));
        }
        return std::pair{writeFile(dir / (name + ".idx"), idxBytes(0x803, {count, 8, 8}, images)),
                         writeFile(dir / (name + "-labels.idx"), idxBytes(0x801, {count}, labels))};
    };
    const auto [five, fiveLabels] = set("five", 5);
    const auto [one, oneLabels] = set("one", 1);
    const auto [three, threeLabels] = set("three", 3);
    const std::string page = (dir / "page.html").string();
    const struct {
        std::vector<std::string> arguments;
        int exit;
        std::string said;
    } cases[] = {
        {{five, "--labels", fiveLabels}, 1, "4 neighbours vote, not 10: the set holds 5 images"},
        {{one, "--labels", oneLabels},
         0,
         "not checked: the set holds 1 image, so no image has a neighbour to vote"},
        {{five, "--labels", fiveLabels, "--against", three, "--other-labels", threeLabels},
         1,
         "3 neighbours vote, not 10: OTHER holds 3 images"},
        {{five, "--labels", fiveLabels, "-k", "5"}, 2, "-k 5 needs 6"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"audit"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        for (const char* more : {"-o", page.c_str(), "--force"}) arguments.push_back(more);
        const Ran run = cli(arguments);
        EXPECT_EQ(run.exit, c.exit) << c.said << ": " << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        if (c.exit < 2) {
            EXPECT_NE(readText(page).find(c.said + ".</p>"), std::string::npos) << c.said;
        }
        fs::remove(page);
    }
}

TEST(Audit, RowsTooWideToDrawAreLeftOutOfAPageThatStillComes) {
    const auto dir = freshDir("audit_wide_rows");
    // 102 images of 64 x 64 with 100 neighbours each: a suspect's row passes 8192 pixels.
    Bytes images, labels;
    for (std::uint32_t i = 0; i < 102; ++i) {
        for (std::uint32_t part = 0; part < 64; ++part) {
            const Bytes piece = noise(i * 64 + part);
            images.insert(images.end(), piece.begin(), piece.end());
        }
        labels.push_back(static_cast<std::uint8_t>(i % 2));
    }
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {102, 64, 64}, images));
    const std::string labelFile = writeFile(dir / "labels.idx", idxBytes(0x801, {102}, labels));
    const std::string page = (dir / "page.html").string();
    const Ran run = cli({"audit", set, "--labels", labelFile, "-k", "100", "-o", page});
    EXPECT_EQ(run.exit, 1) << run.out;
    EXPECT_NE(readText(page).find("its row is too wide to draw"), std::string::npos);
}
