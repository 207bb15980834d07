// What the neighbours' vote says of the labels, and the lines that fix each finding.
#include "audit/Html.h"
#include "audit/Pictures.h"
#include "audit/Sections.h"
#include "basics/Text.h"
#include "knn/VoteSheet.h"
#include "measure/SquaredDistance.h"

#include <algorithm>
#include <cstdio>

namespace tesselo {
namespace {

// Writes two parts of the audit page from findings already made: the labels section, with its
// summary, tables and drawn suspects, and the section of commands that fix what was found.
// labelsSection takes the class list from the confusion once and hands it to each table, so rows
// and columns share one order. What page.open returns is held in a local, so the braces around it
// decide where an element ends. Of the helpers here only the drawing of suspects can fail, when a
// picture does not encode, and that error goes up to the page's writer. fixSection writes only
// text, and a command appears only where its finding is not empty.
void perClass(HtmlWriter& page, const PageParts& parts, const Confusion& c,
              const std::vector<std::uint32_t>& classes) {
    const auto table = page.open("table", {{"id", "per-class"}});
    tableHead(page, {{"Class"}, {"Accuracy", true}, {"Right", true}, {"Labelled", true}});
    const auto body = page.open("tbody");
    for (const std::uint32_t label : classes) {
        const std::uint32_t labelled = c.ofLabel(label);
        // A class no image is labelled with can still be in the list; it gets no row, which also
        // keeps a zero divisor out of fraction4.
        if (labelled == 0) continue;
        const auto row = page.open("tr");
        rowHeading(page, parts.className(label));
        // The diagonal holds the images whose vote equals their label, so 90 on the diagonal of
        // 100 labelled is that class's accuracy of 90 in 100.
        numberCell(page, fraction4(c.counts[label][label], labelled));
        numberCell(page, grouped(c.counts[label][label]));
        numberCell(page, grouped(labelled));
    }
}

// A row of the confusion matrix, each cell shaded by its count.
void matrixRow(HtmlWriter& page, const PageParts& parts, const Confusion& c,
               const std::vector<std::uint32_t>& classes, std::uint32_t l, std::uint32_t largest) {
    const auto row = page.open("tr");
    rowHeading(page, parts.className(l));
    for (const std::uint32_t v : classes) {
        char alpha[16];
        // The opacity grows with the count up to 0.85 for the largest cell, so the number stays
        // readable on the shade. With a largest of 200, a count of 50 gives 0.85 * 50 / 200 =
        // 0.2125, written "0.21". The 0.85 comes first to make the whole sum floating point; count
        // / largest alone would be an integer division and give 0 for nearly all cells.
        std::snprintf(alpha, sizeof alpha, "%.2f", 0.85 * c.counts[l][v] / largest);
        page.element("td",
                     {{"class", "n"},
                      {"style", "background: rgba(var(--shade), " + std::string(alpha) + ")"}},
                     grouped(c.counts[l][v]));
    }
}

void matrix(HtmlWriter& page, const PageParts& parts, const Confusion& c,
            const std::vector<std::uint32_t>& classes) {
    // Starts at 1, not 0, because matrixRow divides by it: a matrix of zeros then shades each cell
    // 0.00. The diagonal takes part in the search, so the shades of all rows are on one scale.
    std::uint32_t largest = 1;
    for (const std::uint32_t l : classes)
        for (const std::uint32_t v : classes) largest = std::max(largest, c.counts[l][v]);
    // The style gives this class a horizontal scroll bar, so a matrix of many classes scrolls in
    // its own box and does not widen the page.
    const auto pictures = page.open("div", {{"class", "pictures"}});
    const auto table = page.open("table", {{"id", "confusion"}});
    {
        const auto head = page.open("thead");
        const auto row = page.open("tr");
        page.element("th", "Label \\ vote");
        for (const std::uint32_t v : classes) headings(page, {{parts.className(v), true}});
    }
    const auto body = page.open("tbody");
    for (const std::uint32_t l : classes) matrixRow(page, parts, c, classes, l, largest);
}

void mostConfused(HtmlWriter& page, const PageParts& parts, const Confusion& c,
                  const std::vector<std::uint32_t>& classes) {
    struct Pair {
        std::uint32_t label, vote, count;
    };
    // Direction counts: label 4 voted 9 and label 9 voted 4 are two pairs with counts of their
    // own. The diagonal is agreement, not confusion, and is left out, as are pairs that never
    // occur.
    std::vector<Pair> pairs;
    for (const std::uint32_t l : classes)
        for (const std::uint32_t v : classes)
            if (l != v && c.counts[l][v] > 0) pairs.push_back({l, v, c.counts[l][v]});
    // The pairs were gathered by label, then by vote, and a stable sort keeps that order among
    // equal counts, so the same findings give the same table and the same ten rows.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.count > b.count; });
    // The min matters: resize to a plain 10 would pad a shorter list with zeroed pairs, shown as
    // confusions of class 0 with itself.
    pairs.resize(std::min<std::size_t>(pairs.size(), 10));
    const auto table = page.open("table", {{"id", "most-confused"}});
    tableHead(page, {{"Label"}, {"Voted as"}, {"Images", true}});
    const auto body = page.open("tbody");
    for (const Pair& p : pairs) {
        const auto row = page.open("tr");
        page.element("td", parts.className(p.label));
        page.element("td", parts.className(p.vote));
        numberCell(page, grouped(p.count));
    }
}

// The most certain suspects drawn, each beside its neighbours.
std::span<const Suspect> suspectsDrawn(const PageParts& parts, const VoteFindings& votes) {
    // The count asked for is cut to what there is, since first() past the end of a span is
    // undefined: 3 suspects with a count of 8 give 3. The result is a view into votes.suspects and
    // lives no longer than it.
    return std::span(votes.suspects)
        .first(std::min<std::size_t>(votes.suspects.size(), parts.job.count));
}

// Draws one suspect as a sheet of its own with a caption. A sheet that cannot be drawn leaves a
// note and still returns success, so the next suspect follows; a picture that fails to encode is
// returned as an error and ends the page.
Result<void> suspectRow(HtmlWriter& page, const PageParts& parts, const VoteFindings& votes,
                        const Suspect& suspect) {
    const AuditFindings& f = parts.found;
    // Neighbour indices count in the set the vote searched: OTHER when there is one, otherwise
    // IMAGES itself. Pictures and labels of neighbours must both come from this set, while the
    // suspect's own come from IMAGES.
    const HeldSet& theirs = f.withOther ? f.other : f.images;
    const HeldImages& held = f.images.images;
    const std::uint32_t label = suspect.label, predicted = suspect.prediction.predicted;
    // The job points at locals and at the suspect, and its lambda captures by reference, so it
    // must be used within this call. largestNumber is the highest index either set can show: sets
    // of 60000 and 10000 images give 59999.
    const SuspectSheetJob job{
        .images = &held,
        .neighbourImage = [&](std::uint32_t j) { return theirs.images.image(j); },
        .table = &votes.table,
        .suspects = {&suspect, 1},
        .labels = f.images.labels,
        .otherLabels = theirs.labels,
        .names = parts.job.names,
        .options = DisplayOptions{.scale = 2, .statistic = true},
        .largestNumber = std::max(held.count, theirs.images.count) - 1};
    // A row wider than a sheet may be (large images, many neighbours) is left out of the
    // page, which says so, rather than failing the whole audit.
    const Result<SuspectSheet> sheet = drawSuspectSheet(job, parts.canvasFor);
    if (!sheet.ok()) {
        page.element("p", {{"class", "muted"}},
                     "Suspect " + std::to_string(suspect.index) +
                         ": its row is too wide to draw; suspects.csv lists it.");
        return {};
    }
    const auto figure = page.open("figure");
    if (Result<void> img = writeImg(page, sheet->sheet,
                                    "Suspect " + std::to_string(suspect.index) + " labelled " +
                                        std::to_string(label) + ", voted " +
                                        std::to_string(predicted) + ", beside its neighbours",
                                    parts.encode);
        !img.ok())
        return img;
    // The agree count is of neighbours that carry the suspect's own label, not the voted one, so a
    // low number out of k means a stronger case against the label.
    page.element("figcaption", std::to_string(suspect.index) + ": label " + parts.className(label) +
                                   ", vote " + parts.className(predicted) + ", " +
                                   std::to_string(suspect.prediction.agree) + " of " +
                                   std::to_string(votes.k) + " agree with the label");
    return {};
}

// Draws the first suspects of the list and says how many more the CSV holds. It stops at the first
// row that returns an error.
Result<void> suspects(HtmlWriter& page, const PageParts& parts, const VoteFindings& votes) {
    // With no suspects even the heading is left out.
    if (votes.suspects.empty()) return {};
    page.element("h3", "The most certain suspects beside their neighbours");
    {
        const auto pictures = page.open("div", {{"class", "pictures"}});
        for (const Suspect& suspect : suspectsDrawn(parts, votes))
            if (Result<void> row = suspectRow(page, parts, votes, suspect); !row.ok()) return row;
    }
    // The same slice is taken again, so the rest is counted against the rows tried above, those
    // replaced by a note included: 25 suspects with 8 tried leave "17 more".
    const std::size_t drawn = suspectsDrawn(parts, votes).size();
    if (votes.suspects.size() > drawn)
        page.element("p", {{"class", "muted"}},
                     grouped(votes.suspects.size() - drawn) + " more in suspects.csv.");
    return {};
}

// What the vote found, in numbers, and its list to download.
void voteSummary(HtmlWriter& page, const PageParts& parts, const VoteFindings& votes) {
    const Confusion& c = votes.confusion;
    {
        const auto paragraph = page.open("p");
        // The vote reads differently by where it was held: within IMAGES an image would be its own
        // nearest neighbour, so each is left out of its own vote; against OTHER there is no such
        // need.
        page.words("Each image's " + std::to_string(votes.k) + " nearest neighbours " +
                   (parts.found.withOther ? "in OTHER" : "in IMAGES, each left out") +
                   " vote on its label (");
        page.element("code", "knn");
        page.text(").");
    }
    {
        const auto paragraph = page.open("p");
        page.text("accuracy ");
        // This is the accuracy over all labels voted on, so large classes weigh more in it than
        // small ones; perClass gives each class its own.
        page.element("strong", {{"id", "accuracy"}}, fraction4(c.right, c.total));
        page.text(" (" + grouped(c.right) + " of " + grouped(c.total) +
                  " labels agree with the vote of their neighbours)");
    }
    const auto paragraph = page.open("p");
    page.element("span", {{"id", "suspects"}}, grouped(votes.suspects.size()));
    page.text(" suspects (labels the vote contradicts), ");
    page.element("span", {{"id", "unanimous"}}, grouped(votes.unanimous));
    page.text(" of them unanimous (every neighbour carries one other label). ");
    csvOffered(page, "suspects.csv", votes.csv, ": every suspect, as ", "knn --suspects",
               " writes it.");
}

}  // namespace

// Has three outcomes: a note on why there was no vote, a line saying that labels are needed, or
// the full findings, which a note may precede.
Result<void> labelsSection(HtmlWriter& page, const PageParts& parts) {
    const auto section = page.open("section", {{"id", "labels"}});
    page.element("h2", "Labels");
    const auto& votes = parts.found.votes;
    if (!parts.found.voteNote.empty())
        page.element("p", {{"id", "vote-note"}}, parts.found.voteNote + ".");
    // The note already explains the missing vote, so the "--labels" line below is kept for the
    // case with neither votes nor note. Past both returns votes is set, and the code dereferences
    // it freely.
    if (!votes && !parts.found.voteNote.empty()) return {};
    if (!votes) {
        const auto paragraph = page.open("p");
        page.text("Not checked: the vote needs ");
        page.element("code", "--labels");
        page.text(".");
        return {};
    }
    const Confusion& c = votes->confusion;
    const auto classes = c.classes();
    voteSummary(page, parts, *votes);
    page.element("h3", "Accuracy per class");
    perClass(page, parts, c, classes);
    page.element("h3", "Confusion");
    page.element("p", {{"class", "muted"}}, "Rows: the label; columns: the vote; shaded by count.");
    matrix(page, parts, c, classes);
    page.element("h3", "The class pairs most confused");
    mostConfused(page, parts, c, classes);
    // Comes last, and its result is the section's, since the tables before it return nothing that
    // could fail.
    return suspects(page, parts, *votes);
}

namespace {

std::string nearText(double near) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", near);
    return text;
}

// The fix of one finding: its heading, and the lines that make it.
void fix(HtmlWriter& page, std::string_view what, std::string_view lines) {
    {
        const auto heading = page.open("h3");
        page.words(what);  // ours, "OTHER's image" among them
    }
    // Some fixes are two commands joined by a newline; pre keeps them on separate lines.
    const auto pre = page.open("pre");
    page.element("code", lines);
}

// Commands for the set under audit. The paths go through shellWord before they are put in a
// command line.
void fixesOfImages(HtmlWriter& page, const PageParts& parts) {
    const AuditJob& job = parts.job;
    const AuditFindings& f = parts.found;
    const std::string images = shellWord(job.images);
    // Either empty or begun with a space, so it can be appended to a command as it is. With
    // labels, subset must drop the same entries from both files, or images and labels no longer
    // line up.
    const std::string labels =
        job.labels ? " --labels " + shellWord(*job.labels) + " --labels-out kept-labels.idx" : "";
    if (f.odd.found.flagged)
        fix(page, "Odd images of IMAGES",
            "tesselo-cli subset " + images + " -o kept.idx --drop odd.csv" + labels);
    // The order of the two commands matters: dups writes the list that subset then reads. The
    // audit's own threshold is repeated so that dups looks for the pairs this page counted.
    if (f.dups.pairs > 0)
        fix(page, "Duplicates within IMAGES",
            "tesselo-cli dups " + images + " --near " + nearText(job.near) +
                " --drop-list duplicates-drop.txt\ntesselo-cli subset " + images +
                " -o kept.idx --drop duplicates-drop.txt" + labels);
}

// Call only when a second set was given, because job.against is dereferenced without a check;
// fixSection asks withOther first.
void fixesOfOther(HtmlWriter& page, const PageParts& parts) {
    const AuditJob& job = parts.job;
    const AuditFindings& f = parts.found;
    const std::string other = shellWord(*job.against);
    // File names here begin with "other-", so the kept labels of this set do not overwrite those
    // of IMAGES.
    const std::string otherLabels = job.otherLabels ? " --labels " + shellWord(*job.otherLabels) +
                                                          " --labels-out other-kept-labels.idx"
                                                    : "";
    if (f.oddOther.found.flagged)
        fix(page, "Odd images of OTHER",
            "tesselo-cli subset " + other + " -o other-kept.idx --drop odd-other.csv" +
                otherLabels);
    if (f.dupsOther.pairs > 0)
        fix(page, "Duplicates within OTHER",
            "tesselo-cli dups " + other + " --near " + nearText(job.near) +
                " --drop-list duplicates-other-drop.txt\ntesselo-cli subset " + other +
                " -o other-kept.idx --drop duplicates-other-drop.txt" + otherLabels);
    // In a leak the first image, a, is from IMAGES and the second, b, from OTHER. Naming column b
    // makes subset drop by OTHER's own indices; column a would drop unrelated images.
    if (f.leaks.pairs > 0)
        fix(page, "Leaks: drop OTHER's image of each pair",
            "tesselo-cli subset " + other + " -o other-kept.idx --drop leaks.csv --column b" +
                otherLabels);
}

}  // namespace

void fixSection(HtmlWriter& page, const PageParts& parts) {
    const AuditJob& job = parts.job;
    const AuditFindings& f = parts.found;
    const auto section = page.open("section", {{"id", "fix"}});
    page.element("h2", "How to fix");
    {
        const auto paragraph = page.open("p");
        page.words(
            "Each finding's list is the CSV this page offers; save it beside you, look at its "
            "rows, keep those you agree with, then:");
    }
    fixesOfImages(page, parts);
    if (f.withOther) fixesOfOther(page, parts);
    // Needs the label file as well as the suspects, since relabel rewrites that file. It sets
    // labels from the predicted column for the rows still in suspects.csv, so deleting a row there
    // keeps its old label.
    if (f.votes && !f.votes->suspects.empty() && job.labels)
        fix(page, "Label suspects: take the vote of the rows you kept",
            "tesselo-cli relabel " + shellWord(*job.labels) +
                " -o fixed-labels.idx --set suspects.csv --column predicted");
    if (!f.anything())
        page.element("p", {{"class", "pass"}}, "Nothing to fix: every check passes.");
}

}  // namespace tesselo
