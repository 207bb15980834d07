// What the neighbours' vote says of the labels, and the lines that fix each finding.
#include "audit/Html.h"
#include "audit/Pictures.h"
#include "audit/Sections.h"
#include "knn/VoteSheet.h"
#include "measure/SquaredDistance.h"

#include <algorithm>
#include <cstdio>

namespace tesselo {
namespace {

std::vector<std::uint32_t> classesOf(const Confusion& c) {
    std::vector<std::uint32_t> classes;
    for (std::uint32_t label = 0; label < 256; ++label) {
        bool occurs = c.ofLabel(label) > 0;
        for (std::uint32_t l = 0; l < 256 && !occurs; ++l) occurs = c.counts[l][label] > 0;
        if (occurs) classes.push_back(label);
    }
    return classes;
}

std::string perClass(const PageParts& parts, const Confusion& c,
                     const std::vector<std::uint32_t>& classes) {
    std::string html =
        "<table id=\"per-class\"><thead><tr><th>Class</th><th class=\"n\">Accuracy"
        "</th><th class=\"n\">Right</th><th class=\"n\">Labelled</th></tr></thead><tbody>";
    for (const std::uint32_t label : classes) {
        const std::uint32_t labelled = c.ofLabel(label);
        if (labelled == 0) continue;
        html += "<tr><th scope=\"row\">" + parts.className(label) + "</th><td class=\"n\">" +
                fraction4(c.counts[label][label], labelled) + "</td><td class=\"n\">" +
                grouped(c.counts[label][label]) + "</td><td class=\"n\">" + grouped(labelled) +
                "</td></tr>";
    }
    return html + "</tbody></table>";
}

std::string matrix(const PageParts& parts, const Confusion& c,
                   const std::vector<std::uint32_t>& classes) {
    std::uint32_t largest = 1;
    for (const std::uint32_t l : classes)
        for (const std::uint32_t v : classes) largest = std::max(largest, c.counts[l][v]);
    std::string html =
        "<div class=\"pictures\"><table id=\"confusion\"><thead><tr><th>Label \\ "
        "vote</th>";
    for (const std::uint32_t v : classes) html += "<th class=\"n\">" + parts.className(v) + "</th>";
    html += "</tr></thead><tbody>";
    for (const std::uint32_t l : classes) {
        html += "<tr><th scope=\"row\">" + parts.className(l) + "</th>";
        for (const std::uint32_t v : classes) {
            char alpha[16];
            std::snprintf(alpha, sizeof alpha, "%.2f", 0.85 * c.counts[l][v] / largest);
            html += "<td class=\"n\" style=\"background: rgba(var(--shade), " + std::string(alpha) +
                    ")\">" + grouped(c.counts[l][v]) + "</td>";
        }
        html += "</tr>";
    }
    return html + "</tbody></table></div>";
}

std::string mostConfused(const PageParts& parts, const Confusion& c,
                         const std::vector<std::uint32_t>& classes) {
    struct Pair {
        std::uint32_t label, vote, count;
    };
    std::vector<Pair> pairs;
    for (const std::uint32_t l : classes)
        for (const std::uint32_t v : classes)
            if (l != v && c.counts[l][v] > 0) pairs.push_back({l, v, c.counts[l][v]});
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.count > b.count; });
    pairs.resize(std::min<std::size_t>(pairs.size(), 10));
    std::string html =
        "<table id=\"most-confused\"><thead><tr><th>Label</th><th>Voted as</th>"
        "<th class=\"n\">Images</th></tr></thead><tbody>";
    for (const Pair& p : pairs)
        html += "<tr><td>" + parts.className(p.label) + "</td><td>" + parts.className(p.vote) +
                "</td><td class=\"n\">" + grouped(p.count) + "</td></tr>";
    return html + "</tbody></table>";
}

// The most certain suspects drawn, each beside its neighbours.
std::span<const Suspect> suspectsDrawn(const PageParts& parts, const VoteFindings& votes) {
    return std::span(votes.suspects)
        .first(std::min<std::size_t>(votes.suspects.size(), parts.job.count));
}

Result<std::string> suspectRows(const PageParts& parts, const VoteFindings& votes) {
    const AuditFindings& f = parts.found;
    const HeldSet& theirs = f.withOther ? f.other : f.images;
    const HeldImages& held = f.images.images;
    const DisplayOptions options{.scale = 2, .statistic = true};
    std::string html;
    for (const Suspect& suspect : suspectsDrawn(parts, votes)) {
        const std::uint32_t label = suspect.label, predicted = suspect.prediction.predicted;
        const SuspectSheetJob job{
            .images = &held,
            .neighbourImage = [&](std::uint32_t j) { return theirs.images.image(j); },
            .table = &votes.table,
            .suspects = {&suspect, 1},
            .labels = f.images.labels,
            .otherLabels = theirs.labels,
            .names = parts.job.names,
            .options = options,
            .largestNumber = std::max(held.count, theirs.images.count) - 1};
        // A row wider than a sheet may be (large images, many neighbours) is left out of the
        // page, which says so, rather than failing the whole audit.
        const Result<SuspectSheet> sheet = drawSuspectSheet(job, parts.canvasFor);
        if (!sheet.ok()) {
            html += "<p class=\"muted\">Suspect " + std::to_string(suspect.index) +
                    ": its row is too wide to draw; suspects.csv lists it.</p>";
            continue;
        }
        const Result<std::string> img = imgOf(
            sheet->sheet,
            "Suspect " + std::to_string(suspect.index) + " labelled " + std::to_string(label) +
                ", voted " + std::to_string(predicted) + ", beside its neighbours",
            parts.encode);
        if (!img.ok()) return img;
        html += "<figure>" + *img + "<figcaption>" + std::to_string(suspect.index) + ": label " +
                parts.className(label) + ", vote " + parts.className(predicted) + ", " +
                std::to_string(suspect.prediction.agree) + " of " + std::to_string(votes.k) +
                " agree with the label</figcaption></figure>";
    }
    return html;
}

}  // namespace

Result<std::string> labelsSection(const PageParts& parts) {
    std::string html = "<section id=\"labels\"><h2>Labels</h2>";
    const auto& votes = parts.found.votes;
    if (!votes)
        return html + "<p>Not checked: the vote needs <code>--labels</code>.</p></section>\n";
    const Confusion& c = votes->confusion;
    const auto classes = classesOf(c);
    html += "<p>Each image's " + std::to_string(votes->k) + " nearest neighbours " +
            (parts.found.withOther ? std::string("in OTHER")
                                   : std::string("in IMAGES, each left out")) +
            " vote on its label (<code>knn</code>).</p><p>accuracy <strong id=\"accuracy\">" +
            fraction4(c.right, c.total) + "</strong> (" + grouped(c.right) + " of " +
            grouped(c.total) +
            " labels agree with the vote of their neighbours)</p><p><span "
            "id=\"suspects\">" +
            grouped(votes->suspects.size()) +
            "</span> suspects (labels the "
            "vote contradicts), <span id=\"unanimous\">" +
            grouped(votes->unanimous) +
            "</span> of them unanimous (every neighbour carries one other label). " +
            csvLink("suspects.csv", votes->csv) +
            ": every suspect, as <code>knn --suspects</code> "
            "writes it.</p><h3>Accuracy per class</h3>" +
            perClass(parts, c, classes) +
            "<h3>Confusion</h3><p class=\"muted\">Rows: the label; columns: the vote; shaded by "
            "count.</p>" +
            matrix(parts, c, classes) + "<h3>The class pairs most confused</h3>" +
            mostConfused(parts, c, classes);
    if (!votes->suspects.empty()) {
        html +=
            "<h3>The most certain suspects beside their neighbours</h3><div class=\"pictures\">";
        const Result<std::string> rows = suspectRows(parts, *votes);
        if (!rows.ok()) return rows;
        html += *rows + "</div>";
        const std::size_t drawn = suspectsDrawn(parts, *votes).size();
        if (votes->suspects.size() > drawn)
            html += "<p class=\"muted\">" + grouped(votes->suspects.size() - drawn) +
                    " more in suspects.csv.</p>";
    }
    return html + "</section>\n";
}

std::string nearText(double near) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", near);
    return text;
}

std::string fixSection(const PageParts& parts) {
    const AuditJob& job = parts.job;
    const AuditFindings& f = parts.found;
    const std::string images = shellWord(job.images);
    const std::string labels =
        job.labels ? " --labels " + shellWord(*job.labels) + " --labels-out kept-labels.idx" : "";
    std::string html =
        "<section id=\"fix\"><h2>How to fix</h2><p>Each finding's list is the CSV "
        "this page offers; save it beside you, look at its rows, keep those you "
        "agree with, then:</p>";
    const auto lines = [&](const std::string& what, const std::string& text) {
        html += "<h3>" + what + "</h3><pre><code>" + escapeHtml(text) + "</code></pre>";
    };
    if (f.odd.found.flagged)
        lines("Odd images of IMAGES",
              "tesselo-cli subset " + images + " -o kept.idx --drop odd.csv" + labels);
    if (f.dups.pairs > 0)
        lines("Duplicates within IMAGES",
              "tesselo-cli dups " + images + " --near " + nearText(job.near) +
                  " --drop-list duplicates-drop.txt\ntesselo-cli subset " + images +
                  " -o kept.idx --drop duplicates-drop.txt" + labels);
    if (f.withOther) {
        const std::string other = shellWord(*job.against);
        const std::string otherLabels =
            job.otherLabels
                ? " --labels " + shellWord(*job.otherLabels) + " --labels-out other-kept-labels.idx"
                : "";
        if (f.oddOther.found.flagged)
            lines("Odd images of OTHER", "tesselo-cli subset " + other +
                                             " -o other-kept.idx --drop odd-other.csv" +
                                             otherLabels);
        if (f.dupsOther.pairs > 0)
            lines("Duplicates within OTHER",
                  "tesselo-cli dups " + other + " --near " + nearText(job.near) +
                      " --drop-list duplicates-other-drop.txt\ntesselo-cli subset " + other +
                      " -o other-kept.idx --drop duplicates-other-drop.txt" + otherLabels);
        if (f.leaks.pairs > 0)
            lines("Leaks: drop OTHER's image of each pair",
                  "tesselo-cli subset " + other + " -o other-kept.idx --drop leaks.csv --column b" +
                      otherLabels);
    }
    if (f.votes && !f.votes->suspects.empty() && job.labels)
        lines("Label suspects: take the vote of the rows you kept",
              "tesselo-cli relabel " + shellWord(*job.labels) +
                  " -o fixed-labels.idx --set suspects.csv --column predicted");
    if (!f.anything()) html += "<p class=\"pass\">Nothing to fix: every check passes.</p>";
    html += "</section>\n";
    return html;
}

}  // namespace tesselo
