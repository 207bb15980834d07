// Opening, labelling and choosing, the same for subset, export and montage.
#include "sets/ChosenImages.h"

#include "sets/LabelsFile.h"

namespace tesselo {

Result openChosen(const std::string& images, const std::optional<std::string>& labels,
                  const Selection& selection, ChosenImages& out) {
    if (Result r = ImageStream::open(images, out.stream); r.outcome != Outcome::Done) return r;
    const std::uint32_t count = out.stream->count();
    if (labels) {
        if (Result r = checkLabelCount(*labels, count); !r.ok()) return r;
        if (Result r = readLabels(*labels, out.labels, &out.labelsSwapBytes);
            r.outcome != Outcome::Done)
            return r;
        if (out.labels.size() != count)
            return {Outcome::Problems, "the label file holds " + std::to_string(out.labels.size()) +
                                           " labels, the image file " + std::to_string(count) +
                                           " images"};
    }
    return chooseImages(selection, count, out.labels, out.chosen);
}

Result copyChosen(ChosenImages& set, const std::string& images,
                  const std::function<bool(std::span<const std::uint8_t>)>& write) {
    bool written = true;
    const auto sink = [&](std::uint32_t, std::span<const std::uint8_t> bytes) {
        return written = write(bytes);
    };
    if (!set.stream->copyImages(set.chosen, sink) && written)
        return set.stream->readFailure(images);
    return {};
}

}  // namespace tesselo
