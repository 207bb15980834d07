// Opening, labelling and choosing, the same for subset, export and montage.
#include "sets/ChosenImages.h"

#include "sets/LabelsFile.h"

namespace tesselo {

// The stream is opened first because its count is what the labels are checked against and what the
// choice is made from. The first step that fails ends the call with its own error.
Result<ChosenImages> openChosen(const std::string& images, const std::optional<std::string>& labels,
                                const Selection& selection) {
    ChosenImages out;
    Result<std::unique_ptr<ImageStream>> stream = ImageStream::open(images);
    if (!stream.ok()) return stream.error();
    out.stream = std::move(*stream);
    const std::uint32_t count = out.stream->count();
    if (labels) {
        Result<LabelFile> read = readLabelsFor(*labels, count);
        if (!read.ok()) return read.error();
        out.labels = std::move(read->labels);
        out.labelsHeader = read->header;
        if (out.labels.size() != count)
            return {Outcome::Problems, "the label file holds " + std::to_string(out.labels.size()) +
                                           " labels, the image file " + std::to_string(count) +
                                           " images"};
    }
    // Chosen from `out.labels`, after the labels have moved there, because the choice keeps
    // referring to those bytes. Returning `out` moves the vector, which leaves its bytes where
    // they are.
    Result<Choice> chosen = chooseImages(selection, count, out.labels);
    if (!chosen.ok()) return chosen.error();
    out.chosen = std::move(*chosen);
    return out;
}

Result<void> copyChosen(ChosenImages& set,
                        const std::function<bool(std::span<const std::uint8_t>)>& write) {
    // `write` gets the bytes without the image's position, and its answer goes back to
    // `copyImages` unchanged.
    return set.stream->copyImages(
        set.chosen,
        [&](std::uint32_t, std::span<const std::uint8_t> bytes) { return write(bytes); });
}

}  // namespace tesselo
