// The page's sections, each writing its part of the page from what the finders found through
// one HtmlWriter, which escapes every text from the user's files as it writes it.
#pragma once

#include "audit/AuditJob.h"
#include "audit/Findings.h"
#include "audit/Html.h"
#include "display/RenderCell.h"
#include "sheets/SheetFile.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tesselo {

struct PageParts {
    const AuditJob& job;
    const AuditFindings& found;
    const CanvasFor& canvasFor;
    const PngEncoder& encode;

    // "3 Dress" with names, "3" without: text, escaped where it is written.
    std::string className(std::uint32_t label) const;
};

// A column's heading; the headings of numbers stand right, as their numbers do.
struct Heading {
    std::string_view text;
    bool number = false;
};

// `<th>` cells, one a heading.
void headings(HtmlWriter& page, std::initializer_list<Heading> columns);
// `<thead>` with one row of headings.
void tableHead(HtmlWriter& page, std::initializer_list<Heading> columns);
// `<th scope="row">`: the heading of a row.
void rowHeading(HtmlWriter& page, std::string_view text);
// `<td class="n">`: a number, standing right.
void numberCell(HtmlWriter& page, std::string_view number);

// `<a download="NAME" href="data:text/csv;base64,...">`.
void csvLink(HtmlWriter& page, const std::string& name, const std::string& csv);
// The link, then what it holds: "`before` <code>command</code>`after`".
void csvOffered(HtmlWriter& page, const std::string& name, const std::string& csv,
                std::string_view before, std::string_view command, std::string_view after);

void filesSection(HtmlWriter& page, const PageParts& parts);
Result<void> classesSection(HtmlWriter& page, const PageParts& parts);
Result<void> looksSection(HtmlWriter& page, const PageParts& parts);
Result<void> oddSection(HtmlWriter& page, const PageParts& parts);
Result<void> pairsSection(HtmlWriter& page, const PageParts& parts);
Result<void> labelsSection(HtmlWriter& page, const PageParts& parts);
void fixSection(HtmlWriter& page, const PageParts& parts);

}  // namespace tesselo
