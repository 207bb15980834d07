// Counting the images, reading the labels and the values, then one statistic record per
// image, written whole or not at all.
#include "labelling/LabelsSideFile.h"

#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "files/WholeFile.h"
#include "sets/ClassNames.h"
#include "sets/LabelsFile.h"
#include "sets/ValuesCsv.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/StatisticWriter.h"

#include <filesystem>

namespace tesselo {
namespace {

std::string baseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Three things can fail in turn: reading the file, parsing it, which is reported through
// `problem`, and the count of rows. Past all three, `rows[i]` exists for each image `i`.
Result<ValuesCsv> readValues(const std::string& path, std::uint64_t images) {
    const Result<std::string> read = readWholeText(path);
    if (!read.ok()) return read.error();
    const std::string& text = *read;
    ValuesCsv values = parseValuesCsv(text, images);
    if (!values.problem.empty()) return {Outcome::Problems, "\"" + path + "\", " + values.problem};
    if (values.rows.size() != images)
        return {Outcome::Problems, "\"" + path + "\" has " + std::to_string(values.rows.size()) +
                                       " rows, the image file " + std::to_string(images) +
                                       " images"};
    return values;
}

// A name longer than a record's label line holds would be cut into a line of its own by the
// viewer, and every later record would shift.
Result<void> namesFitRecords(const ClassNames& names) {
    // A class is its place in the list, and the length is measured in bytes, so a name with
    // accented UTF-8 letters reaches the limit sooner than its letters suggest.
    for (std::uint32_t label = 0; label < names.names.size(); ++label)
        if (names.names[label].size() > kMaxRecordName)
            return {Outcome::Usage, "the name of class " + std::to_string(label) + " is " +
                                        std::to_string(names.names[label].size()) +
                                        " bytes; the viewer's records hold names of at most " +
                                        std::to_string(kMaxRecordName)};
    return {};
}

}  // namespace

Result<std::string> sideFileBeside(const std::string& images) {
    // Only the file name is changed: a name built from the whole path could land in another
    // folder ("sub/a" would give "sutxt").
    const std::filesystem::path path(images);
    const std::string name = path.filename().string();
    // A name needs at least one character in front of the three replaced. Only the file name
    // counts here, so a long folder does not help a short name.
    if (name.size() <= 3)
        return {Outcome::Usage, "\"" + images + "\": a file name of 3 characters or fewer has " +
                                    "no side file (its last three are replaced by \"txt\")"};
    // The folder is put back unchanged: "sub/digits.bin" gives "sub/digits.txt".
    return (path.parent_path() / SideFileName(name)).string();
}

// Goes from the cheap checks to the costly ones: paths, class names, the count of images, labels,
// values, and only then the output. Each failure returns at once, so a later step can rely on the
// ones before it.
Result<std::string> writeLabelsSideFile(const LabelsJob& job) {
    const Result<std::string> beside = sideFileBeside(job.images);
    if (!beside.ok()) return beside.error();
    const std::string& sideFile = *beside;
    OutputPlan plan(job.force);
    for (const std::string& input : {job.images, job.labels}) plan.addInput(input);
    if (job.valuesCsv) plan.addInput(*job.valuesCsv);
    if (job.names) plan.addInput(*job.names);
    plan.addOutput(sideFile);
    // Runs once each input and the output are registered, and before any of the files is read
    // here.
    if (Result<void> r = plan.check(); !r.ok()) return r;
    Result<ClassNames> namesRead = namesOf(job.names, job.namesRead);
    if (!namesRead.ok()) return namesRead.error();
    const ClassNames names = std::move(*namesRead);
    if (Result<void> r = namesFitRecords(names); !r.ok()) return r;
    // A count the caller already has spares counting the images again.
    const Result<std::uint64_t> counted =
        job.imageCount ? *job.imageCount : countImages(job.images);
    if (!counted.ok()) return counted.error();
    const std::uint64_t images = *counted;
    const Result<LabelFile> read = readLabelsFor(job.labels, images);
    if (!read.ok()) return read.error();
    const std::vector<std::uint8_t>& labels = read->labels;
    const std::vector<ExtendedLabelRow>& rows = read->rows;  // QMNIST's: columns 1-7 become values
    // Must hold before writing, since the loop below runs over the labels and takes their place as
    // the image number.
    if (labels.size() != images)
        return {Outcome::Problems, "the label file holds " + std::to_string(labels.size()) +
                                       " labels, the image file " + std::to_string(images) +
                                       " images"};
    ValuesCsv values;
    if (job.valuesCsv) {
        Result<ValuesCsv> csv = readValues(*job.valuesCsv, images);
        if (!csv.ok()) return csv.error();
        values = std::move(*csv);
    }
    // The extended columns are used only when no values file was given. Column 0 is left out
    // because the label is already written from `labels`. With no extended rows `values.rows`
    // stays empty and the records carry no values.
    if (!job.valuesCsv)
        for (const ExtendedLabelRow& row : rows)
            values.rows.emplace_back(row.begin() + 1, row.end());
    OutputFile file(sideFile, job.force);
    const std::string title = "labels from " + baseName(job.labels);
    // Running size of the side file. Each record is added to it before being written, so the limit
    // is noticed before the record that would pass it goes out, and that return skips `commit`.
    std::uint64_t bytes = 0;
    // Stops as soon as the output is no longer ok, rather than building records that could not be
    // written.
    for (std::size_t i = 0; i < labels.size() && file.status().ok(); ++i) {
        // Has to be a named object that outlives `row`, which is a reference to either it or the
        // image's values; neither is copied.
        const std::vector<double> none;
        const auto& row = i < values.rows.size() ? values.rows[i] : none;
        const std::string record = statisticRecord(static_cast<std::uint32_t>(i), labels[i], row,
                                                   title, names.of(labels[i]).value_or(""));
        // A side file the viewer would not read is no use to anyone.
        if ((bytes += record.size()) > kMaxSideFileBytes)
            return {Outcome::Usage, "\"" + sideFile + "\" would be larger than " +
                                        std::to_string(kMaxSideFileBytes >> 20) +
                                        " MB, more than the viewer reads; nothing was written "
                                        "(shorter class names or fewer --values columns make it "
                                        "smaller)"};
        file.write(record);
    }
    // The last step, reached only when no record broke the size limit; its own failure is returned
    // in place of the path.
    if (Result<void> r = file.commit(); !r.ok()) return r;
    return sideFile;
}

}  // namespace tesselo
