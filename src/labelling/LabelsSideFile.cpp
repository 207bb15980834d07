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

Result readValues(const std::string& path, std::uint64_t images, ValuesCsv& values) {
    std::string text;
    if (Result r = readWholeFile(path, text); !r.ok()) return r;
    values = parseValuesCsv(text, images);
    if (!values.problem.empty()) return {Outcome::Problems, "\"" + path + "\", " + values.problem};
    if (values.rows.size() != images)
        return {Outcome::Problems, "\"" + path + "\" has " + std::to_string(values.rows.size()) +
                                       " rows, the image file " + std::to_string(images) +
                                       " images"};
    return {};
}

// A name longer than a record's label line holds would be cut into a line of its own by the
// viewer, and every later record would shift.
Result namesFitRecords(const ClassNames& names) {
    for (std::uint32_t label = 0; label < names.names.size(); ++label)
        if (names.names[label].size() > kMaxRecordName)
            return {Outcome::Usage, "the name of class " + std::to_string(label) + " is " +
                                        std::to_string(names.names[label].size()) +
                                        " bytes; the viewer's records hold names of at most " +
                                        std::to_string(kMaxRecordName)};
    return {};
}

}  // namespace

Result sideFileBeside(const std::string& images, std::string& sideFile) {
    // Only the file name is changed: a name built from the whole path could land in another
    // folder ("sub/a" would give "sutxt").
    const std::filesystem::path path(images);
    const std::string name = path.filename().string();
    if (name.size() <= 3)
        return {Outcome::Usage, "\"" + images + "\": a file name of 3 characters or fewer has " +
                                    "no side file (its last three are replaced by \"txt\")"};
    sideFile = (path.parent_path() / SideFileName(name)).string();
    return {};
}

Result writeLabelsSideFile(const LabelsJob& job, std::string& sideFile) {
    if (Result r = sideFileBeside(job.images, sideFile); !r.ok()) return r;
    OutputPlan plan(job.force);
    for (const std::string& input : {job.images, job.labels}) plan.addInput(input);
    if (job.valuesCsv) plan.addInput(*job.valuesCsv);
    if (job.names) plan.addInput(*job.names);
    plan.addOutput(sideFile);
    if (Result r = plan.check(); !r.ok()) return r;
    ClassNames names = job.namesRead.value_or(ClassNames{});
    if (job.names && !job.namesRead)
        if (Result r = readClassNames(*job.names, names); !r.ok()) return r;
    if (Result r = namesFitRecords(names); !r.ok()) return r;
    std::uint64_t images = 0;
    if (Result r = countImages(job.images, images); r.outcome != Outcome::Done) return r;
    if (Result r = checkLabelCount(job.labels, images); !r.ok()) return r;
    std::vector<std::uint8_t> labels;
    std::vector<ExtendedLabelRow> rows;  // QMNIST's: columns 1-7 become value lines
    if (Result r = readLabels(job.labels, labels, nullptr, &rows); r.outcome != Outcome::Done)
        return r;
    if (labels.size() != images)
        return {Outcome::Problems, "the label file holds " + std::to_string(labels.size()) +
                                       " labels, the image file " + std::to_string(images) +
                                       " images"};
    ValuesCsv values;
    if (job.valuesCsv)
        if (Result r = readValues(*job.valuesCsv, images, values); !r.ok()) return r;
    if (!job.valuesCsv)
        for (const ExtendedLabelRow& row : rows)
            values.rows.emplace_back(row.begin() + 1, row.end());
    OutputFile file(sideFile, job.force);
    const std::string title = "labels from " + baseName(job.labels);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < labels.size() && file.status().ok(); ++i) {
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
    return file.commit();
}

}  // namespace tesselo
