// Odd images, duplicates and leaks: the finders' counts, their most telling images drawn,
// and each list as the finder wrote it, to download.
#include "audit/Html.h"
#include "audit/Pictures.h"
#include "audit/Sections.h"

#include <algorithm>
#include <cstdio>

namespace tesselo {
namespace {

// The early return also guards the unsigned subtraction, which would wrap if `shown` were larger
// than `all`. With 1,250 found and 20 shown it writes "1,230 more in", then the file's name.
void moreInCsv(HtmlWriter& page, std::uint64_t shown, std::uint64_t all,
               const std::string& csvName) {
    if (all <= shown) return;
    page.element("p", {{"class", "muted"}}, grouped(all - shown) + " more in " + csvName + ".");
}

// An empty label list means the set came without labels, and the picture's cell then gets none.
// Otherwise `i` must be below the number of labels, as the index is not checked.
std::optional<std::uint8_t> labelOf(const HeldSet& set, std::uint32_t i) {
    if (set.labels.empty()) return std::nullopt;
    return set.labels[i];
}

// The pictures of the images one check flags, the most telling first, and their measures.
Result<void> flaggedBy(HtmlWriter& page, const PageParts& parts, const HeldSet& set,
                       const OddFinding& odd, Check check) {
    // mostTelling picks out this check's flags in the order they are drawn. When there are none
    // the check leaves no trace here; its zero still stands in the table of oddCounts.
    const std::vector<Flag> flags = mostTelling(odd.found.flags, check);
    if (flags.empty()) return {};
    const std::size_t shown = std::min<std::size_t>(flags.size(), parts.job.count);
    std::vector<Cell> cells;
    std::string numbers;
    // Pictures and caption numbers are gathered in one loop, so the third number in the caption
    // belongs to the third picture in the row.
    for (std::size_t k = 0; k < shown; ++k) {
        cells.push_back({set.images.image(flags[k].index), labelOf(set, flags[k].index)});
        numbers += (k ? ", " : "") + std::to_string(flags[k].index) + " (" +
                   thousandthsText(flags[k].thousandths) + ")";
    }
    {
        // The figure ends with this block, so that the paragraph of moreInCsv follows it and does
        // not sit inside it.
        const auto figure = page.open("figure", {{"class", "pictures"}});
        if (Result<void> img = writeImg(
                page, rowOfCells(set.images.shape, cells, parts.canvasFor),
                "The " + std::string(nameOf(check)) + " images of " + set.title, parts.encode);
            !img.ok())
            return img;
        page.element("figcaption", std::string(nameOf(check)) + ": " + numbers);
    }
    moreInCsv(page, shown, flags.size(), odd.csvName);
    return {};
}

void oddCounts(HtmlWriter& page, const HeldSet& set, const OddFinding& odd) {
    page.element("h3", set.title + ": " + grouped(odd.found.flagged) + " images flagged");
    {
        // The id hangs on the exact title "IMAGES": any other title gives "odd-other". Changing
        // the title where the set is built would therefore change the id too.
        const auto table =
            page.open("table", {{"id", set.title == "IMAGES" ? "odd-images" : "odd-other"}});
        tableHead(page, {{"Check"}, {"Images", true}});
        const auto body = page.open("tbody");
        // Every check gets a row, even with a count of 0, so the table shows what was looked for
        // as well as what was found.
        for (const Check check : kAllChecks) {
            const auto row = page.open("tr");
            rowHeading(page, nameOf(check));
            // The check's enum value is the index into `counts`, so the order of the enumerators
            // and that of the counts must agree.
            numberCell(page, grouped(odd.found.counts[static_cast<std::size_t>(check)]));
        }
    }
    const auto paragraph = page.open("p");
    csvOffered(page, odd.csvName, odd.csv, ": one row per image and check (", "odd --csv", ").");
}

// Writes the counts first, then each check's pictures in the order of kAllChecks. The first
// picture that fails ends the section, and its error goes up to the caller.
Result<void> oddOfSet(HtmlWriter& page, const PageParts& parts, const HeldSet& set,
                      const OddFinding& odd) {
    oddCounts(page, set, odd);
    for (const Check check : kAllChecks)
        if (Result<void> flagged = flaggedBy(page, parts, set, odd, check); !flagged.ok())
            return flagged;
    return {};
}

}  // namespace

// Both sets go through oddOfSet, OTHER only when one was given. On an early return the Element
// destructors still write the end tags, so a failure leaves no element open.
Result<void> oddSection(HtmlWriter& page, const PageParts& parts) {
    const auto section = page.open("section", {{"id", "odd"}});
    page.element("h2", "Odd images");
    {
        const auto paragraph = page.open("p");
        page.text("The checks of ");
        page.element("code", "odd");
        page.text(
            ": blank, faint, inverted, off-centre and outlier images, each with its measure.");
    }
    if (Result<void> ours = oddOfSet(page, parts, parts.found.images, parts.found.odd); !ours.ok())
        return ours;
    if (!parts.found.withOther) return {};
    return oddOfSet(page, parts, parts.found.other, parts.found.oddOther);
}

namespace {

// `pair.a` counts within `first` and `pair.b` within `second`; for a search inside one set the
// caller passes that set twice. The row is laid out with the shape of `first`, which has to hold
// for the images of both.
Result<void> pairPicture(HtmlWriter& page, const PageParts& parts, const HeldSet& first,
                         const HeldSet& second, const ImagePair& pair) {
    const Cell cells[] = {{first.images.image(pair.a), labelOf(first, pair.a)},
                          {second.images.image(pair.b), labelOf(second, pair.b)}};
    const auto figure = page.open("figure");
    if (Result<void> img =
            writeImg(page, rowOfCells(first.images.shape, cells, parts.canvasFor),
                     "Pair: image " + std::to_string(pair.a) + " of " + first.title +
                         " and image " + std::to_string(pair.b) + " of " + second.title,
                     parts.encode);
        !img.ok())
        return img;
    // The pair carries a sum of squares, not a mean, so the image size is needed as well: a sum of
    // 78,400 over 784 bytes is a mean of 100 and an rms of 10.
    std::string caption = std::to_string(pair.a) + " / " + std::to_string(pair.b) + ", rms " +
                          rmsText(pair.squares, first.images.imageBytes);
    // Labels are indexed only when both sets have them; with one side unlabelled the caption ends
    // at the rms.
    if (!first.labels.empty() && !second.labels.empty())
        caption += ", labels " + parts.className(first.labels[pair.a]) + " / " +
                   parts.className(second.labels[pair.b]);
    page.element("figcaption", caption);
    return {};
}

// Turns the group's joint numbering back into a set and an image number. With a `firstCount` of
// 10,000, number 42 is image 42 of the first set, "a 42", and 10,003 is image 3 of the second, "b
// 3".
Result<void> groupPicture(HtmlWriter& page, const PageParts& parts, const HeldSet& first,
                          const HeldSet& second, const PairFindings& pairs,
                          const std::vector<std::uint64_t>& group) {
    std::vector<Cell> cells;
    std::string numbers;
    for (std::size_t k = 0; k < std::min<std::size_t>(group.size(), parts.job.count); ++k) {
        // `between` is tested first because `firstCount` has a meaning only for two sets; inside
        // one set every number is already the image's own.
        const bool other = pairs.between && group[k] >= pairs.firstCount;
        const HeldSet& set = other ? second : first;
        // The offset is taken off in 64 bits before narrowing, since the joint number can exceed
        // what either set's own index needs.
        const auto i = static_cast<std::uint32_t>(other ? group[k] - pairs.firstCount : group[k]);
        cells.push_back({set.images.image(i), labelOf(set, i)});
        numbers += (k ? ", " : "") + std::string(pairs.between ? (other ? "b " : "a ") : "") +
                   std::to_string(i);
    }
    const auto figure = page.open("figure");
    if (Result<void> img = writeImg(
            page, rowOfCells(first.images.shape, cells, parts.canvasFor),
            "A group of " + std::to_string(group.size()) + " images joined by pairs", parts.encode);
        !img.ok())
        return img;
    // The size given is that of the whole group, while the numbers stop at the pictures drawn: 12
    // images with a limit of 8 show "12 images:", eight numbers and ", ...".
    page.element("figcaption", std::to_string(group.size()) + " images: " + numbers +
                                   (group.size() > cells.size() ? ", ..." : ""));
    return {};
}

// A row of a count; `id` names its cell for a reader that looks the count up.
void countRow(HtmlWriter& page, std::string_view heading, std::uint64_t count,
              const std::string& id = {}) {
    const auto row = page.open("tr");
    page.element("th", heading);
    // numberCell takes no id, so a cell with one is written out here with the same class to look
    // alike.
    if (id.empty())
        numberCell(page, grouped(count));
    else
        page.element("td", {{"class", "n"}, {"id", id}}, grouped(count));
}

// The counts of one search's pairs, and its list to download.
void pairCounts(HtmlWriter& page, const std::string& id, const HeldSet& first,
                const HeldSet& second, const PairFindings& pairs) {
    {
        const auto table = page.open("table");
        const auto body = page.open("tbody");
        // The ids grow from the heading's id, so "leaks" gives "leaks-pairs", "leaks-groups" and
        // "leaks-disagree", and the three searches stay apart on one page.
        countRow(page, "Pairs", pairs.pairs, id + "-pairs");
        countRow(page, "Identical pairs", pairs.identical);
        // Identical pairs are counted among all pairs, so the difference is the rest: 50 pairs
        // with 12 identical leave 38 near ones.
        countRow(page, "Near pairs (RMS above 0)", pairs.pairs - pairs.identical);
        countRow(page, "Groups (images joined by pairs)", pairs.groups, id + "-groups");
        countRow(page, "Images involved", pairs.images);
        // Without labels on both sides the row is left out rather than shown as 0, so a reader
        // looking up the "-disagree" id must allow for its absence.
        if (!first.labels.empty() && !second.labels.empty())
            countRow(page, "Pairs whose labels disagree", pairs.disagree, id + "-disagree");
    }
    const auto paragraph = page.open("p");
    csvOffered(page, pairs.csvName, pairs.csv, ": every pair, as ", "dups --csv", " writes it.");
}

Result<void> closestPairs(HtmlWriter& page, const PageParts& parts, const HeldSet& first,
                          const HeldSet& second, const PairFindings& pairs) {
    page.element("h4", "The closest pairs");
    {
        const auto pictures = page.open("div", {{"class", "pictures"}});
        // Draws the whole of `closest`: the list was cut to length when it was filled, so no limit
        // is applied here.
        for (const ImagePair& pair : pairs.closest)
            if (Result<void> picture = pairPicture(page, parts, first, second, pair); !picture.ok())
                return picture;
    }
    // Compares the pairs drawn with the total of the search, so the note counts pairs, not images.
    moreInCsv(page, pairs.closest.size(), pairs.pairs, pairs.csvName);
    return {};
}

Result<void> largestGroups(HtmlWriter& page, const PageParts& parts, const HeldSet& first,
                           const HeldSet& second, const PairFindings& pairs) {
    page.element("h4", "The largest groups");
    const auto pictures = page.open("div", {{"class", "pictures"}});
    // Taking the first six is enough to get the largest, because the list is ordered by size. Each
    // group's own row is limited separately in groupPicture.
    const std::size_t groups = std::min<std::size_t>(pairs.largestGroups.size(), 6);
    for (std::size_t g = 0; g < groups; ++g)
        if (Result<void> picture =
                groupPicture(page, parts, first, second, pairs, pairs.largestGroups[g]);
            !picture.ok())
            return picture;
    return {};
}

Result<void> pairsOf(HtmlWriter& page, const PageParts& parts, const std::string& title,
                     const std::string& id, const HeldSet& first, const HeldSet& second,
                     const PairFindings& pairs) {
    page.element("h3", {{"id", id}}, title);
    pairCounts(page, id, first, second, pairs);
    // With no pairs the counts and the download stay, so the reader sees a plain zero, and the
    // picture headings are not written over nothing.
    if (pairs.pairs == 0) return {};
    if (Result<void> closest = closestPairs(page, parts, first, second, pairs); !closest.ok())
        return closest;
    return largestGroups(page, parts, first, second, pairs);
}

}  // namespace

Result<void> pairsSection(HtmlWriter& page, const PageParts& parts) {
    const AuditFindings& f = parts.found;
    char near[32];
    // %g drops needless zeros, so 8.0 reads "8" and 2.5 stays "2.5". The sentence and the command
    // below share this text and cannot differ.
    std::snprintf(near, sizeof near, "%g", parts.job.near);
    const auto section = page.open("section", {{"id", "duplicates"}});
    page.element("h2", "Duplicates and leaks");
    {
        const auto paragraph = page.open("p");
        page.text("Pairs of images whose root-mean-square byte difference is at most " +
                  std::string(near) + " (of 255), found by ");
        page.element("code", "dups --near " + std::string(near));
        page.text(": exact and complete.");
    }
    // The same set is passed as first and second, which makes both numbers of a pair index into
    // it.
    if (Result<void> within =
            pairsOf(page, parts, "Within IMAGES", "dups-images", f.images, f.images, f.dups);
        !within.ok())
        return within;
    if (!f.withOther) return {};
    if (Result<void> withinOther =
            pairsOf(page, parts, "Within OTHER", "dups-other", f.other, f.other, f.dupsOther);
        !withinOther.ok())
        return withinOther;
    // The order of the sets matters: IMAGES must come first, as its count is the offset
    // groupPicture takes off and its images are the ones marked "a".
    return pairsOf(page, parts, "Leaks: IMAGES (a) against OTHER (b)", "leaks", f.images, f.other,
                   f.leaks);
}

}  // namespace tesselo
