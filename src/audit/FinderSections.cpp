// Odd images, duplicates and leaks: the finders' counts, their most telling images drawn,
// and each list as the finder wrote it, to download.
#include "audit/Html.h"
#include "audit/Pictures.h"
#include "audit/Sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace tesselo {
namespace {

std::string moreInCsv(std::uint64_t shown, std::uint64_t all, const std::string& csvName) {
    if (all <= shown) return {};
    return "<p class=\"muted\">" + grouped(all - shown) + " more in " + escapeHtml(csvName) +
           ".</p>";
}

std::string thousandths(std::uint64_t value) {
    std::string fraction = std::to_string(value % 1000);
    return std::to_string(value / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

std::optional<std::uint8_t> labelOf(const HeldSet& set, std::uint32_t i) {
    if (set.labels.empty()) return std::nullopt;
    return set.labels[i];
}

Result<void> oddOfSet(const PageParts& parts, const HeldSet& set, const OddFinding& odd,
                      std::string& html) {
    const std::string id = set.title == "IMAGES" ? "odd-images" : "odd-other";
    html += "<h3>" + set.title + ": " + grouped(odd.flagged) + " images flagged</h3><table id=\"" +
            id + "\"><thead><tr><th>Check</th><th class=\"n\">Images</th></tr></thead><tbody>";
    for (const Check check : kAllChecks)
        html += "<tr><th scope=\"row\">" + std::string(nameOf(check)) + "</th><td class=\"n\">" +
                grouped(odd.counts[static_cast<std::size_t>(check)]) + "</td></tr>";
    html += "</tbody></table><p>" + csvLink(odd.csvName, odd.csv) +
            ": one row per image and check (<code>odd --csv</code>).</p>";
    for (const Check check : kAllChecks) {
        const std::vector<Flag> flags = mostTelling(odd.flags, check);
        if (flags.empty()) continue;
        const std::size_t shown = std::min<std::size_t>(flags.size(), parts.job.count);
        std::vector<Cell> cells;
        std::string numbers;
        for (std::size_t k = 0; k < shown; ++k) {
            cells.push_back({set.images.image(flags[k].index), labelOf(set, flags[k].index)});
            numbers += (k ? ", " : "") + std::to_string(flags[k].index) + " (" +
                       thousandths(flags[k].thousandths) + ")";
        }
        html += "<figure class=\"pictures\">";
        if (Result<void> r = imgOf(rowOfCells(set.images.shape, cells, parts.canvasFor),
                                   "The " + std::string(nameOf(check)) + " images of " + set.title,
                                   parts.encode, html);
            !r.ok())
            return r;
        html += "<figcaption>" + std::string(nameOf(check)) + ": " + numbers +
                "</figcaption></figure>" + moreInCsv(shown, flags.size(), odd.csvName);
    }
    return {};
}

}  // namespace

Result<void> oddSection(const PageParts& parts, std::string& html) {
    html +=
        "<section id=\"odd\"><h2>Odd images</h2><p>The checks of <code>odd</code>: blank, "
        "faint, inverted, off-centre and outlier images, each with its measure.</p>";
    if (Result<void> r = oddOfSet(parts, parts.found.images, parts.found.odd, html); !r.ok())
        return r;
    if (parts.found.withOther)
        if (Result<void> r = oddOfSet(parts, parts.found.other, parts.found.oddOther, html);
            !r.ok())
            return r;
    html += "</section>\n";
    return {};
}

namespace {

// The closest pairs first (by their RMS, then a, then b), at most `count`.
std::vector<PairRow> closest(const PairFindings& pairs, std::uint32_t count) {
    std::vector<PairRow> rows = pairs.pairs;
    const auto rms = [](const PairRow& p) { return std::strtod(p.rms.c_str(), nullptr); };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const PairRow& x, const PairRow& y) { return rms(x) < rms(y); });
    rows.resize(std::min<std::size_t>(rows.size(), count));
    return rows;
}

Result<void> pairPicture(const PageParts& parts, const HeldSet& first, const HeldSet& second,
                         const PairRow& pair, std::string& html) {
    const Cell cells[] = {{first.images.image(pair.a), labelOf(first, pair.a)},
                          {second.images.image(pair.b), labelOf(second, pair.b)}};
    html += "<figure>";
    if (Result<void> r = imgOf(rowOfCells(first.images.shape, cells, parts.canvasFor),
                               "Pair: image " + std::to_string(pair.a) + " of " + first.title +
                                   " and image " + std::to_string(pair.b) + " of " + second.title,
                               parts.encode, html);
        !r.ok())
        return r;
    html += "<figcaption>" + std::to_string(pair.a) + " / " + std::to_string(pair.b) + ", rms " +
            escapeHtml(pair.rms);
    if (pair.labelA)
        html += ", labels " + parts.className(*pair.labelA) + " / " + parts.className(*pair.labelB);
    html += "</figcaption></figure>";
    return {};
}

Result<void> groupPicture(const PageParts& parts, const HeldSet& first, const HeldSet& second,
                          const PairFindings& pairs, const std::vector<std::uint64_t>& group,
                          std::string& html) {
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
    html += "<figure>";
    if (Result<void> r =
            imgOf(rowOfCells(first.images.shape, cells, parts.canvasFor),
                  "A group of " + std::to_string(group.size()) + " images joined by pairs",
                  parts.encode, html);
        !r.ok())
        return r;
    html += "<figcaption>" + std::to_string(group.size()) + " images: " + numbers +
            (group.size() > cells.size() ? ", ..." : "") + "</figcaption></figure>";
    return {};
}

Result<void> pairsOf(const PageParts& parts, const std::string& title, const std::string& id,
                     const HeldSet& first, const HeldSet& second, const PairFindings& pairs,
                     std::string& html) {
    html += "<h3 id=\"" + id + "\">" + title +
            "</h3><table><tbody><tr><th>Pairs</th><td class=\"n\" "
            "id=\"" +
            id + "-pairs\">" + grouped(pairs.pairs.size()) +
            "</td></tr><tr><th>Identical "
            "pairs</th><td class=\"n\">" +
            grouped(pairs.identical) +
            "</td></tr><tr><th>Near pairs "
            "(RMS above 0)</th><td class=\"n\">" +
            grouped(pairs.pairs.size() - pairs.identical) +
            "</td></tr><tr><th>Groups (images joined by pairs)</th><td class=\"n\" id=\"" + id +
            "-groups\">" + grouped(pairs.groups) +
            "</td></tr><tr><th>Images involved</th><td "
            "class=\"n\">" +
            grouped(pairs.images) + "</td></tr>";
    if (!first.labels.empty() && !second.labels.empty())
        html += "<tr><th>Pairs whose labels disagree</th><td class=\"n\" id=\"" + id +
                "-disagree\">" + grouped(pairs.disagree) + "</td></tr>";
    html += "</tbody></table><p>" + csvLink(pairs.csvName, pairs.csv) +
            ": every pair, as <code>dups --csv</code> writes it.</p>";
    if (pairs.pairs.empty()) return {};
    html += "<h4>The closest pairs</h4><div class=\"pictures\">";
    const std::vector<PairRow> rows = closest(pairs, parts.job.count);
    for (const PairRow& pair : rows)
        if (Result<void> r = pairPicture(parts, first, second, pair, html); !r.ok()) return r;
    html += "</div>" + moreInCsv(rows.size(), pairs.pairs.size(), pairs.csvName) +
            "<h4>The largest groups</h4><div class=\"pictures\">";
    const std::size_t groups = std::min<std::size_t>(pairs.largestGroups.size(), 6);
    for (std::size_t g = 0; g < groups; ++g)
        if (Result<void> r =
                groupPicture(parts, first, second, pairs, pairs.largestGroups[g], html);
            !r.ok())
            return r;
    html += "</div>";
    return {};
}

}  // namespace

Result<void> pairsSection(const PageParts& parts, std::string& html) {
    const AuditFindings& f = parts.found;
    char near[32];
    std::snprintf(near, sizeof near, "%g", parts.job.near);
    html +=
        "<section id=\"duplicates\"><h2>Duplicates and leaks</h2><p>Pairs of images whose "
        "root-mean-square byte difference is at most " +
        std::string(near) + " (of 255), found by <code>dups --near " + near +
        "</code>: exact and complete.</p>";
    if (Result<void> r =
            pairsOf(parts, "Within IMAGES", "dups-images", f.images, f.images, f.dups, html);
        !r.ok())
        return r;
    if (f.withOther) {
        if (Result<void> r =
                pairsOf(parts, "Within OTHER", "dups-other", f.other, f.other, f.dupsOther, html);
            !r.ok())
            return r;
        if (Result<void> r = pairsOf(parts, "Leaks: IMAGES (a) against OTHER (b)", "leaks",
                                     f.images, f.other, f.leaks, html);
            !r.ok())
            return r;
    }
    html += "</section>\n";
    return {};
}

}  // namespace tesselo
