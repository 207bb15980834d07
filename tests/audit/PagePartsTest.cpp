// The page's building blocks against outside yardsticks: base64 against RFC 4648's vectors
// and the base64 command, the escaping of every character that could open a tag or end an
// attribute, the writer that escapes by default and closes what it opens, and the quoting of
// the page's command lines against a shell.
#include "audit/Audit.h"
#include "audit/Html.h"
#include "audit/Page.h"
#include "basics/Text.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tesselo;
using namespace tesselo::fixtures;

TEST(Base64, MatchesTheStandardsVectorsAndTheBase64Command) {
    // The lengths 0 to 6 go through each remainder of three: one byte left over ends in "==", two
    // in "=", none without padding.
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
    // Every byte value once, so each one is encoded, including zero and those above 127. 256 = 85
    // * 3 + 1, so the text also ends in padding.
    for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
    const std::string path = writeFile(dir / "bytes", all);
    // -w0 turns off the line breaks the command would otherwise insert, so its output can be
    // compared as it stands.
    const Ran tool = runShell("base64 -w0 " + quoted(path));
    EXPECT_EQ(base64(all), tool.out);
    EXPECT_EQ(dataAddress("text/csv", all), "data:text/csv;base64," + tool.out);
}

TEST(EscapeHtml, WritesEveryMarkupCharacterAsAnEntity) {
    // Text that already looks like an entity is escaped again, "&amp;" to "&amp;amp;", so the page
    // shows exactly the characters given. Invalid bytes become visible \xNN text, and a "<" right
    // after one is still escaped.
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
    // A total of zero gives 0.0000 instead of a division by zero.
    EXPECT_EQ(fraction4(0, 0), "0.0000");
    // 0.66666... becomes 0.6667, so the fourth digit is rounded and not cut.
    EXPECT_EQ(fraction4(2, 3), "0.6667");
}

TEST(HtmlWriter, EscapesTextAndEveryAttributeValueByDefault) {
    // Holds all five characters that have an entity, so one string serves text and attribute
    // values alike.
    const std::string hostile = "a&b<c>d\"e'f";
    const std::string escaped = "a&amp;b&lt;c&gt;d&quot;e&#39;f";
    const struct {
        const char* what;
        std::function<void(HtmlWriter&)> write;
        std::string html;
    } cases[] = {
        {"text", [&](HtmlWriter& page) { page.text(hostile); }, escaped},
        {"an element's text", [&](HtmlWriter& page) { page.element("td", hostile); },
         "<td>" + escaped + "</td>"},
        {"the attribute of an open element",
         [&](HtmlWriter& page) {
             // open returns an object that writes the end tag when it is destroyed. It needs a
             // name to last to the end of its scope: an unnamed result would close the element at
             // once.
             const auto link = page.open("a", {{"href", hostile}});
         },
         "<a href=\"" + escaped + "\"></a>"},
        {"an element's attributes and text",
         [&](HtmlWriter& page) {
             page.element("td", {{"class", "n"}, {"title", hostile}}, hostile);
         },
         "<td class=\"n\" title=\"" + escaped + "\">" + escaped + "</td>"},
        {"an empty element's attribute",
         [&](HtmlWriter& page) {
             // empty writes a start tag alone, since img has no end tag in HTML.
             page.empty("img", {{"alt", hostile}, {"width", "3"}});
         },
         "<img alt=\"" + escaped + "\" width=\"3\">"},
        // The page's own wording keeps its quotes, but can still open no tag.
        {"words", [&](HtmlWriter& page) { page.words(hostile); }, "a&amp;b&lt;c&gt;d\"e'f"},
        {"bytes that are no UTF-8",
         [&](HtmlWriter& page) {
             page.element("code", {{"title", "\xff<"}}, "caf\xe9");
         },
         "<code title=\"\\xFF&lt;\">caf\\xE9</code>"},
    };
    for (const auto& c : cases) {
        HtmlWriter page;
        c.write(page);
        EXPECT_EQ(page.html(), c.html) << c.what;
    }
}

TEST(HtmlWriter, PassesMarkupThroughUnchanged) {
    const std::string img = "<img src=\"data:image/png;base64,AA==\" alt=\"it&#39;s\">&amp;<br>";
    HtmlWriter page;
    {
        // The inner block ends the cell's life, so </td> is already written when html() is read
        // below.
        const auto cell = page.open("td");
        page.markup(img);
        // The same characters that markup passes through are escaped here, even inside the same
        // element.
        page.text("<br>");
    }
    EXPECT_EQ(page.html(), "<td>" + img + "&lt;br&gt;</td>");
}

namespace {

// A list of the items up to the first empty one, where it returns from inside its elements.
void writeItems(HtmlWriter& page, const std::vector<std::string>& items) {
    // Lives to the end of the function, so the section encloses both the list and the closing
    // paragraph.
    const auto section = page.open("section", {{"id", "items"}});
    {
        // The block closes the list before the paragraph is written. Without it the paragraph
        // would land inside the ol.
        const auto list = page.open("ol");
        for (const std::string& item : items) {
            const auto entry = page.open("li");
            // Leaving here destroys entry, list and section in the reverse order of their making,
            // which is the order in which HTML needs the end tags.
            if (item.empty()) return;
            page.element("b", item);
        }
    }
    page.element("p", "all written");
}

}  // namespace

TEST(HtmlWriter, ClosesNestedElementsInOrderOnEveryWayOut) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "<section id=\"items\"><ol></ol><p>all written</p></section>"},
        {{"a", "b"},
         "<section id=\"items\"><ol><li><b>a</b></li><li><b>b</b></li></ol><p>all "
         "written</p></section>"},
        // Returned from inside the second item: it, the list and the section close in turn.
        {{"a", "", "c"}, "<section id=\"items\"><ol><li><b>a</b></li><li></li></ol></section>"},
    };
    for (const auto& [items, html] : cases) {
        HtmlWriter page;
        writeItems(page, items);
        EXPECT_EQ(page.html(), html) << items.size();
    }
}

TEST(AuditPage, IsWholeAndStartsAsForceExpects) {
    AuditJob job;
    // A file name with markup characters, to see that the page escapes what comes from the job.
    job.images = "<b>&'x'.idx";
    job.version = "0.1";
    AuditFindings nothing;
    nothing.started = "2026-01-01 00:00:00 UTC";
    // Nothing found draws nothing: neither is called.
    const Result<std::string> page = writePage(job, nothing, CanvasFor{}, PngEncoder{});
    ASSERT_TRUE(page.ok()) << page.error().message;
    const std::string& html = *page;
    EXPECT_TRUE(html.starts_with(kPageOpening)) << html.substr(0, 200);
    EXPECT_TRUE(
        html.ends_with("<p class=\"pass\">Nothing to fix: every check passes.</p>"
                       "</section>\n</body>\n</html>\n"));
    EXPECT_NE(html.find("<title>Audit of &lt;b&gt;&amp;&#39;x&#39;.idx</title>"),
              std::string::npos);
    // The raw tag from the file name must be nowhere in the page, not just absent from the title.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    for (const std::string name : {"section", "table", "p", "tr", "td", "th", "code"}) {
        const auto count = [&](const std::string& tag) {
            std::size_t n = 0;
            for (auto at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1))
                ++n;
            return n;
        };
        // A start tag is counted with ">" or a space after its name, so that "<t" names such as th
        // and thead, or p and pre, are not mixed up. Equal totals show that each element opened
        // was also closed.
        EXPECT_EQ(count("<" + name + ">") + count("<" + name + " "), count("</" + name + ">"))
            << name;
    }
}

TEST(ShellWord, QuotesEveryWordAShellWouldReadOtherwise) {
    // Words made of plain characters stay bare, and others go in single quotes, where a shell
    // expands nothing. A single quote cannot stand inside them, so it's becomes 'it'\''s': close,
    // an escaped quote, open again. The empty word needs '' to count as a word.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"/data/t10k-images-idx3-ubyte.gz", "/data/t10k-images-idx3-ubyte.gz"},
        {"--near=0.5,a:b+c_d", "--near=0.5,a:b+c_d"},
        {"with space", "'with space'"},
        {"it's", "'it'\\''s'"},
        {"", "''"},
        {"$HOME", "'$HOME'"},
        {"~", "'~'"},
        {"a*b;c|d", "'a*b;c|d'"},
        {"\"quoted\"\\", "'\"quoted\"\\'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
        {"two\nlines", "'two\nlines'"},
    };
    for (const auto& [word, quoted] : cases) {
        EXPECT_EQ(shellWord(word), quoted) << word;
        // Twice, so that a word read as none, or as two, shows.
        const Ran shell = runShell("printf '[%s]' " + shellWord(word) + " " + shellWord(word));
        // printf repeats its format for each argument, so two words give two brackets. Unquoted,
        // "with space" would give four, and two empty words would give one.
        EXPECT_EQ(shell.out, "[" + word + "][" + word + "]") << word;
    }
}
