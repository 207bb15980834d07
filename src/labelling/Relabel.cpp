// The CSV is read row by row against the labels held; one line number an image remembers
// which row gave it its label, so that a second row saying otherwise is named with it.
#include "labelling/Relabel.h"

#include "basics/Text.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "files/WholeFile.h"
#include "sets/CsvRows.h"
#include "sets/LabelsFile.h"

#include <vector>

namespace tesselo {
namespace {

Result problem(const std::string& text) {
    return {Outcome::Problems, text};
}

// The columns of the image number and of its new label.
Result columnsOf(const CsvRows& rows, const RelabelJob& job, std::size_t& index,
                 std::size_t& label) {
    const std::string needed = "the columns \"index\" and \"" + job.column + "\"";
    if (rows.header().empty())
        return problem("\"" + job.changes + "\" has no header line; relabel needs " + needed);
    const auto i = rows.column("index");
    const auto l = rows.column(job.column);
    if (!i || !l) {
        std::string named;
        for (const std::string& name : rows.header()) named += (named.empty() ? "" : ", ") + name;
        return problem("\"" + job.changes + "\" needs " + needed + "; its columns: " + named);
    }
    for (const std::string& name : {std::string("index"), job.column})
        if (const auto twice = rows.repeated(name))
            return problem("\"" + job.changes + "\" " + *twice);
    index = *i;
    label = *l;
    return {};
}

// A label cell, read as --class reads a class (classOfWord): a number from 0 to 255, or with
// names a class's name. The problem's words when it is neither.
std::string labelOf(const std::string& cell, const ClassNames* names, std::uint8_t& label) {
    const ClassWord word = classOfWord(cell, names);
    if (!word.why.empty()) return word.why;
    if (word.reading == WordReading::Label && word.label <= 255) {
        label = static_cast<std::uint8_t>(word.label);
        return {};
    }
    if (word.reading == WordReading::Label)
        return "label " + cell + " is past 255, the largest a label file holds";
    return "\"" + cell + "\" is not a label (a number from 0 to 255" +
           (names ? ", or a class name)" : "; class names need --names)");
}

// The new labels into `labels`; `given` gets, per image, the line that labelled it (0: none).
Result applyRows(const RelabelJob& job, std::vector<std::uint8_t>& labels,
                 std::vector<std::uint32_t>& given) {
    std::string text;
    if (Result r = readWholeFile(job.changes, text); !r.ok()) return r;
    CsvRows rows(text);
    if (!rows.problem().empty()) return problem("\"" + job.changes + "\", " + rows.problem());
    std::size_t indexAt = 0, labelAt = 0;
    if (Result r = columnsOf(rows, job, indexAt, labelAt); !r.ok()) return r;
    given.assign(labels.size(), 0);
    for (CsvRow row; rows.next(row);) {
        const std::string where = lineOf(job.changes, row.line);
        if (std::max(indexAt, labelAt) >= row.cells.size())
            return problem(where + "it has fewer columns than the header (" +
                           std::to_string(row.cells.size()) + " of " +
                           std::to_string(rows.header().size()) + ")");
        const std::string& cell = row.cells[indexAt];
        const auto image = wholeNumber<std::uint64_t>(cell);
        if (!image && !digitsOnly(cell))
            return problem(where + "\"" + cell + "\" is not an image number");
        if (!image || *image >= labels.size())
            return problem(where + "image " + cell + " is past the last label (" +
                           std::to_string(labels.size()) + " labels)");
        std::uint8_t label = 0;
        if (std::string why = labelOf(row.cells[labelAt], job.names, label); !why.empty())
            return problem(where + why);
        std::uint32_t& first = given[*image];
        if (first != 0 && labels[*image] != label)
            return problem(where + "image " + cell + " is given label " + std::to_string(label) +
                           ", and label " + std::to_string(labels[*image]) + " on line " +
                           std::to_string(first));
        if (first == 0) first = static_cast<std::uint32_t>(row.line);
        labels[*image] = label;
    }
    if (!rows.problem().empty()) return problem("\"" + job.changes + "\", " + rows.problem());
    return {};
}

}  // namespace

Result relabel(const RelabelJob& job, Relabelled& done) {
    OutputPlan plan(job.force);
    plan.addInput(job.labels);
    plan.addInput(job.changes);
    if (job.namesFile) plan.addInput(*job.namesFile);
    plan.addOutput(job.out);
    if (Result r = plan.check(); !r.ok()) return r;
    LabelFile file;
    if (Result r = readLabelFile(job.labels, file); !r.ok()) return r;
    const std::vector<std::uint8_t> before = file.labels;
    std::vector<std::uint32_t> given;
    if (Result r = applyRows(job, file.labels, given); !r.ok()) return r;
    done = Relabelled{.labels = before.size()};
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (given[i] == 0) continue;
        ++done.listed;
        if (before[i] == file.labels[i]) continue;
        ++done.changed;
        ++done.moves[before[i]][file.labels[i]];
    }
    OutputFile out(job.out, job.force);
    out.write(labelFileBytes(file));
    return out.commit();
}

namespace {

std::string classOf(std::uint32_t label, const ClassNames* names) {
    if (names)
        if (const auto name = names->of(label)) return std::to_string(label) + " " + *name;
    return std::to_string(label);
}

}  // namespace

std::string relabelSummary(const RelabelJob& job, const Relabelled& done) {
    std::string text = std::to_string(done.changed) + " of " +
                       counted(done.labels, "label", "labels") + " changed, written to " + job.out +
                       " (" + counted(done.listed, "image", "images") + " listed, " +
                       std::to_string(done.listed - done.changed) + " already with that label)\n";
    for (std::uint32_t from = 0; from < 256; ++from)
        for (std::uint32_t to = 0; to < 256; ++to)
            if (const std::uint64_t n = done.moves[from][to])
                text += "  " + classOf(from, job.names) + " -> " + classOf(to, job.names) + ": " +
                        std::to_string(n) + "\n";
    text.pop_back();
    return text;
}

}  // namespace tesselo
