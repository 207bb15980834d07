// odd's findings in words: a line per check with its count, and with labels the classes
// it flagged, by label; then the files written.
#include "basics/Text.h"
#include "odd/Odd.h"

namespace tesselo {
namespace {

// The bare number stands when `names` is null or has no name for the label: "3" rather than "3
// (cat)".
std::string classText(std::size_t label, const ClassNames* names) {
    std::string text = std::to_string(label);
    if (names)
        if (const auto name = names->of(static_cast<std::uint32_t>(label)))
            text += " (" + *name + ")";
    return text;
}

// Walks the labels in ascending order, so a line might end "  3 (cat) 5, 7 2"; empty when the
// check flagged no class.
std::string byClass(const OddFindings& findings, std::size_t check, const ClassNames* names) {
    std::string text;
    for (std::size_t label = 0; label < findings.classes.size(); ++label) {
        const std::uint64_t n = findings.classes[label][check];
        if (n == 0) continue;
        text += (text.empty() ? "  " : ", ") + classText(label, names) + " " + std::to_string(n);
    }
    return text;
}

}  // namespace

std::string oddSummary(const OddJob& job, const OddFindings& findings) {
    std::string said = counted(findings.flagged, "image", "images") + " of " +
                       std::to_string(findings.images) + " flagged; the set's background is " +
                       std::to_string(findings.background) +
                       (findings.background >= 128 ? " (light)" : " (dark)");
    for (const Check check : kAllChecks) {
        // The check's numeric value is the index into both `counts` and each class's counts.
        const auto k = static_cast<std::size_t>(check);
        const std::string name(nameOf(check));
        const std::string n = std::to_string(findings.counts[k]);
        // Pads the name to 12 columns, which it must not exceed, and right-aligns the count in 6:
        // "42" gets four spaces. The `min` keeps the unsigned subtraction from wrapping when a
        // count has more than 6 digits.
        said += "\n" + name + std::string(12 - name.size(), ' ') +
                std::string(6 - std::min<std::size_t>(n.size(), 6), ' ') + n;
        if (findings.byClass) said += byClass(findings, k, job.names);
    }
    // Each line brings its own leading break, so the text ends without one.
    for (const std::string& line : findings.written) said += "\n" + line;
    return said;
}

}  // namespace tesselo
