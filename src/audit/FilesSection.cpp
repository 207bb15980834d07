// The files the page is about, as stored, so that a reader can tell them with sha256sum; and
// the helpers every section shares.
#include "audit/Html.h"
#include "audit/Sections.h"

#include <cstdio>

namespace tesselo {

// A label the names don't cover still shows as its bare number, so label 7 without a name gives
// "7" and with one gives "7 ", then the name.
std::string PageParts::className(std::uint32_t label) const {
    if (job.names)
        if (const auto name = job.names->of(label)) return std::to_string(label) + " " + *name;
    return std::to_string(label);
}

// Writes only the th cells, so the caller must have a row open. Columns marked `number` get the
// class "n" that numberCell also uses, which lets a heading share the style of its figures.
void headings(HtmlWriter& page, std::initializer_list<Heading> columns) {
    for (const Heading& column : columns)
        if (column.number)
            page.element("th", {{"class", "n"}}, column.text);
        else
            page.element("th", column.text);
}

// `row` is declared after `head` and so is destroyed first, which puts the row's end tag before
// the head's. Both are closed on return, so the caller can open its tbody at once.
void tableHead(HtmlWriter& page, std::initializer_list<Heading> columns) {
    const auto head = page.open("thead");
    const auto row = page.open("tr");
    headings(page, columns);
}

void rowHeading(HtmlWriter& page, std::string_view text) {
    page.element("th", {{"scope", "row"}}, text);
}

void numberCell(HtmlWriter& page, std::string_view number) {
    page.element("td", {{"class", "n"}}, number);
}

// The whole CSV travels inside the href, so the link needs no file beside the page. Base64 makes
// it a third larger: 3,000 bytes become 4,000 characters.
void csvLink(HtmlWriter& page, const std::string& name, const std::string& csv) {
    page.element("a",
                 {{"class", "download"},
                  {"download", name},
                  {"href", "data:text/csv;base64," + base64(csv)}},
                 name);
}

// Opens no element around the sentence: the caller keeps a paragraph open, as oddCounts and
// pairCounts do.
void csvOffered(HtmlWriter& page, const std::string& name, const std::string& csv,
                std::string_view before, std::string_view command, std::string_view after) {
    csvLink(page, name, csv);
    page.text(before);
    page.element("code", command);
    page.text(after);
}

namespace {

// The cells must stay in the order of the eight headings in filesSection, since nothing else ties
// a value to its column.
void fileRow(HtmlWriter& page, const FileRow& file) {
    const auto row = page.open("tr");
    {
        // The braces end the cell before the next one opens; without them the following td would
        // land inside this one. It is opened by hand because `element` escapes apostrophes, which
        // `words` keeps.
        const auto cell = page.open("td");
        page.words(file.role);  // ours, "OTHER's labels" among them
    }
    {
        const auto cell = page.open("td");
        page.element("code", file.name);
    }
    numberCell(page, grouped(file.size));
    page.element("td", {{"class", "hash"}}, file.sha256);
    page.element("td", file.compression);
    page.element("td", file.signature);
    page.element("td", file.dimensions);
    numberCell(page, grouped(file.items));
}

void headedRow(HtmlWriter& page, std::string_view heading, std::string_view text) {
    const auto row = page.open("tr");
    page.element("th", heading);
    page.element("td", text);
}

// How the page was made: by which tool, from which command line, when and how fast.
void makingOf(HtmlWriter& page, const PageParts& parts) {
    char seconds[32];
    // One decimal is kept, so 12.34 gives "12.3".
    std::snprintf(seconds, sizeof seconds, "%.1f", parts.found.seconds);
    const auto table = page.open("table");
    const auto body = page.open("tbody");
    headedRow(page, "Tool", "tesselo-cli " + parts.job.version);
    {
        const auto row = page.open("tr");
        page.element("th", "Command");
        const auto cell = page.open("td");
        page.element("code", {{"id", "command"}}, parts.job.commandLine);
    }
    headedRow(page, "Made", parts.found.started);
    headedRow(page, "Took", std::string(seconds) + " seconds");
}

}  // namespace

void filesSection(HtmlWriter& page, const PageParts& parts) {
    const auto section = page.open("section", {{"id", "files"}});
    page.element("h2", "The files");
    {
        // The block closes this table before makingOf opens its own, while `section` stays open
        // around both.
        const auto table = page.open("table");
        tableHead(page, {{"Input"},
                         {"Name as given"},
                         {"Bytes", true},
                         {"SHA-256 of the file as stored"},
                         {"Compression"},
                         {"Signature"},
                         {"Dimensions"},
                         {"Items", true}});
        const auto body = page.open("tbody");
        for (const FileRow& file : parts.found.files) fileRow(page, file);
    }
    makingOf(page, parts);
}

}  // namespace tesselo
