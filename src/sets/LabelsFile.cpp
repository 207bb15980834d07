// Label files checked with the same inspection as `check`, then read whole, each opened and
// inspected once.
#include "sets/LabelsFile.h"

#include "compressed/ByteSource.h"
#include "idx/IdxHeader.h"
#include "sets/FileFacts.h"

namespace tesselo {
namespace {

// Reads label files into memory and builds the bytes of new ones. Each reader lets the inspection
// fill the labels and rows of a LabelFile, then checks that the file could be inspected, that it
// holds labels, that their number fits the images where one is given, and in judged() that the
// content is whole. The labelFileBytes() functions go the other way, from labels to a header and
// data in the wanted byte order. countImages() looks at the image side of a pair through the same
// inspection.
Result<void> notLabels(const std::string& path) {
    return {Outcome::Problems, "\"" + path + "\" is not a label file (0x801, or QMNIST's 0xC02)"};
}

// Labels whose data the inspection read into `file`: refused when cut short or followed by
// trailing bytes, which is no label file to trust.
Result<LabelFile> judged(const std::string& path, const FileFacts& facts, LabelFile file) {
    if (const auto problems = facts.contentProblems(); !problems.empty())
        return refusalOrDamage(path, {Outcome::Problems, "\"" + path + "\": " + problems.front()});
    // The inspection fills only the labels and rows; the header comes from its facts and completes
    // the file. labelFileBytes() later takes the byte order and the kind from it.
    file.header = facts.header;
    return file;
}

std::string heldAgainst(std::uint64_t held, std::uint64_t images) {
    return "the label file holds " + std::to_string(held) + " labels, the image file " +
           std::to_string(images) + " images";
}

}  // namespace

Result<LabelFile> readLabelFile(const std::string& path) {
    LabelFile file;
    // The inspection writes through these pointers into the vectors of `file`, so they are filled
    // by the time the facts are judged.
    const Result<FileFacts> facts = inspectFile(path, {.labels = &file.labels, .rows = &file.rows});
    if (!facts.ok()) return refusalOrDamage(path, facts.error());
    if (!facts->isLabels()) return refusalOrDamage(path, notLabels(path));
    return judged(path, *facts, std::move(file));
}

Result<LabelFile> readLabelsFor(const std::string& path, std::uint64_t images) {
    LabelFile file;
    const Result<FileFacts> facts =
        inspectFile(path, {.labels = &file.labels, .rows = &file.rows, .dataOnlyFor = images});
    if (!facts.ok()) return refusalOrDamage(path, facts.error());
    if (!facts->isLabels()) return refusalOrDamage(path, notLabels(path));
    // Compared before judged(), because the data was asked for only in case of this count: 60,000
    // announced labels beside 10,000 images are answered with the two counts and not with a remark
    // on the content.
    if (facts->announcedItems != images)
        return {Outcome::Problems, heldAgainst(facts->announcedItems, images)};
    return judged(path, *facts, std::move(file));
}

Result<std::vector<std::uint8_t>> readLabelsOf(const std::string& path, std::uint32_t images) {
    Result<LabelsOf> read = readLabelsOf(path, openSource(path), images);
    if (!read.ok()) return read.error();
    return std::move(read->labels);
}

Result<LabelsOf> readLabelsOf(const std::string& path, OpenedSource opened, std::uint32_t images) {
    const auto mismatch = [&](std::uint64_t held) {
        return Result<void>{Outcome::Usage, "\"" + path + "\": " + heldAgainst(held, images)};
    };
    LabelFile file;
    // Not const, since the facts are moved into the answer at the end; until then they are only
    // read.
    Result<FileFacts> facts =
        inspectSource(std::move(opened), path,
                      {.labels = &file.labels, .rows = &file.rows, .dataOnlyFor = images});
    if (!facts.ok()) return facts.error();
    // Only a label file is held to the count here. Another kind falls through to the refusal that
    // says what it is not.
    if (facts->isLabels() && facts->announcedItems != images)
        return mismatch(facts->announcedItems);
    Result<LabelFile> read = facts->isLabels()
                                 ? judged(path, *facts, std::move(file))
                                 : Result<LabelFile>(refusalOrDamage(path, notLabels(path)));
    if (!read.ok()) return asRefusal(read.error());
    // The first comparison took the header's word; this one counts the labels that were really
    // read.
    if (read->labels.size() != images) return mismatch(read->labels.size());
    return LabelsOf{std::move(read->labels), std::move(*facts)};
}

// A plain file goes to the other overload. An extended one is built from its rows, and needs a
// label in `labels` for each of them.
std::vector<std::uint8_t> labelFileBytes(const LabelFile& file) {
    if (!file.extended()) return labelFileBytes(file.labels, file.swapBytes());
    const auto count = static_cast<std::uint32_t>(file.rows.size());
    std::vector<std::uint8_t> bytes = IdxHeader::forLabels(count, file.swapBytes(), true).bytes();
    std::vector<std::uint32_t> words;  // the rows, column 0 the label
    words.reserve(file.rows.size() * kExtendedLabelColumns);
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
        // Taken from `labels` and not from the row, so that a changed label reaches the file: with
        // labels[3] set to 7, row 3 is written with 7 in column 0, whatever rows[3][0] holds.
        words.push_back(file.labels[i]);
        for (std::uint32_t c = 1; c < kExtendedLabelColumns; ++c)
            words.push_back(static_cast<std::uint32_t>(file.rows[i][c]));
    }
    // The rows go through the same word writer and swap setting, which keeps their byte order that
    // of the header.
    const std::vector<std::uint8_t> data = headerBytes(words, file.swapBytes());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// The number of labels must fit the header's 32-bit count. No labels give a header alone.
std::vector<std::uint8_t> labelFileBytes(const std::vector<std::uint8_t>& labels, bool swapBytes) {
    const auto count = static_cast<std::uint32_t>(labels.size());
    const std::vector<std::uint8_t> header = IdxHeader::forLabels(count, swapBytes).bytes();
    std::vector<std::uint8_t> bytes(header.size() + labels.size());
    std::copy(header.begin(), header.end(), bytes.begin());
    std::copy(labels.begin(), labels.end(), bytes.begin() + std::ssize(header));
    return bytes;
}

Result<std::uint64_t> countImages(const std::string& path) {
    return countImages(path, inspectFile(path));
}

Result<std::uint64_t> countImages(const std::string& path, const Result<FileFacts>& facts) {
    if (!facts.ok()) return facts.error();
    // Content problems serve only to explain this refusal; a set the viewer streams is counted by
    // its whole images without asking for them.
    if (!facts->viewerStreams) {
        const auto problems = facts->contentProblems();
        const std::string why = problems.empty() ? "" : ": " + problems.front();
        return {Outcome::Problems, "\"" + path + "\" is not an image set the viewer opens" + why};
    }
    return facts->wholeItems;
}

}  // namespace tesselo
