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

Counts countsOf(const HeldSet& set) {
    Counts counts{};
    for (const std::uint8_t label : set.labels) ++counts[label];
    return counts;
}

std::string share(std::uint64_t part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole > 0 ? 100.0 * static_cast<double>(part) / whole : 0.0);
    return text;
}

// A bar as long as the class's share of its set, the largest share of either set 12rem.
std::string bar(double share, double largest, bool other) {
    char width[32];
    std::snprintf(width, sizeof width, "%.1f", largest > 0 ? 12.0 * share / largest : 0.0);
    return "<span class=\"bar" + std::string(other ? " other" : "") + "\" style=\"width:" + width +
           "rem\"></span>";
}

// The labels either set holds.
std::vector<std::uint32_t> classesOf(const Counts& a, const Counts& b) {
    std::vector<std::uint32_t> classes;
    for (std::uint32_t c = 0; c < 256; ++c)
        if (a[c] || b[c]) classes.push_back(c);
    return classes;
}

std::string notes(const PageParts& parts, const Counts& a, const Counts& b,
                  const std::vector<std::uint32_t>& classes) {
    std::string html;
    if (parts.job.names) {
        std::string past;
        for (const std::uint32_t c : classes)
            if (!parts.job.names->of(c)) past += (past.empty() ? "" : ", ") + std::to_string(c);
        html +=
            "<p id=\"unnamed\">Labels past the named classes: " + (past.empty() ? "none" : past) +
            ".</p>";
    }
    if (parts.found.withOther) {
        std::string only;
        for (const std::uint32_t c : classes)
            if (!a[c] || !b[c])
                only += (only.empty() ? "" : "; ") + parts.className(c) + " in " +
                        (a[c] ? "IMAGES" : "OTHER") + " only";
        html += "<p id=\"one-set-only\">Classes present in one set only: " +
                (only.empty() ? std::string("none") : only) + ".</p>";
    }
    return html;
}

}  // namespace

Result<std::string> classesSection(const PageParts& parts) {
    const AuditFindings& f = parts.found;
    std::string html = "<section id=\"classes\"><h2>Classes</h2>";
    if (f.images.labels.empty())
        return html + "<p>No labels were given (<code>--labels</code>): the set is one class of " +
               grouped(f.images.images.count) + " images.</p></section>\n";
    const Counts a = countsOf(f.images), b = f.withOther ? countsOf(f.other) : Counts{};
    const std::vector<std::uint32_t> classes = classesOf(a, b);
    const double totalA = static_cast<double>(f.images.labels.size());
    const double totalB = static_cast<double>(std::max<std::size_t>(f.other.labels.size(), 1));
    double largest = 0;
    for (const std::uint32_t c : classes)
        largest = std::max(
            {largest, static_cast<double>(a[c]) / totalA, static_cast<double>(b[c]) / totalB});
    html +=
        "<table id=\"class-table\"><thead><tr><th>Class</th><th class=\"n\">IMAGES</th>"
        "<th class=\"n\">Share</th>";
    if (f.withOther) html += "<th class=\"n\">OTHER</th><th class=\"n\">Share</th>";
    html += "<th>Share, side by side</th></tr></thead><tbody>";
    for (const std::uint32_t c : classes) {
        html += "<tr><th scope=\"row\">" + parts.className(c) + "</th><td class=\"n\">" +
                grouped(a[c]) + "</td><td class=\"n\">" + share(a[c], totalA) + "</td>";
        if (f.withOther)
            html += "<td class=\"n\">" + grouped(b[c]) + "</td><td class=\"n\">" +
                    share(b[c], totalB) + "</td>";
        html += "<td>" + bar(static_cast<double>(a[c]) / totalA, largest, false);
        if (f.withOther) html += "<br>" + bar(static_cast<double>(b[c]) / totalB, largest, true);
        html += "</td></tr>";
    }
    html += "</tbody></table>";
    if (f.withOther)
        html +=
            "<p class=\"muted\">Bars: each class's share of its set, blue IMAGES, orange "
            "OTHER.</p>";
    return html + notes(parts, a, b, classes) + "</section>\n";
}

namespace {

// Each class's images, by label; without labels, one class of every image.
std::array<std::vector<std::uint32_t>, 256> membersOf(const HeldSet& set) {
    std::array<std::vector<std::uint32_t>, 256> members;
    for (std::uint32_t i = 0; i < set.images.count; ++i)
        members[set.labels.empty() ? 0 : set.labels[i]].push_back(i);
    return members;
}

// The cell of a class's average image in the table.
Result<std::string> averageOf(const PageParts& parts, const HeldSet& set, std::uint32_t c,
                              const std::vector<std::uint32_t>& members) {
    if (members.empty()) return std::string("<td class=\"muted\">none</td>");
    const std::vector<std::uint8_t> average =
        averageImage(set.images.bytes, set.images.imageBytes, members);
    const Cell cell{average, std::nullopt};
    const std::string what =
        set.labels.empty() ? std::string("all images") : "class " + std::to_string(c);
    const Result<std::string> img =
        imgOf(rowOfCells(set.images.shape, {&cell, 1}, parts.canvasFor),
              "The average image of " + what + " in " + set.title, parts.encode);
    if (!img.ok()) return img;
    return "<td>" + *img + "</td>";
}

// The cell of the `first` images of a class of IMAGES (of every image without labels).
Result<std::string> firstImagesOf(const PageParts& parts, std::uint32_t c,
                                  const std::vector<std::uint32_t>& members, std::uint32_t first) {
    const HeldSet& set = parts.found.images;
    std::vector<Cell> cells;
    for (std::size_t k = 0; k < std::min<std::size_t>(first, members.size()); ++k)
        cells.push_back({set.images.image(members[k]), std::nullopt});
    if (cells.empty()) return std::string("<td></td>");
    const Result<std::string> img =
        imgOf(rowOfCells(set.images.shape, cells, parts.canvasFor),
              "The first " + std::to_string(cells.size()) + " images of " +
                  (set.labels.empty() ? std::string("IMAGES") : "class " + std::to_string(c)),
              parts.encode);
    if (!img.ok()) return img;
    return "<td>" + *img + "</td>";
}

}  // namespace

Result<std::string> looksSection(const PageParts& parts) {
    const AuditFindings& f = parts.found;
    const auto mine = membersOf(f.images);
    const auto theirs = f.withOther ? membersOf(f.other) : decltype(mine){};
    const std::uint32_t first = std::min<std::uint32_t>(parts.job.count, 12);
    std::string html =
        "<section id=\"looks\"><h2>What each class looks like</h2><div class=\"pictures\">"
        "<table><thead><tr><th>Class</th><th>Average in IMAGES</th>";
    if (f.withOther) html += "<th>Average in OTHER</th>";
    html += "<th>First " + std::to_string(first) + " images of IMAGES</th></tr></thead><tbody>";
    for (std::uint32_t c = 0; c < 256; ++c) {
        if (mine[c].empty() && (!f.withOther || theirs[c].empty())) continue;
        html += "<tr><th scope=\"row\">" +
                (f.images.labels.empty() ? std::string("all") : parts.className(c)) + "</th>";
        const Result<std::string> ours = averageOf(parts, f.images, c, mine[c]);
        if (!ours.ok()) return ours;
        html += *ours;
        if (f.withOther) {
            const Result<std::string> other = averageOf(parts, f.other, c, theirs[c]);
            if (!other.ok()) return other;
            html += *other;
        }
        const Result<std::string> firsts = firstImagesOf(parts, c, mine[c], first);
        if (!firsts.ok()) return firsts;
        html += *firsts + "</tr>";
    }
    return html + "</tbody></table></div></section>\n";
}

}  // namespace tesselo
