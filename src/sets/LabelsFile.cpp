// Label files checked with the same inspection as `check`, then read whole.
#include "sets/LabelsFile.h"

#include "compressed/ByteSource.h"
#include "sets/FileFacts.h"

namespace tesselo {
Result readLabels(const std::string& path, std::vector<std::uint8_t>& labels, bool* bigEndian) {
    std::string error;
    {
        const auto facts = inspectFile(path, error);
        if (!facts) return unreadable(path, error);
        if (!facts->isLabels())
            return {Outcome::Problems, "\"" + path + "\" is not a label file (0x801)"};
        // Labels cut short or followed by trailing bytes are no label file to trust.
        if (const auto problems = facts->contentProblems(); !problems.empty())
            return {Outcome::Problems, "\"" + path + "\": " + problems.front()};
        if (bigEndian) *bigEndian = facts->bigEndian;
        OpenedSource opened = openSource(path);
        if (!opened.source) return unreadable(path, opened.error);
        opened.source->skip(facts->headerBytes);
        labels.resize(static_cast<std::size_t>(facts->announcedItems));
        if (readFully(*opened.source, labels) < labels.size())
            return unreadable(path, opened.source->failed() ? opened.source->error()
                                                            : "it changed while it was read");
    }
    return {};
}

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
    {
        const auto facts = inspectFile(path, error);
        if (!facts) return unreadable(path, error);
        if (!facts->viewerStreams) {
            const auto problems = facts->contentProblems();
            const std::string why = problems.empty() ? "" : ": " + problems.front();
            return {Outcome::Problems,
                    "\"" + path + "\" is not an image set the viewer opens" + why};
        }
        count = facts->wholeItems;
    }
    return {};
}

}  // namespace tesselo
