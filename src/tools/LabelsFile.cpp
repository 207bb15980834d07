// Label files checked with the same inspection as `check`, read whole, and turned into
// statistic records one image at a time.
#include "LabelsFile.h"

#include "AtomicFile.h"
#include "ByteSource.h"
#include "FileFacts.h"
#include "SideFile.h"
#include "StatisticWriter.h"
#include "ValuesCsv.h"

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

// Binary mode passes line ends through unchanged, and an empty file gives an empty text without an
// error.
Result readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable(path, "it cannot be opened");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return {};
}

}  // namespace

// Inspects the file first and opens it again to read the labels, so the size of the vector comes
// from a header already checked against the contents. After a failure the vector may be resized or
// partly filled; callers must go by the outcome.
Result readLabels(const std::string& path, std::vector<std::uint8_t>& labels, bool* bigEndian) {
    std::string error;
    // The block spans both the inspection and the reading, since a corrupt stream thrown from
    // either ends as Unreadable.
    try {
        const auto facts = inspectFile(path, error);
        if (!facts) return unreadable(path, error);
        if (!facts->isLabels())
            return {Outcome::Problems, "\"" + path + "\" is not a label file (0x801)"};
        // Only too few items are refused; extra ones are left unread. Taking the first problem
        // relies on inspectFile recording one for a short file.
        if (facts->wholeItems < facts->announcedItems)
            return {Outcome::Problems, "\"" + path + "\": " + facts->problems.front()};
        // Set only after the checks, so the caller's value survives a file that fails them.
        if (bigEndian) *bigEndian = facts->bigEndian;
        OpenedSource opened = openSource(path);
        if (!opened.source) return unreadable(path, opened.error);
        // Passes over the header, so that the first byte read is the label of image 0.
        opened.source->skip(facts->headerBytes);
        labels.resize(static_cast<std::size_t>(facts->announcedItems));
        if (readFully(*opened.source, labels) < labels.size())
            return unreadable(path, "it changed while it was read");
    } catch (const CorruptStream& corrupt) {
        return unreadable(path, corrupt.what());
    }
    return {};
}

// Writes two 32-bit words, signature and count, then the labels. Shifting the bytes out makes the
// result independent of the machine's byte order: a count of 3 gives 0 0 0 3 in big-endian order
// and 3 0 0 0 in little-endian.
std::vector<std::uint8_t> labelFileBytes(const std::vector<std::uint8_t>& labels, bool bigEndian) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t word : {kLabelSignature, static_cast<std::uint32_t>(labels.size())})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(word >> (bigEndian ? 24 - 8 * i : 8 * i)));
    bytes.insert(bytes.end(), labels.begin(), labels.end());
    return bytes;
}

Result countImages(const std::string& path, std::uint64_t& count) {
    std::string error;
    try {
        const auto facts = inspectFile(path, error);
        if (!facts) return unreadable(path, error);
        if (!facts->viewerStreams) {
            // A set can be refused without a recorded problem, so the list is tested before its
            // first entry is taken.
            const std::string why = facts->problems.empty() ? "" : ": " + facts->problems.front();
            return {Outcome::Problems,
                    "\"" + path + "\" is not an image set the viewer opens" + why};
        }
        count = facts->wholeItems;
    } catch (const CorruptStream& corrupt) {
        return unreadable(path, corrupt.what());
    }
    return {};
}

// Reads and compares all inputs before the output is opened, so a mismatch or an unreadable input
// leaves an existing side file as it was. The records carry no link to the images but their
// position, which is why the counts must agree exactly.
Result writeLabelsSideFile(const LabelsJob& job, std::string& sideFile) {
    std::uint64_t images = 0;
    if (Result r = countImages(job.images, images); r.outcome != Outcome::Done) return r;
    std::vector<std::uint8_t> labels;
    if (Result r = readLabels(job.labels, labels); r.outcome != Outcome::Done) return r;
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
        // Rows belong to images by position as well, so one too many or too few would leave the
        // pairing in doubt.
        if (values.rows.size() != images)
            return {Outcome::Problems, "\"" + *job.valuesCsv + "\" has " +
                                           std::to_string(values.rows.size()) +
                                           " rows, the image file " + std::to_string(images) +
                                           " images; nothing was written"};
    }
    // The caller gets the name before the test for an existing file, so it is set even when that
    // test refuses the job.
    sideFile = SideFileName(job.images);
    if (Result r = refuseExisting(sideFile, job.force); r.outcome != Outcome::Done) return r;
    AtomicFile file(sideFile, job.force);
    const std::string title = "labels from " + baseName(job.labels);
    // A failed write ends the loop early; the commit below then decides what is reported.
    for (std::size_t i = 0; i < labels.size() && file.ok(); ++i) {
        const std::vector<double> none;
        // Without a values file the row is empty and the record consists of its first line and
        // label line alone, which the reader takes as a StatCount of 0.
        const auto& row = job.valuesCsv ? values.rows[i] : none;
        // The title goes along with each call, but statisticRecord uses it for index 0 only.
        file.write(statisticRecord(static_cast<std::uint32_t>(i), labels[i], row, title));
    }
    if (!file.commit())
        return {Outcome::Unwritable, "cannot write \"" + sideFile + "\": " + file.error()};
    return {};
}

}  // namespace tesselo
