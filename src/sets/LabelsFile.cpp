// Label files checked with the same inspection as `check`, then read whole.
#include "sets/LabelsFile.h"

#include "compressed/ByteSource.h"
#include "sets/FileFacts.h"

namespace tesselo {
Result readLabels(const std::string& path, std::vector<std::uint8_t>& labels, bool* bigEndian) {
    std::string error;
    try {
        const auto facts = inspectFile(path, error);
        if (!facts) return unreadable(path, error);
        if (!facts->isLabels())
            return {Outcome::Problems, "\"" + path + "\" is not a label file (0x801)"};
        if (facts->wholeItems < facts->announcedItems)
            return {Outcome::Problems, "\"" + path + "\": " + facts->problems.front()};
        if (bigEndian) *bigEndian = facts->bigEndian;
        OpenedSource opened = openSource(path);
        if (!opened.source) return unreadable(path, opened.error);
        opened.source->skip(facts->headerBytes);
        labels.resize(static_cast<std::size_t>(facts->announcedItems));
        if (readFully(*opened.source, labels) < labels.size())
            return unreadable(path, "it changed while it was read");
    } catch (const CorruptStream& corrupt) {
        return unreadable(path, corrupt.what());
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
    try {
        const auto facts = inspectFile(path, error);
        if (!facts) return unreadable(path, error);
        if (!facts->viewerStreams) {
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

}  // namespace tesselo
