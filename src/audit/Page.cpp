// Nothing on the page comes from elsewhere: the style is inline, the pictures are data:
// addresses, the bars are boxes of CSS, and no script runs; links are to the page's own parts.
#include "audit/Page.h"

#include "audit/Audit.h"
#include "audit/Html.h"
#include "audit/Sections.h"

#include <cstdio>

namespace tesselo {
namespace {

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

struct Verdict {
    std::string check;
    std::uint64_t count = 0;
    std::string anchor;
    std::string id;
};

std::vector<Verdict> verdictsOf(const AuditFindings& f) {
    std::vector<Verdict> v{
        {"Odd images in IMAGES", f.odd.found.flagged, "odd", "verdict-odd"},
        {"Duplicate pairs within IMAGES", f.dups.pairs, "duplicates", "verdict-duplicates"}};
    if (f.withOther) {
        v.push_back({"Odd images in OTHER", f.oddOther.found.flagged, "odd", "verdict-odd-other"});
        v.push_back({"Duplicate pairs within OTHER", f.dupsOther.pairs, "duplicates",
                     "verdict-duplicates-other"});
        v.push_back({"Leaks: pairs between IMAGES and OTHER", f.leaks.pairs, "duplicates",
                     "verdict-leaks"});
    }
    if (f.votes)
        v.push_back({"Label suspects (the neighbours' vote disagrees)", f.votes->suspects.size(),
                     "labels", "verdict-suspects"});
    return v;
}

std::string verdictsSection(const AuditFindings& f) {
    std::string html =
        "<section id=\"verdicts\"><h2>Verdicts</h2><table><thead><tr><th>Check</th>"
        "<th class=\"n\">Found</th><th>Verdict</th></tr></thead><tbody>";
    for (const Verdict& v : verdictsOf(f))
        html += "<tr><td><a href=\"#" + v.anchor + "\">" + v.check +
                "</a></td><td class=\"n\" id=\"" + v.id + "\">" + grouped(v.count) + "</td><td>" +
                (v.count == 0 ? "<span class=\"pass\">pass</span>"
                              : "<span class=\"found\">found</span>") +
                "</td></tr>";
    if (!f.votes)
        html +=
            "<tr><td>Label suspects</td><td class=\"n\">-</td><td class=\"muted\">not "
            "checked: no --labels</td></tr>";
    return html + "</tbody></table></section>\n";
}

std::string contents() {
    return "<nav aria-label=\"Contents\"><h2>Contents</h2><ol>"
           "<li><a href=\"#verdicts\">Verdicts</a></li><li><a href=\"#files\">The files</a></li>"
           "<li><a href=\"#classes\">Classes</a></li>"
           "<li><a href=\"#looks\">What each class looks like</a></li>"
           "<li><a href=\"#odd\">Odd images</a></li>"
           "<li><a href=\"#duplicates\">Duplicates and leaks</a></li>"
           "<li><a href=\"#labels\">Labels</a></li><li><a href=\"#fix\">How to fix</a></li>"
           "</ol></nav>\n";
}

}  // namespace

Result<std::string> writePage(const AuditJob& job, const AuditFindings& findings,
                              const CanvasFor& canvasFor, const PngEncoder& encode) {
    std::string page;
    const PageParts parts{job, findings, canvasFor, encode};
    const std::string title =
        "Audit of " + job.images + (job.against ? " against " + *job.against : "");
    page = std::string(kPageOpening) + " " + escapeHtml(job.version) +
           "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           escapeHtml(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
           escapeHtml(title) + "</h1>\n<p class=\"muted\">Made by tesselo-cli " +
           escapeHtml(job.version) + " on " + findings.started + ".</p>\n" + contents() +
           verdictsSection(findings) + filesSection(parts);
    for (const auto section :
         {classesSection, looksSection, oddSection, pairsSection, labelsSection}) {
        const Result<std::string> html = section(parts);
        if (!html.ok()) return html;
        page += *html;
    }
    page += fixSection(parts) + "</body>\n</html>\n";
    return page;
}

}  // namespace tesselo
