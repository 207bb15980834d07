// The files the page is about, as stored, so that a reader can tell them with sha256sum; and
// the helpers every section shares.
#include "audit/Html.h"
#include "audit/Sections.h"

#include <cstdio>
#include <string_view>

namespace tesselo {

std::string PageParts::className(std::uint32_t label) const {
    if (job.names)
        if (const auto name = job.names->of(label))
            return std::to_string(label) + " " + escapeHtml(*name);
    return std::to_string(label);
}

std::string csvLink(const std::string& name, const std::string& csv) {
    return "<a class=\"download\" download=\"" + escapeHtml(name) +
           "\" href=\"data:text/csv;base64," + base64(csv) + "\">" + escapeHtml(name) + "</a>";
}

std::string shellWord(const std::string& word) {
    bool plain = !word.empty();
    for (const char c : word)
        plain =
            plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("-_./=:,+").find(c) != std::string_view::npos);
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string filesSection(const PageParts& parts) {
    const AuditFindings& f = parts.found;
    std::string html =
        "<section id=\"files\"><h2>The files</h2><table><thead><tr><th>Input</th><th>Name as "
        "given</th><th class=\"n\">Bytes</th><th>SHA-256 of the file as stored</th>"
        "<th>Compression</th><th>Signature</th><th>Dimensions</th><th class=\"n\">Items</th>"
        "</tr></thead><tbody>";
    for (const FileRow& row : f.files)
        html += "<tr><td>" + row.role + "</td><td><code>" + escapeHtml(row.name) +
                "</code></td><td class=\"n\">" + grouped(row.size) + "</td><td class=\"hash\">" +
                row.sha256 + "</td><td>" + row.compression + "</td><td>" + row.signature +
                "</td><td>" + row.dimensions + "</td><td class=\"n\">" + grouped(row.items) +
                "</td></tr>";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", f.seconds);
    html += "</tbody></table><table><tbody><tr><th>Tool</th><td>tesselo-cli " +
            escapeHtml(parts.job.version) +
            "</td></tr><tr><th>Command</th><td><code id=\"command\">" +
            escapeHtml(parts.job.commandLine) + "</code></td></tr><tr><th>Made</th><td>" +
            f.started + "</td></tr><tr><th>Took</th><td>" + seconds +
            " seconds</td></tr></tbody></table></section>\n";
    return html;
}

}  // namespace tesselo
