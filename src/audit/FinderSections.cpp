// Odd images, duplicates and leaks: the finders' counts, their most telling images drawn,
// and each list as the finder wrote it, to download.
#include "audit/Html.h"
#include "audit/Pictures.h"
#include "audit/Sections.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tesselo {
namespace {

std::string moreInCsv(std::uint64_t shown, std::uint64_t all, const std::string& csvName) {
    if (all <= shown) return {};
    return "<p class=\"muted\">" + grouped(all - shown) + " more in " + escapeHtml(csvName) +
           ".</p>";
}

std::optional<std::uint8_t> labelOf(const HeldSet& set, std::uint32_t i) {
    if (set.labels.empty()) return std::nullopt;
    return set.labels[i];
}

// The pictures of the images one check flags, the most telling first, and their measures.
Result<std::string> flaggedBy(const PageParts& parts, const HeldSet& set, const OddFinding& odd,
                              Check check) {
    const std::vector<Flag> flags = mostTelling(odd.found.flags, check);
    if (flags.empty()) return std::string();
    const std::size_t shown = std::min<std::size_t>(flags.size(), parts.job.count);
    std::vector<Cell> cells;
    std::string numbers;
    for (std::size_t k = 0; k < shown; ++k) {
        cells.push_back({set.images.image(flags[k].index), labelOf(set, flags[k].index)});
        numbers += (k ? ", " : "") + std::to_string(flags[k].index) + " (" +
                   thousandthsText(flags[k].thousandths) + ")";
    }
    const Result<std::string> img =
        imgOf(rowOfCells(set.images.shape, cells, parts.canvasFor),
              "The " + std::string(nameOf(check)) + " images of " + set.title, parts.encode);
    if (!img.ok()) return img;
    return "<figure class=\"pictures\">" + *img + "<figcaption>" + std::string(nameOf(check)) +
           ": " + numbers + "</figcaption></figure>" + moreInCsv(shown, flags.size(), odd.csvName);
}

Result<std::string> oddOfSet(const PageParts& parts, const HeldSet& set, const OddFinding& odd) {
    const std::string id = set.title == "IMAGES" ? "odd-images" : "odd-other";
    std::string html =
        "<h3>" + set.title + ": " + grouped(odd.found.flagged) +
        " images flagged</h3><table id=\"" + id +
        "\"><thead><tr><th>Check</th><th class=\"n\">Images</th></tr></thead><tbody>";
    for (const Check check : kAllChecks)
        html += "<tr><th scope=\"row\">" + std::string(nameOf(check)) + "</th><td class=\"n\">" +
                grouped(odd.found.counts[static_cast<std::size_t>(check)]) + "</td></tr>";
    html += "</tbody></table><p>" + csvLink(odd.csvName, odd.csv) +
            ": one row per image and check (<code>odd --csv</code>).</p>";
    for (const Check check : kAllChecks) {
        const Result<std::string> flagged = flaggedBy(parts, set, odd, check);
        if (!flagged.ok()) return flagged;
        html += *flagged;
    }
    return html;
}

}  // namespace

Result<std::string> oddSection(const PageParts& parts) {
    std::string html =
        "<section id=\"odd\"><h2>Odd images</h2><p>The checks of <code>odd</code>: blank, "
        "faint, inverted, off-centre and outlier images, each with its measure.</p>";
    const Result<std::string> ours = oddOfSet(parts, parts.found.images, parts.found.odd);
    if (!ours.ok()) return ours;
    html += *ours;
    if (parts.found.withOther) {
        const Result<std::string> other = oddOfSet(parts, parts.found.other, parts.found.oddOther);
        if (!other.ok()) return other;
        html += *other;
    }
    return html + "</section>\n";
}

namespace {

Result<std::string> pairPicture(const PageParts& parts, const HeldSet& first, const HeldSet& second,
                                const ImagePair& pair) {
    const Cell cells[] = {{first.images.image(pair.a), labelOf(first, pair.a)},
                          {second.images.image(pair.b), labelOf(second, pair.b)}};
    const Result<std::string> img =
        imgOf(rowOfCells(first.images.shape, cells, parts.canvasFor),
              "Pair: image " + std::to_string(pair.a) + " of " + first.title + " and image " +
                  std::to_string(pair.b) + " of " + second.title,
              parts.encode);
    if (!img.ok()) return img;
    std::string html = "<figure>" + *img + "<figcaption>" + std::to_string(pair.a) + " / " +
                       std::to_string(pair.b) + ", rms " +
                       rmsText(pair.squares, first.images.imageBytes);
    if (!first.labels.empty() && !second.labels.empty())
        html += ", labels " + parts.className(first.labels[pair.a]) + " / " +
                parts.className(second.labels[pair.b]);
    return html + "</figcaption></figure>";
}

Result<std::string> groupPicture(const PageParts& parts, const HeldSet& first,
                                 const HeldSet& second, const PairFindings& pairs,
                                 const std::vector<std::uint64_t>& group) {
    std::vector<Cell> cells;
    std::string numbers;
    for (std::size_t k = 0; k < std::min<std::size_t>(group.size(), parts.job.count); ++k) {
        const bool other = pairs.between && group[k] >= pairs.firstCount;
        const HeldSet& set = other ? second : first;
        const auto i = static_cast<std::uint32_t>(other ? group[k] - pairs.firstCount : group[k]);
        cells.push_back({set.images.image(i), labelOf(set, i)});
        numbers += (k ? ", " : "") + std::string(pairs.between ? (other ? "b " : "a ") : "") +
                   std::to_string(i);
    }
    const Result<std::string> img = imgOf(
        rowOfCells(first.images.shape, cells, parts.canvasFor),
        "A group of " + std::to_string(group.size()) + " images joined by pairs", parts.encode);
    if (!img.ok()) return img;
    return "<figure>" + *img + "<figcaption>" + std::to_string(group.size()) +
           " images: " + numbers + (group.size() > cells.size() ? ", ..." : "") +
           "</figcaption></figure>";
}

// The counts of one search's pairs, and its list to download.
std::string pairCounts(const std::string& id, const HeldSet& first, const HeldSet& second,
                       const PairFindings& pairs) {
    std::string html = "<table><tbody><tr><th>Pairs</th><td class=\"n\" id=\"" + id + "-pairs\">" +
                       grouped(pairs.pairs) +
                       "</td></tr><tr><th>Identical pairs</th><td class=\"n\">" +
                       grouped(pairs.identical) +
                       "</td></tr><tr><th>Near pairs (RMS above 0)</th><td class=\"n\">" +
                       grouped(pairs.pairs - pairs.identical) +
                       "</td></tr><tr><th>Groups (images joined by pairs)</th><td class=\"n\" "
                       "id=\"" +
                       id + "-groups\">" + grouped(pairs.groups) +
                       "</td></tr><tr><th>Images involved</th><td class=\"n\">" +
                       grouped(pairs.images) + "</td></tr>";
    if (!first.labels.empty() && !second.labels.empty())
        html += "<tr><th>Pairs whose labels disagree</th><td class=\"n\" id=\"" + id +
                "-disagree\">" + grouped(pairs.disagree) + "</td></tr>";
    return html + "</tbody></table><p>" + csvLink(pairs.csvName, pairs.csv) +
           ": every pair, as <code>dups --csv</code> writes it.</p>";
}

Result<std::string> pairsOf(const PageParts& parts, const std::string& title, const std::string& id,
                            const HeldSet& first, const HeldSet& second,
                            const PairFindings& pairs) {
    std::string html =
        "<h3 id=\"" + id + "\">" + title + "</h3>" + pairCounts(id, first, second, pairs);
    if (pairs.pairs == 0) return html;
    html += "<h4>The closest pairs</h4><div class=\"pictures\">";
    for (const ImagePair& pair : pairs.closest) {
        const Result<std::string> picture = pairPicture(parts, first, second, pair);
        if (!picture.ok()) return picture;
        html += *picture;
    }
    html += "</div>" + moreInCsv(pairs.closest.size(), pairs.pairs, pairs.csvName) +
            "<h4>The largest groups</h4><div class=\"pictures\">";
    const std::size_t groups = std::min<std::size_t>(pairs.largestGroups.size(), 6);
    for (std::size_t g = 0; g < groups; ++g) {
        const Result<std::string> picture =
            groupPicture(parts, first, second, pairs, pairs.largestGroups[g]);
        if (!picture.ok()) return picture;
        html += *picture;
    }
    return html + "</div>";
}

}  // namespace

Result<std::string> pairsSection(const PageParts& parts) {
    const AuditFindings& f = parts.found;
    char near[32];
    std::snprintf(near, sizeof near, "%g", parts.job.near);
    std::string html =
        "<section id=\"duplicates\"><h2>Duplicates and leaks</h2><p>Pairs of images whose "
        "root-mean-square byte difference is at most " +
        std::string(near) + " (of 255), found by <code>dups --near " + near +
        "</code>: exact and complete.</p>";
    const Result<std::string> within =
        pairsOf(parts, "Within IMAGES", "dups-images", f.images, f.images, f.dups);
    if (!within.ok()) return within;
    html += *within;
    if (f.withOther) {
        const Result<std::string> withinOther =
            pairsOf(parts, "Within OTHER", "dups-other", f.other, f.other, f.dupsOther);
        if (!withinOther.ok()) return withinOther;
        const Result<std::string> leaks = pairsOf(parts, "Leaks: IMAGES (a) against OTHER (b)",
                                                  "leaks", f.images, f.other, f.leaks);
        if (!leaks.ok()) return leaks;
        html += *withinOther + *leaks;
    }
    return html + "</section>\n";
}

}  // namespace tesselo
