// The CSV is read row by row against the labels held; one line number an image remembers
// which row gave it its label, so that a second row saying otherwise is named with it.
#include "labelling/Relabel.h"

#include "basics/Text.h"
#include "csv/CsvRows.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "files/WholeFile.h"
#include "sets/LabelsFile.h"

#include <vector>

namespace tesselo {
namespace {

// Applies a CSV's label changes to a copy of a label file's labels and counts what moved. relabel
// checks the paths, reads the label file and hands its labels to applyRows, which finds its two
// columns through columnsOf and turns each label cell into a byte through labelOf. Refusals of the
// CSV are built by problem and travel back up as returned errors, so the output is opened only
// once the last row has been accepted. relabelSummary then puts the counts that relabel returned
// into words.
Result<void> problem(const std::string& text) {
    return {Outcome::Problems, text};
}

// The columns of the image number and of its new label.
struct Columns {
    std::size_t index = 0;
    std::size_t label = 0;
};

// Checks in order for no header at all, a needed column missing, and a needed column repeated,
// since two columns of one name leave it unclear which one holds the value.
Result<Columns> columnsOf(const CsvRows& rows, const RelabelJob& job) {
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
    return Columns{*i, *l};
}

// A label cell, read as --class reads a class (classOfWord): a number from 0 to 255, or with
// names a class's name. Problems, in words, when it is neither.
Result<std::uint8_t> labelOf(const std::string& cell, const ClassNames* names) {
    const ClassWord word = classOfWord(cell, names);
    // A reason that classOfWord gives goes out in its own words; the refusals below cover the
    // readings that come without one.
    if (!word.why.empty()) return problem(word.why);
    // The bound is tested before the cast: 300 cut down to a byte would quietly become 44.
    if (word.reading == WordReading::Label && word.label <= 255)
        return static_cast<std::uint8_t>(word.label);
    if (word.reading == WordReading::Label)
        return problem("label " + cell + " is past 255, the largest a label file holds");
    return problem("\"" + cell + "\" is not a label (a number from 0 to 255" +
                   (names ? ", or a class name)" : "; class names need --names)"));
}

// The labels after the changes, and per image the line that labelled it (0: none).
struct Applied {
    // Starts as a copy of the old labels, so an image that no row names keeps the one it had.
    std::vector<std::uint8_t> labels;
    std::vector<std::uint32_t> given;
};

Result<Applied> applyRows(const RelabelJob& job, const std::vector<std::uint8_t>& before) {
    Applied applied{before, std::vector<std::uint32_t>(before.size(), 0)};
    std::vector<std::uint8_t>& labels = applied.labels;
    std::vector<std::uint32_t>& given = applied.given;
    const Result<std::string> read = readWholeText(job.changes);
    if (!read.ok()) return read.error();
    const std::string& text = *read;
    Result<CsvRows> opened = CsvRows::read(text);
    if (!opened.ok()) return problem("\"" + job.changes + "\", " + opened.error().message);
    CsvRows& rows = *opened;
    const Result<Columns> columns = columnsOf(rows, job);
    if (!columns.ok()) return columns.error();
    const std::size_t indexAt = columns->index, labelAt = columns->label;
    // Left only by a return: with the labels once the rows run out, or with the first problem met,
    // which drops the partly changed copy.
    for (;;) {
        const Result<std::optional<CsvRow>> next = rows.next();
        if (!next.ok()) return problem("\"" + job.changes + "\", " + next.error().message);
        if (!*next) return applied;
        const CsvRow& row = **next;
        const std::string where = lineOf(job.changes, row.line);
        // Only the two needed cells must be there. With them at columns 0 and 3, a row of 3 cells
        // is refused (3 >= 3) and one of 4 passes, even under a header of 6.
        if (std::max(indexAt, labelAt) >= row.cells.size())
            return problem(where + "it has fewer columns than the header (" +
                           std::to_string(row.cells.size()) + " of " +
                           std::to_string(rows.header().size()) + ")");
        const std::string& cell = row.cells[indexAt];
        const auto image = wholeNumber<std::uint64_t>(cell);
        // Digits that give no number are too large for 64 bits: they go on to the next check and
        // are reported as past the last label.
        if (!image && !digitsOnly(cell))
            return problem(where + "\"" + cell + "\" is not an image number");
        // Images count from 0: with 60000 labels, 59999 is the last accepted. The indexing of
        // given and labels below relies on this check.
        if (!image || *image >= labels.size())
            return problem(where + "image " + cell + " is past the last label (" +
                           std::to_string(labels.size()) + " labels)");
        const Result<std::uint8_t> newLabel = labelOf(row.cells[labelAt], job.names);
        if (!newLabel.ok()) return problem(where + newLabel.error().message);
        const std::uint8_t label = *newLabel;
        std::uint32_t& first = given[*image];
        // labels[*image] holds the earlier row's label by now, so a repeat that agrees with it
        // passes.
        if (first != 0 && labels[*image] != label)
            return problem(where + "image " + cell + " is given label " + std::to_string(label) +
                           ", and label " + std::to_string(labels[*image]) + " on line " +
                           std::to_string(first));
        if (first == 0) first = static_cast<std::uint32_t>(row.line);
        labels[*image] = label;
    }
}

}  // namespace

Result<Relabelled> relabel(const RelabelJob& job) {
    OutputPlan plan(job.force);
    plan.addInput(job.labels);
    plan.addInput(job.changes);
    // Listed as an input although it is not read here, so that the plan knows of it too.
    if (job.namesFile) plan.addInput(*job.namesFile);
    plan.addOutput(job.out);
    if (Result<void> r = plan.check(); !r.ok()) return r;
    Result<LabelFile> read = readLabelFile(job.labels);
    if (!read.ok()) return read.error();
    LabelFile& file = *read;
    // A copy, because file.labels is replaced below and the count needs both the old and the new
    // labels.
    const std::vector<std::uint8_t> before = file.labels;
    Result<Applied> applied = applyRows(job, before);
    if (!applied.ok()) return applied.error();
    // Only the labels are replaced; what else the LabelFile holds goes to labelFileBytes as it was
    // read.
    file.labels = std::move(applied->labels);
    const std::vector<std::uint32_t>& given = applied->given;
    Relabelled done{.labels = before.size()};
    // Counts images, not rows: two agreeing rows for one image add 1 to listed. An image going
    // from 4 to 9 adds 1 to changed and to moves[4][9]; one listed with the label it had stops at
    // listed, so the diagonal of moves stays 0.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (given[i] == 0) continue;
        ++done.listed;
        if (before[i] == file.labels[i]) continue;
        ++done.changed;
        ++done.moves[before[i]][file.labels[i]];
    }
    OutputFile out(job.out, job.force);
    out.write(labelFileBytes(file));
    if (Result<void> r = out.commit(); !r.ok()) return r;
    return done;
}

namespace {

std::string classOf(std::uint32_t label, const ClassNames* names) {
    // Falls back to the bare number when there are no names or they have none for this label.
    if (names)
        if (const auto name = names->of(label)) return std::to_string(label) + " " + *name;
    return std::to_string(label);
}

}  // namespace

std::string relabelSummary(const RelabelJob& job, const Relabelled& done) {
    // The subtraction cannot wrap, as relabel counts an image as changed only after counting it as
    // listed: 5 listed and 3 changed leave 2.
    std::string text = std::to_string(done.changed) + " of " +
                       counted(done.labels, "label", "labels") + " changed, written to " + job.out +
                       " (" + counted(done.listed, "image", "images") + " listed, " +
                       std::to_string(done.listed - done.changed) + " already with that label)\n";
    for (std::uint32_t from = 0; from < 256; ++from)
        for (std::uint32_t to = 0; to < 256; ++to)
            if (const std::uint64_t n = done.moves[from][to])
                text += "  " + classOf(from, job.names) + " -> " + classOf(to, job.names) + ": " +
                        std::to_string(n) + "\n";
    // Drops the last newline; the first line is there even when nothing moved, so there is one to
    // drop.
    text.pop_back();
    return text;
}

}  // namespace tesselo
