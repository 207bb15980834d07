// The rows of lists and CSVs as the fixing commands read them: the header told from data,
// quoted cells, and the lines a problem names; and every field written so that it reads back.
#include "csv/CsvFields.h"
#include "csv/CsvRows.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Reads CSV text through CsvRows and compares header, rows, line numbers and problem text with
// what is expected. readAll drains a reader into a Read, so a test can compare everything at once,
// including the rows that came before a problem. The CsvFields test closes the circle: it writes a
// field with csvField and appendCsvRow, then sends the text back through readAll.
struct Read {
    std::vector<std::string> header{};
    std::vector<std::pair<std::size_t, std::vector<std::string>>> rows{};  // line, cells
    std::string problem{};
};

// next has three answers: an error, an empty optional at the end, or a row. An error from read
// itself leaves header and rows empty, while one from next keeps the rows already gathered.
Read readAll(std::string_view text) {
    Result<CsvRows> rows = CsvRows::read(text);
    if (!rows.ok()) return {.problem = rows.error().message};
    Read read{.header = rows->header()};
    for (;;) {
        const Result<std::optional<CsvRow>> row = rows->next();
        if (!row.ok()) {
            read.problem = row.error().message;
            EXPECT_EQ(row.error().outcome, Outcome::Problems);
            // After an error the reader must report a plain end, so a caller that goes on cannot
            // take up rows beyond the bad line.
            EXPECT_FALSE(*rows->next()) << "a row after the line that could not be read";
            return read;
        }
        if (!*row) return read;
        read.rows.emplace_back((*row)->line, (*row)->cells);
    }
}

using Cells = std::vector<std::string>;
using Rows = std::vector<std::pair<std::size_t, Cells>>;

}  // namespace

TEST(CsvRows, AFirstLineThatIsNoNumberIsTheHeaderAndRowsKeepTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        Cells header;
        Rows rows;
    };
    const Case cases[] = {
        {"a plain list has no header", "3\n1\n3\n", {}, {{1, {"3"}}, {2, {"1"}}, {3, {"3"}}}},
        {"a negative or decimal first line is data", "-1\n2.5\n", {}, {{1, {"-1"}}, {2, {"2.5"}}}},
        {"a word first is a header", "index\n7\n", {"index"}, {{2, {"7"}}}},
        {"a first cell that starts with a digit is data",
         "5 7 9\n.5x\n",
         {},
         {{1, {"5 7 9"}}, {2, {".5x"}}}},
        {"blank lines count but give no row", "\n\na,b\n \n1,2\n", {"a", "b"}, {{5, {"1", "2"}}}},
        {"cells are trimmed, CRLF too", " 4 ,\tx \r\n", {}, {{1, {"4", "x"}}}},
        {"a lone CR ends a line, CR LF is one end",
         "i\r5\r\r\n7\r",
         {"i"},
         {{2, {"5"}}, {4, {"7"}}}},
        {"a byte-order mark is skipped",
         "\xEF\xBB\xBFindex,label\n1,2",
         {"index", "label"},
         {{2, {"1", "2"}}}},
        {"empty cells are kept", "5,,\n", {}, {{1, {"5", "", ""}}}},
        {"a quoted cell holds commas and quotes",
         "i,name\n3,\"Bag, \"\"big\"\"\" \n",
         {"i", "name"},
         {{2, {"3", "Bag, \"big\""}}}},
        {"a first cell in quotes is told the same way", "\"12\",b\n", {}, {{1, {"12", "b"}}}},
        {"only a header", "a,b\n", {"a", "b"}, {}},
        {"nothing at all", "", {}, {}},
    };
    for (const Case& c : cases) {
        const Read read = readAll(c.text);
        EXPECT_EQ(read.header, c.header) << c.name;
        EXPECT_EQ(read.rows, c.rows) << c.name;
        EXPECT_EQ(read.problem, "") << c.name;
    }
}

TEST(CsvRows, AQuoteLeftOpenOrFollowedByTextStopsAtItsLine) {
    const Read open = readAll("index,label\n1,2\n3,\"Bag\n4,5\n");
    EXPECT_EQ(open.rows, (Rows{{2, {"1", "2"}}}));
    EXPECT_EQ(open.problem, "line 3: a quote is not closed");
    EXPECT_EQ(readAll("\"a\"b,c\n").problem, "line 1: text follows a closing quote");
    // With the fault in the first line there is no header to give, not even a partial one.
    const Read openFirst = readAll("\"index,label\n1,2\n");
    EXPECT_EQ(openFirst.header, Cells{});
    EXPECT_EQ(openFirst.problem, "line 1: a quote is not closed");
    const Result<CsvRows> header = CsvRows::read("x,y\n");
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header->column("y"), 1u);
    // Column names match by exact case; an unknown one gives no index.
    EXPECT_EQ(header->column("Y"), std::nullopt);
}

// A line of commas alone held a cell for each byte, 40 times the file: 4096 cells is the most.
TEST(CsvRows, ALineHoldsAtMost4096Cells) {
    // 4095 commas separate 4096 cells, the most allowed. Two such lines pass, so the limit holds
    // for a line and not for the whole text.
    const std::string whole = "7" + std::string(4095, ',') + "\n";
    const Read read = readAll(whole + whole);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[1].second.size(), 4096u);
    EXPECT_EQ(read.problem, "");
    // One comma more makes 4097 cells. Reading stops there, and the good third line is not
    // returned.
    const Read over = readAll(whole + "7" + std::string(4096, ',') + "\n" + whole);
    EXPECT_EQ(over.rows.size(), 1u);
    EXPECT_EQ(over.problem, "line 2: more than 4096 cells; a list or CSV read here has fewer");
}

// Every field the tool writes reads back as it was given, through the readers of --drop,
// --indices and --set; quotes only where a reader would otherwise split or trim.
TEST(CsvFields, EveryFieldReadsBackAsWritten) {
    struct Case {
        const char* name;
        std::string field;
        std::string written;
    };
    // A quote inside a quoted field is doubled: 5" disk becomes "5"" disk". Spaces or tabs at an
    // end need quotes because cells are trimmed on reading.
    const Case cases[] = {
        {"a number", "12", "12"},
        {"a plain name", "T-shirt/top", "T-shirt/top"},
        {"a comma", "x,y", "\"x,y\""},
        {"a quote first", "\"quoted", "\"\"\"quoted\""},
        {"a quote inside", "5\" disk", "\"5\"\" disk\""},
        {"a space first", " lead", "\" lead\""},
        {"a tab last", "trail\t", "\"trail\t\""},
        {"bytes that are not UTF-8", "caf\xe9", "caf\xe9"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csvField(c.field), c.written);
        std::string text = "index,name,label\n";
        // The field stands between two others, so a stray split would shift the 3 and a lost empty
        // cell would shorten the row.
        appendCsvRow(text, {"7", c.field, "3"});
        const Read read = readAll(text);
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(read.rows, (Rows{{2, {"7", c.field, "3"}}}));
    }
    EXPECT_EQ(controlByte("plain, \"quoted\""), std::nullopt);
    // The length is given because a string made from the literal alone would end at the NUL. The
    // result 0 is a byte found, distinct from no value.
    EXPECT_EQ(controlByte(std::string("a\0b", 3)), 0u);
    EXPECT_EQ(controlByte("a\x7f"), 0x7Fu);
}
