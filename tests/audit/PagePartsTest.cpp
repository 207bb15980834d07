// The page's building blocks against outside yardsticks: SHA-256 against sha256sum on the
// lengths where the padding changes, base64 against RFC 4648's vectors and the base64
// command, and the escaping of every character that could open a tag or end an attribute.
#include "audit/Html.h"
#include "audit/Scratch.h"
#include "files/Sha256.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

std::string firstWord(const std::string& text) {
    return text.substr(0, text.find(' '));
}

}  // namespace

TEST(Sha256, AgreesWithSha256sumAcrossEveryPaddingCase) {
    const auto dir = freshDir("audit_sha256");
    // 55 and 56 bytes: the length still fits the last block, or needs one more; 63, 64 and
    // 65 around a block; 1,000,003: many blocks and a file read in pieces.
    for (const std::size_t length :
         {0u, 1u, 3u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 1000003u}) {
        const std::string path =
            writeFile(dir / ("f" + std::to_string(length)), patternData(1, length));
        const Result<std::string> read = sha256OfFile(path);
        ASSERT_TRUE(read.ok());
        const std::string& hex = *read;
        const Ran sum = runShell("sha256sum " + quoted(path));
        ASSERT_EQ(sum.exit, 0);
        EXPECT_EQ(hex, firstWord(sum.out)) << length << " bytes";
        EXPECT_EQ(hex.size(), 64u);
    }
}

TEST(Sha256, TakesBytesInAnyPieces) {
    const Bytes data = patternData(1, 300);
    Sha256 whole;
    whole.add(data);
    const std::string expected = whole.hex();
    for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u, 200u}) {
        Sha256 pieces;
        for (std::size_t at = 0; at < data.size(); at += piece)
            pieces.add(std::span(data).subspan(at, std::min(piece, data.size() - at)));
        EXPECT_EQ(pieces.hex(), expected) << piece;
    }
}

TEST(Sha256, RefusesWhatIsNoRegularFile) {
    const auto dir = freshDir("audit_sha256_refusals");
    EXPECT_EQ(sha256OfFile((dir / "missing").string()).status().outcome, Outcome::Unreadable);
    EXPECT_EQ(sha256OfFile(dir.string()).status().outcome, Outcome::Unreadable);
}

TEST(Base64, MatchesTheStandardsVectorsAndTheBase64Command) {
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [text, encoded] : vectors) EXPECT_EQ(base64(std::string_view(text)), encoded);
    const auto dir = freshDir("audit_base64");
    Bytes all(256);
    for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
    const std::string path = writeFile(dir / "bytes", all);
    const Ran tool = runShell("base64 -w0 " + quoted(path));
    EXPECT_EQ(base64(all), tool.out);
    EXPECT_EQ(dataAddress("text/csv", all), "data:text/csv;base64," + tool.out);
}

TEST(EscapeHtml, WritesEveryMarkupCharacterAsAnEntity) {
    const std::pair<std::string, std::string> cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"T-shirt/top", "T-shirt/top"},
        {"a & b", "a &amp; b"},
        {"\"quoted\" and 'single'", "&quot;quoted&quot; and &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 passes as it is
        // Bytes that are no UTF-8 show as their values, and the page stays UTF-8.
        {"\xff\xfe bad", "\\xFF\\xFE bad"},
        {"caf\xe9<", "caf\\xE9&lt;"},
        {"\xc3", "\\xC3"},                     // a sequence cut short
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"}};  // a surrogate
    for (const auto& [text, escaped] : cases) EXPECT_EQ(escapeHtml(text), escaped) << text;
}

TEST(Numbers, AreGroupedAndGivenAsKnnPrintsThem) {
    EXPECT_EQ(grouped(0), "0");
    EXPECT_EQ(grouped(999), "999");
    EXPECT_EQ(grouped(1000), "1,000");
    EXPECT_EQ(grouped(60000), "60,000");
    EXPECT_EQ(grouped(1234567), "1,234,567");
    EXPECT_EQ(fraction4(8523, 10000), "0.8523");
    EXPECT_EQ(fraction4(0, 0), "0.0000");
    EXPECT_EQ(fraction4(2, 3), "0.6667");
}

// A run killed outright leaves its scratch folder; the next run beside the same page clears
// it, as it clears every stale temporary of ours.
TEST(ScratchFolder, OneLeftByAKilledRunIsClearedByTheNext) {
    const auto dir = freshDir("audit_scratch_stale");
    const std::string page = (dir / "page.html").string();
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto* scratch = new ScratchFolder;  // never destroyed: the run ends without clearing
        ::_exit(scratch->make(page).ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(temporariesIn(dir).size(), 1u);
    {
        ScratchFolder next;
        ASSERT_TRUE(next.make(page).ok());
        EXPECT_EQ(temporariesIn(dir).size(), 1u);  // its own, not the killed run's
    }
    EXPECT_TRUE(temporariesIn(dir).empty());
}
