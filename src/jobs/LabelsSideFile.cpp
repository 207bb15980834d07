// Counting the images, reading the labels and the values, then one statistic record per
// image, written whole or not at all.
#include "jobs/LabelsSideFile.h"

#include "idx/AtomicFile.h"
#include "sets/LabelsFile.h"
#include "sets/ValuesCsv.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/StatisticWriter.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tesselo {
namespace {

Result unreadable(const std::string& path, const std::string& why) {
    return {Outcome::Unreadable, "cannot read \"" + path + "\": " + why};
}

std::string baseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

Result readText(const std::string& path, std::string& text) {
    // Binary mode hands over line ends unchanged on every platform, so the parser sees the bytes
    // as they are stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable(path, "it cannot be opened");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return {};
}

}  // namespace

// All inputs are read and checked against each other before the output is opened, so a bad label
// file or CSV is refused without touching an existing side file.
Result writeLabelsSideFile(const LabelsJob& job, std::string& sideFile) {
    std::uint64_t images = 0;
    if (Result r = countImages(job.images, images); r.outcome != Outcome::Done) return r;
    std::vector<std::uint8_t> labels;
    if (Result r = readLabels(job.labels, labels); r.outcome != Outcome::Done) return r;
    // Labels are matched to images by position alone: label i belongs to image i. A differing
    // count would leave images without a label or labels without an image.
    if (labels.size() != images)
        return {Outcome::Problems, "the label file holds " + std::to_string(labels.size()) +
                                       " labels, the image file " + std::to_string(images) +
                                       " images; nothing was written"};
    ValuesCsv values;
    if (job.valuesCsv) {
        std::string text;
        if (Result r = readText(*job.valuesCsv, text); r.outcome != Outcome::Done) return r;
        values = parseValuesCsv(text);
        if (!values.problem.empty())
            return {Outcome::Problems, "\"" + *job.valuesCsv + "\", " + values.problem};
        // The writing loop uses one index for labels and rows, so fewer rows than images would
        // make it read past the end of the rows.
        if (values.rows.size() != images)
            return {Outcome::Problems, "\"" + *job.valuesCsv + "\" has " +
                                           std::to_string(values.rows.size()) +
                                           " rows, the image file " + std::to_string(images) +
                                           " images; nothing was written"};
    }
    // The caller gets the name even when the next check refuses the job.
    sideFile = SideFileName(job.images);
    if (Result r = refuseExisting(sideFile, job.force); r.outcome != Outcome::Done) return r;
    AtomicFile file(sideFile, job.force);
    const std::string title = "labels from " + baseName(job.labels);
    // A failed write ends the loop at the next test instead of formatting the remaining records. A
    // set without images skips the loop and goes straight to the commit.
    for (std::size_t i = 0; i < labels.size() && file.ok(); ++i) {
        const std::vector<double> none;
        // Without a CSV the record gets an empty list of values, and so just the label and the
        // title.
        const auto& row = job.valuesCsv ? values.rows[i] : none;
        file.write(statisticRecord(static_cast<std::uint32_t>(i), labels[i], row, title));
    }
    if (!file.commit())
        return {Outcome::Unwritable, "cannot write \"" + sideFile + "\": " + file.error()};
    return {};
}

}  // namespace tesselo
