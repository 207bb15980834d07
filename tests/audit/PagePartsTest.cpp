// The page's building blocks against outside yardsticks: base64 against RFC 4648's vectors
// and the base64 command, and the escaping of every character that could open a tag or end an
// attribute.
#include "audit/Html.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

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
