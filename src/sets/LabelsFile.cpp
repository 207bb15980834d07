// Label files checked with the same inspection as `check`, then read whole.
#include "sets/LabelsFile.h"

#include "compressed/ByteSource.h"
#include "idx/IdxHeader.h"
#include "sets/FileFacts.h"

namespace tesselo {
namespace {

// The facts of a label file whose labels (and rows) are read as `how` asks; nothing, and
// the reason in `result`, for a file that is none or is damaged.
std::optional<FileFacts> inspectLabels(const std::string& path, const Inspection& how,
                                       Result& result) {
    std::optional<FileFacts> facts(std::in_place);
    if (Result r = inspectFile(path, *facts, how); !r.ok()) {
        result = r;
    } else if (!facts->isLabels()) {
        result = {Outcome::Problems,
                  "\"" + path + "\" is not a label file (0x801, or QMNIST's 0xC02)"};
    } else if (const auto problems = facts->contentProblems(); !problems.empty()) {
        // Labels cut short or followed by trailing bytes are no label file to trust.
        result = {Outcome::Problems, "\"" + path + "\": " + problems.front()};
    } else {
        return facts;
    }
    result = refusalOrDamage(path, result);
    return std::nullopt;
}

}  // namespace

Result readLabels(const std::string& path, std::vector<std::uint8_t>& labels, bool* swapBytes,
                  std::vector<ExtendedLabelRow>* rows) {
    Result result;
    const auto facts = inspectLabels(path, {.labels = &labels, .rows = rows}, result);
    if (facts && swapBytes) *swapBytes = facts->swapBytes;
    return result;
}

Result readLabelFile(const std::string& path, LabelFile& file) {
    Result result;
    const auto facts = inspectLabels(path, {.labels = &file.labels, .rows = &file.rows}, result);
    if (!facts) return result;
    file.swapBytes = facts->swapBytes;
    file.extended = facts->isExtendedLabels();
    return {};
}

Result checkLabelCount(const std::string& path, std::uint64_t images) {
    FileFacts facts;
    if (Result r = inspectFile(path, facts, {.headerOnly = true}); !r.ok())
        return refusalOrDamage(path, r);
    if (!facts.isLabels())
        return refusalOrDamage(
            path,
            {Outcome::Problems, "\"" + path + "\" is not a label file (0x801, or QMNIST's 0xC02)"});
    if (facts.announcedItems != images)
        return {Outcome::Problems, "the label file holds " + std::to_string(facts.announcedItems) +
                                       " labels, the image file " + std::to_string(images) +
                                       " images"};
    return {};
}

Result readLabelsOf(const std::string& path, std::uint32_t images,
                    std::vector<std::uint8_t>& labels) {
    const auto mismatch = [&](std::uint64_t held) {
        return Result{Outcome::Usage, "\"" + path + "\": the label file holds " +
                                          std::to_string(held) + " labels, the image file " +
                                          std::to_string(images) + " images"};
    };
    FileFacts facts;
    if (Result r = inspectFile(path, facts, {.headerOnly = true}); !r.ok()) return r;
    if (facts.isLabels() && facts.announcedItems != images) return mismatch(facts.announcedItems);
    Result r = readLabels(path, labels);
    if (r.outcome == Outcome::Problems) r.outcome = Outcome::Unreadable;
    if (r.ok() && labels.size() != images) return mismatch(labels.size());
    return r;
}

std::vector<std::uint8_t> labelFileBytes(const LabelFile& file) {
    if (!file.extended) return labelFileBytes(file.labels, file.swapBytes);
    std::vector<std::uint32_t> words{kExtendedLabelSignature,
                                     static_cast<std::uint32_t>(file.rows.size()),
                                     kExtendedLabelColumns};
    words.reserve(3 + file.rows.size() * kExtendedLabelColumns);
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
        words.push_back(file.labels[i]);
        for (std::uint32_t c = 1; c < kExtendedLabelColumns; ++c)
            words.push_back(static_cast<std::uint32_t>(file.rows[i][c]));
    }
    return headerBytes(words, file.swapBytes);
}

std::vector<std::uint8_t> labelFileBytes(const std::vector<std::uint8_t>& labels, bool swapBytes) {
    const std::uint32_t words[] = {kLabelSignature, static_cast<std::uint32_t>(labels.size())};
    const std::vector<std::uint8_t> header = headerBytes(words, swapBytes);
    std::vector<std::uint8_t> bytes(header.size() + labels.size());
    std::copy(header.begin(), header.end(), bytes.begin());
    std::copy(labels.begin(), labels.end(), bytes.begin() + std::ssize(header));
    return bytes;
}

Result countImages(const std::string& path, std::uint64_t& count) {
    FileFacts facts;
    if (Result r = inspectFile(path, facts); !r.ok()) return r;
    if (!facts.viewerStreams) {
        const auto problems = facts.contentProblems();
        const std::string why = problems.empty() ? "" : ": " + problems.front();
        return {Outcome::Problems, "\"" + path + "\" is not an image set the viewer opens" + why};
    }
    count = facts.wholeItems;
    return {};
}

}  // namespace tesselo
