// The classes of each set, counted and drawn: how many images each holds, its share side by
// side, what its average image looks like and its first images.
#include "audit/Html.h"
#include "audit/Pictures.h"
#include "audit/Sections.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tesselo {
namespace {

using Counts = std::array<std::uint64_t, 256>;

// A label is one byte, so it indexes the 256 counters without a range check. A set held without
// labels gives all zeros.
Counts countsOf(const HeldSet& set) {
    Counts counts{};
    for (const std::uint8_t label : set.labels) ++counts[label];
    return counts;
}

// A percentage with one decimal: 1 of 3 gives "33.3%". A whole of zero gives "0.0%" instead of a
// division by zero.
std::string share(std::uint64_t part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole > 0 ? 100.0 * static_cast<double>(part) / whole : 0.0);
    return text;
}

// A bar as long as the class's share of its set, the largest share of either set 12rem.
void bar(HtmlWriter& page, double share, double largest, bool other) {
    char width[32];
    // Scaled against the largest share, not against 100%: a share of 0.2 with a largest of 0.25
    // gives 12 * 0.2 / 0.25 = 9.6rem.
    std::snprintf(width, sizeof width, "%.1f", largest > 0 ? 12.0 * share / largest : 0.0);
    page.element(
        "span",
        {{"class", other ? "bar other" : "bar"}, {"style", "width:" + std::string(width) + "rem"}},
        "");
}

// The classes of both sets, counted, with the shares the bars are measured by.
struct ClassCounts {
    Counts a{}, b{};
    std::vector<std::uint32_t> classes{};  // the labels either set holds
    double totalA = 0, totalB = 1;
    double largest = 0;  // share of either set

    // Divides unguarded, so the labels of IMAGES must not be empty. classesSection returns before
    // counting when they are.
    double shareA(std::uint32_t c) const { return static_cast<double>(a[c]) / totalA; }
    double shareB(std::uint32_t c) const { return static_cast<double>(b[c]) / totalB; }
};

// Counts both sets first, then lists the classes, then sets the totals, because the search for the
// largest share divides by those totals. With no OTHER its counts stay zero and its shares come
// out as 0.
ClassCounts classCountsOf(const AuditFindings& f) {
    ClassCounts k{.a = countsOf(f.images), .b = f.withOther ? countsOf(f.other) : Counts{}};
    // Walks the labels upwards, so the table and the notes list classes in ascending order. A
    // class held by one set alone is kept.
    for (std::uint32_t c = 0; c < 256; ++c)
        if (k.a[c] || k.b[c]) k.classes.push_back(c);
    k.totalA = static_cast<double>(f.images.labels.size());
    // At least 1, so that an OTHER that is absent or has no labels gives shares of 0 / 1 = 0.
    k.totalB = static_cast<double>(std::max<std::size_t>(f.other.labels.size(), 1));
    // One maximum over both sets keeps their bars on the same scale: with a largest share of 0.2,
    // a class at 0.1 in IMAGES and 0.2 in OTHER gets bars of 6rem and 12rem.
    for (const std::uint32_t c : k.classes)
        k.largest = std::max({k.largest, k.shareA(c), k.shareB(c)});
    return k;
}

// The cells must follow the order of the headings in classTable: class, count and share of IMAGES,
// the same pair for OTHER when there is one, then the bars. A column added here needs its heading
// there.
void classRow(HtmlWriter& page, const PageParts& parts, const ClassCounts& k, std::uint32_t c) {
    const bool withOther = parts.found.withOther;
    const auto row = page.open("tr");
    rowHeading(page, parts.className(c));
    numberCell(page, grouped(k.a[c]));
    numberCell(page, share(k.a[c], k.totalA));
    if (withOther) {
        numberCell(page, grouped(k.b[c]));
        numberCell(page, share(k.b[c], k.totalB));
    }
    const auto cell = page.open("td");
    bar(page, k.shareA(c), k.largest, false);
    if (!withOther) return;
    // Puts OTHER's bar below that of IMAGES in the same cell, where their lengths can be compared.
    page.empty("br");
    bar(page, k.shareB(c), k.largest, true);
}

void classTable(HtmlWriter& page, const PageParts& parts, const ClassCounts& k) {
    // The guards returned by open are held in named variables, so their scope sets how long each
    // element lasts. The inner block ends the header row and then the head before the body is
    // opened.
    const auto table = page.open("table", {{"id", "class-table"}});
    {
        const auto head = page.open("thead");
        const auto row = page.open("tr");
        headings(page, {{"Class"}, {"IMAGES", true}, {"Share", true}});
        if (parts.found.withOther) headings(page, {{"OTHER", true}, {"Share", true}});
        headings(page, {{"Share, side by side"}});
    }
    const auto body = page.open("tbody");
    for (const std::uint32_t c : k.classes) classRow(page, parts, k, c);
}

void notes(HtmlWriter& page, const PageParts& parts, const ClassCounts& k) {
    if (parts.job.names) {
        std::string past;
        // Goes through the classes present in either set, so a label without a name is reported
        // when some image carries it. The paragraph is written even when there are none, and then
        // says "none".
        for (const std::uint32_t c : k.classes)
            if (!parts.job.names->of(c)) past += (past.empty() ? "" : ", ") + std::to_string(c);
        page.element("p", {{"id", "unnamed"}},
                     "Labels past the named classes: " + (past.empty() ? "none" : past) + ".");
    }
    if (parts.found.withOther) {
        std::string only;
        // Each listed class has images in at least one set, so when one count is zero the other is
        // not, and a nonzero count in IMAGES settles which set to name.
        for (const std::uint32_t c : k.classes)
            if (!k.a[c] || !k.b[c])
                only += (only.empty() ? "" : "; ") + parts.className(c) + " in " +
                        (k.a[c] ? "IMAGES" : "OTHER") + " only";
        page.element("p", {{"id", "one-set-only"}},
                     "Classes present in one set only: " + (only.empty() ? "none" : only) + ".");
    }
}

}  // namespace

Result<void> classesSection(HtmlWriter& page, const PageParts& parts) {
    const AuditFindings& f = parts.found;
    const auto section = page.open("section", {{"id", "classes"}});
    page.element("h2", "Classes");
    // Labels for OTHER are refused without labels for IMAGES, so nothing is left to count here and
    // the section ends with this sentence.
    if (f.images.labels.empty()) {
        const auto paragraph = page.open("p");
        page.text("No labels were given (");
        page.element("code", "--labels");
        page.text("): the set is one class of " + grouped(f.images.images.count) + " images.");
        return {};
    }
    const ClassCounts counts = classCountsOf(f);
    classTable(page, parts, counts);
    if (f.withOther) {
        const auto paragraph = page.open("p", {{"class", "muted"}});
        page.words("Bars: each class's share of its set, blue IMAGES, orange OTHER.");
    }
    notes(page, parts, counts);
    return {};
}

namespace {

// Each class's images, by label; without labels, one class of every image.
std::array<std::vector<std::uint32_t>, 256> membersOf(const HeldSet& set) {
    std::array<std::vector<std::uint32_t>, 256> members;
    // Indices are added in ascending order, so the front of each list holds the class's earliest
    // images in the set, which firstImagesOf relies on.
    for (std::uint32_t i = 0; i < set.images.count; ++i)
        members[set.labels.empty() ? 0 : set.labels[i]].push_back(i);
    return members;
}

// The cell of a class's average image in the table.
Result<void> averageOf(HtmlWriter& page, const PageParts& parts, const HeldSet& set,
                       std::uint32_t c, const std::vector<std::uint32_t>& members) {
    // A class may be present in the other set alone. The cell is still written, which keeps the
    // row's columns aligned and avoids averaging an empty list.
    if (members.empty()) {
        page.element("td", {{"class", "muted"}}, "none");
        return {};
    }
    const std::vector<std::uint8_t> average =
        averageImage(set.images.bytes, set.images.imageBytes, members);
    const Cell cell{average, std::nullopt};
    const std::string what =
        set.labels.empty() ? std::string("all images") : "class " + std::to_string(c);
    const auto td = page.open("td");
    return writeImg(page, rowOfCells(set.images.shape, {&cell, 1}, parts.canvasFor),
                    "The average image of " + what + " in " + set.title, parts.encode);
}

// The cell of the `first` images of a class of IMAGES (of every image without labels).
Result<void> firstImagesOf(HtmlWriter& page, const PageParts& parts, std::uint32_t c,
                           const std::vector<std::uint32_t>& members, std::uint32_t first) {
    const HeldSet& set = parts.found.images;
    std::vector<Cell> cells;
    // A class smaller than the limit shows all its images: with a limit of 12 and 7 members, 7
    // cells are drawn and the description says 7.
    for (std::size_t k = 0; k < std::min<std::size_t>(first, members.size()); ++k)
        cells.push_back({set.images.image(members[k]), std::nullopt});
    // Opened before the check for no images, so a class found in OTHER alone still gets its cell,
    // left blank.
    const auto td = page.open("td");
    if (cells.empty()) return {};
    return writeImg(page, rowOfCells(set.images.shape, cells, parts.canvasFor),
                    "The first " + std::to_string(cells.size()) + " images of " +
                        (set.labels.empty() ? std::string("IMAGES") : "class " + std::to_string(c)),
                    parts.encode);
}

using Members = std::array<std::vector<std::uint32_t>, 256>;

// Writes one row and passes on the first picture that fails, skipping the cells after it.
Result<void> looksRow(HtmlWriter& page, const PageParts& parts, std::uint32_t c,
                      const Members& mine, const Members& theirs, std::uint32_t first) {
    const AuditFindings& f = parts.found;
    const auto row = page.open("tr");
    // Without labels membersOf files all images under 0, which is no real class here, so the row
    // is headed "all" instead of with the name of class 0.
    rowHeading(page, f.images.labels.empty() ? std::string("all") : parts.className(c));
    if (Result<void> ours = averageOf(page, parts, f.images, c, mine[c]); !ours.ok()) return ours;
    if (f.withOther)
        if (Result<void> other = averageOf(page, parts, f.other, c, theirs[c]); !other.ok())
            return other;
    return firstImagesOf(page, parts, c, mine[c], first);
}

}  // namespace

Result<void> looksSection(HtmlWriter& page, const PageParts& parts) {
    const AuditFindings& f = parts.found;
    const Members mine = membersOf(f.images);
    const Members theirs = f.withOther ? membersOf(f.other) : Members{};
    // Caps the row at 12 pictures: a count of 24 still gives 12, while a count of 5 gives 5. The
    // heading below shows the same number.
    const std::uint32_t first = std::min<std::uint32_t>(parts.job.count, 12);
    const auto section = page.open("section", {{"id", "looks"}});
    page.element("h2", "What each class looks like");
    const auto pictures = page.open("div", {{"class", "pictures"}});
    const auto table = page.open("table");
    {
        const auto head = page.open("thead");
        const auto row = page.open("tr");
        headings(page, {{"Class"}, {"Average in IMAGES"}});
        if (f.withOther) headings(page, {{"Average in OTHER"}});
        headings(page, {{"First " + std::to_string(first) + " images of IMAGES"}});
    }
    const auto body = page.open("tbody");
    // Covers the whole label range and skips classes with no image in either set. Unlabelled
    // images sit at index 0, so the same loop then gives a single row for them.
    for (std::uint32_t c = 0; c < 256; ++c) {
        if (mine[c].empty() && (!f.withOther || theirs[c].empty())) continue;
        if (Result<void> row = looksRow(page, parts, c, mine, theirs, first); !row.ok()) return row;
    }
    return {};
}

}  // namespace tesselo
