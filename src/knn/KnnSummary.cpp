// knn's findings in words: the accuracy of the vote as a fraction, each class's, the
// confusion matrix over the classes that occur, and the files written.
#include "knn/KnnJob.h"

#include <algorithm>
#include <cstdio>

namespace tesselo {
namespace {

// Puts the counts of a finished run into words, without searching or voting itself. knnSummary
// opens with what was compared, adds the accuracy, suspects, classes and matrix only if the run
// voted, and ends with the files written. The per-class lines and the matrix share one list of
// classes and read the same counts, indexed by label first and vote second, so the diagonal holds
// the images whose vote agrees.
std::string fraction(std::uint32_t part, std::uint32_t whole) {
    char text[32];
    // A whole of 0 gives 0.0000 instead of a division by zero; 3 of 4 gives 0.7500.
    std::snprintf(text, sizeof text, "%.4f", whole == 0 ? 0.0 : static_cast<double>(part) / whole);
    return text;
}

std::string padded(const std::string& text, std::size_t width) {
    // The sizes are unsigned, so the comparison must come before the subtraction, which would wrap
    // for a text wider than the column. Such a text is returned uncut.
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string className(std::uint32_t c, const ClassNames* names) {
    if (names)
        if (const auto name = names->of(c)) return std::to_string(c) + " " + *name;
    return std::to_string(c);
}

std::string perClass(const Confusion& confusion, const std::vector<std::uint32_t>& classes,
                     const ClassNames* names) {
    std::size_t width = 0;
    // Measured over every class, even those skipped below, so the padding's subtraction cannot go
    // under zero.
    for (const std::uint32_t c : classes) width = std::max(width, className(c, names).size());
    std::string text = "per class (accuracy, right of labelled):\n";
    for (const std::uint32_t c : classes) {
        const std::uint32_t labelled = confusion.ofLabel(c);
        // A class without labelled images has no accuracy to show; the matrix still gives it a row
        // and a column.
        if (labelled == 0) continue;
        const std::string name = className(c, names);
        text += "  " + name + std::string(width - name.size(), ' ') + "  " +
                fraction(confusion.counts[c][c], labelled) + "  " +
                std::to_string(confusion.counts[c][c]) + " of " + std::to_string(labelled) + "\n";
    }
    return text;
}

std::string matrix(const Confusion& confusion, const std::vector<std::uint32_t>& classes) {
    // Starts at 3 so that class numbers of up to three digits fit as column headings even over
    // small counts. A largest count of 1234 widens the columns to 4, and the gap added below makes
    // 5.
    std::size_t width = 3;
    for (const std::uint32_t l : classes)
        for (const std::uint32_t c : classes)
            width = std::max(width, std::to_string(confusion.counts[l][c]).size());
    width += 1;
    std::string text = "confusion (rows: label, columns: vote):\n     ";
    for (const std::uint32_t c : classes) text += padded(std::to_string(c), width);
    text += "\n";
    for (const std::uint32_t l : classes) {
        // Two spaces and a label three wide fill the five spaces that begin the heading line,
        // keeping the columns aligned.
        text += "  " + padded(std::to_string(l), 3);
        for (const std::uint32_t c : classes)
            text += padded(std::to_string(confusion.counts[l][c]), width);
        text += "\n";
    }
    return text;
}

}  // namespace

std::string knnSummary(const KnnJob& job, const KnnFindings& findings) {
    const std::uint32_t k = findings.k;
    std::string text =
        std::to_string(findings.images) + " images, each with its " + std::to_string(k) +
        " nearest " +
        (job.against ? "images of \"" + *job.against + "\""
                     : std::string("other images of the set")) +
        (findings.searched ? "" : ", as \"" + job.fromNeighbours.value_or("") + "\" lists them") +
        "\n";
    if (findings.voted) {
        const Confusion& c = findings.confusion;
        text += "accuracy " + fraction(c.right, c.total) + " (" + std::to_string(c.right) + " of " +
                std::to_string(c.total) + " labels agree with the vote of their neighbours)\n";
        text += std::to_string(findings.suspects) +
                (findings.suspects == 1 ? " suspect" : " suspects") +
                " (labels the vote contradicts)";
        // The suspect count above covers all contradicted labels; the listed ones are a narrower
        // choice only under unanimous.
        if (job.unanimous) text += ", " + std::to_string(findings.listed) + " of them unanimous";
        text += "\n";
        const auto classes = c.classes();
        text += perClass(c, classes, job.names) + matrix(c, classes);
    }
    if (job.montage)
        text += std::to_string(findings.drawn) + (findings.drawn == 1 ? " suspect" : " suspects") +
                " drawn" +
                (findings.leftOut > 0
                     ? ", " + std::to_string(findings.leftOut) +
                           " left out: a sheet is at most 8192 pixels high (lower --count or "
                           "--scale, or see --suspects for every one)"
                     : std::string()) +
                "\n";
    for (const std::string& file : findings.written) text += "wrote \"" + file + "\"\n";
    return text;
}

}  // namespace tesselo
