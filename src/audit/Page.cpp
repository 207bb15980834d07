// Nothing on the page comes from elsewhere: the style is inline, the pictures are data:
// addresses, the bars are boxes of CSS, and no script runs; links are to the page's own parts.
#include "audit/Page.h"

#include "audit/AuditJob.h"
#include "audit/Html.h"
#include "audit/Sections.h"

#include <string_view>

namespace tesselo {
namespace {

// Builds the whole audit page as one string. writePage opens the document, pageHead writes the
// head with the inline style, and pageBody writes the title, contents and verdicts and then calls
// the section writers in order. They all append to one HtmlWriter, so the order of calls is the
// order on the page. The first section that fails ends the work, and its error is returned in
// place of the text. Links work by agreement of plain strings: the anchors in the verdicts and
// contents must equal the ids the sections give themselves.
constexpr const char* kStyle = R"(
:root { color-scheme: light dark; --fg: #1b1b1b; --bg: #ffffff; --muted: #5f5f5f;
  --rule: #d0d0d0; --bar: #3b6fb6; --bar2: #c8702a; --pass: #1d7a32; --found: #b3261e;
  --shade: 59, 111, 182; --head: #f2f2f2; }
@media (prefers-color-scheme: dark) {
  :root { --fg: #e6e6e6; --bg: #161819; --muted: #a8a8a8; --rule: #3d4245; --bar: #6f9fe0;
    --bar2: #e09a5c; --pass: #6cc47f; --found: #ff8a80; --shade: 111, 159, 224; --head: #23272a; }
}
html { background: var(--bg); color: var(--fg); }
body { font: 15px/1.45 sans-serif; margin: 0 auto; max-width: 72rem; padding: 1rem 1.5rem;
  background: var(--bg); color: var(--fg); }
a { color: var(--bar); }
h1 { font-size: 1.6rem; margin-bottom: 0.2rem; }
h2 { border-bottom: 1px solid var(--rule); padding-top: 0.8rem; }
table { border-collapse: collapse; margin: 0.5rem 0 1rem; }
th, td { border: 1px solid var(--rule); padding: 0.2rem 0.5rem; text-align: left;
  vertical-align: top; }
th { background: var(--head); }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
code, .hash { font-family: monospace; overflow-wrap: anywhere; }
.muted { color: var(--muted); }
.pass { color: var(--pass); font-weight: bold; }
.found { color: var(--found); font-weight: bold; }
.bar { display: inline-block; height: 0.8rem; background: var(--bar); vertical-align: middle; }
.bar.other { background: var(--bar2); }
.pictures { overflow-x: auto; }
figure { display: inline-block; margin: 0 0.8rem 0.8rem 0; vertical-align: top; }
figcaption { font-size: 0.85rem; color: var(--muted); max-width: 40rem; }
img { image-rendering: pixelated; display: block; }
pre { background: var(--head); padding: 0.6rem; overflow-x: auto; }
nav ol { columns: 2; }
@media print {
  :root { --fg: #000; --bg: #fff; --muted: #333; --rule: #999; --head: #eee; }
  nav, .download { display: none; }
  h2 { break-after: avoid; }
  figure, tr { break-inside: avoid; }
  a { color: inherit; text-decoration: none; }
}
)";

// One row of the verdict table. The anchor names the section its link leads to and several rows
// may share it; the id marks the row's own count cell and must be unique on the page.
struct Verdict {
    std::string check;
    std::uint64_t count = 0;
    std::string anchor;
    std::string id;
};

std::vector<Verdict> verdictsOf(const AuditFindings& f) {
    // These two checks have a row in every audit, a count of zero included, so that a pass is
    // stated and not left to be guessed.
    std::vector<Verdict> v{
        {"Odd images in IMAGES", f.odd.found.flagged, "odd", "verdict-odd"},
        {"Duplicate pairs within IMAGES", f.dups.pairs, "duplicates", "verdict-duplicates"}};
    // Rows on OTHER appear only when there is one; a zero for a set never given would read as a
    // pass. They link to the same sections as those of IMAGES, hence the separate ids.
    if (f.withOther) {
        v.push_back({"Odd images in OTHER", f.oddOther.found.flagged, "odd", "verdict-odd-other"});
        v.push_back({"Duplicate pairs within OTHER", f.dupsOther.pairs, "duplicates",
                     "verdict-duplicates-other"});
        v.push_back({"Leaks: pairs between IMAGES and OTHER", f.leaks.pairs, "duplicates",
                     "verdict-leaks"});
    }
    // No vote gives no row here; verdictsSection then writes one that says it was not checked.
    if (f.votes)
        v.push_back({"Label suspects (the neighbours' vote disagrees)", f.votes->suspects.size(),
                     "labels", "verdict-suspects"});
    return v;
}

void verdictRow(HtmlWriter& page, const Verdict& v) {
    const auto row = page.open("tr");
    {
        const auto cell = page.open("td");
        const auto link = page.open("a", {{"href", "#" + v.anchor}});
        page.words(v.check);
    }
    page.element("td", {{"class", "n"}, {"id", v.id}}, grouped(v.count));
    const auto cell = page.open("td");
    // The word serves twice, as the text and as the class the style colours, so a change to either
    // word needs the same change in kStyle.
    const std::string_view verdict = v.count == 0 ? "pass" : "found";
    page.element("span", {{"class", verdict}}, verdict);
}

void verdictsSection(HtmlWriter& page, const AuditFindings& f) {
    const auto section = page.open("section", {{"id", "verdicts"}});
    page.element("h2", "Verdicts");
    const auto table = page.open("table");
    tableHead(page, {{"Check"}, {"Found", true}, {"Verdict"}});
    const auto body = page.open("tbody");
    for (const Verdict& v : verdictsOf(f)) verdictRow(page, v);
    // With votes, the suspects' row is already among those above. The lines below are for an audit
    // without them.
    if (f.votes) return;
    const auto row = page.open("tr");
    page.element("td", "Label suspects");
    // A dash, not 0, since nothing was counted; the cell after it gives the reason, in the note's
    // words if there is one.
    numberCell(page, "-");
    page.element("td", {{"class", "muted"}},
                 f.voteNote.empty() ? "not checked: no --labels" : f.voteNote);
}

void contents(HtmlWriter& page) {
    // Each entry is a section's id and the title shown for it, in the order pageBody writes them.
    // A new section needs an entry here, and a renamed id must change in both places.
    static constexpr std::string_view kParts[][2] = {
        {"verdicts", "Verdicts"}, {"files", "The files"},
        {"classes", "Classes"},   {"looks", "What each class looks like"},
        {"odd", "Odd images"},    {"duplicates", "Duplicates and leaks"},
        {"labels", "Labels"},     {"fix", "How to fix"}};
    const auto nav = page.open("nav", {{"aria-label", "Contents"}});
    page.element("h2", "Contents");
    const auto list = page.open("ol");
    for (const auto& [anchor, title] : kParts) {
        const auto item = page.open("li");
        page.element("a", {{"href", "#" + std::string(anchor)}}, title);
    }
}

// The bytes up to the generator's version must match kPageOpening in Page.h, newlines and order of
// elements included. If they drift apart, --force no longer knows the page as one of ours and will
// not replace it.
void pageHead(HtmlWriter& page, const std::string& version, const std::string& title) {
    const auto head = page.open("head");
    page.text("\n");
    page.empty("meta", {{"charset", "utf-8"}});
    page.text("\n");
    // The page starts as kPageOpening says, up to this element's version.
    page.empty("meta", {{"name", "generator"}, {"content", "tesselo-cli audit " + version}});
    page.text("\n");
    page.empty("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}});
    page.text("\n");
    page.element("title", title);
    page.text("\n");
    {
        const auto style = page.open("style");
        // The style goes in as markup, not as text, so that its quotes and other signs reach the
        // browser unchanged.
        page.markup(kStyle);
    }
    page.text("\n");
}

// Each part of the body on a line of its own.
Result<void> pageBody(HtmlWriter& page, const PageParts& parts, const std::string& title) {
    const auto body = page.open("body");
    page.text("\n");
    page.element("h1", title);
    page.text("\n");
    page.element("p", {{"class", "muted"}},
                 "Made by tesselo-cli " + parts.job.version + " on " + parts.found.started + ".");
    page.text("\n");
    contents(page);
    page.text("\n");
    verdictsSection(page, parts.found);
    page.text("\n");
    filesSection(page, parts);
    page.text("\n");
    // These five share one signature and can fail, so one loop calls them and checks each result.
    // Their order here is the order on the page; fixSection returns nothing and follows after.
    for (const auto section :
         {classesSection, looksSection, oddSection, pairsSection, labelsSection}) {
        if (Result<void> written = section(page, parts); !written.ok()) return written;
        page.text("\n");
    }
    fixSection(page, parts);
    page.text("\n");
    return {};
}

}  // namespace

Result<std::string> writePage(const AuditJob& job, const AuditFindings& findings,
                              const CanvasFor& canvasFor, const PngEncoder& encode) {
    const PageParts parts{job, findings, canvasFor, encode};
    // For example "Audit of a.idx against b.idx", or "Audit of a.idx" with one set. It serves as
    // both the title element and the h1.
    const std::string title =
        "Audit of " + job.images + (job.against ? " against " + *job.against : "");
    HtmlWriter page;
    page.markup("<!DOCTYPE html>\n");
    {
        // The block ends the html element before the last newline is written and the text taken.
        const auto html = page.open("html", {{"lang", "en"}});
        page.text("\n");
        pageHead(page, job.version, title);
        page.text("\n");
        // On an error the half-written page is dropped with the writer, so a caller gets a whole
        // page or none.
        if (Result<void> written = pageBody(page, parts, title); !written.ok()) return written;
        page.text("\n");
    }
    page.text("\n");
    return page.take();
}

}  // namespace tesselo
