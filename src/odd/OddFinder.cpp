// Two passes over the set, each in blocks: the first sums each class's images and counts the
// images' backgrounds, the second measures every image against the set's background and its
// class's average. What is kept per image is two numbers and a bit; the classes' medians and
// quartiles come after, from those numbers.
#include "odd/OddFinder.h"

#include "basics/Text.h"

#include <algorithm>
#include <utility>

namespace tesselo {
namespace {

constexpr std::uint64_t kBlockBytes = std::uint64_t{16} << 20;
// What is held: the classes' sums (a 64-bit sum per byte of an image per class) and each
// image's measures (ink, distance, whether blank, and a flag or two).
constexpr std::uint64_t kMaxHeldBytes = std::uint64_t{4} << 30;
// Measured: about 40 bytes an image with its flags and the copies the medians are taken on.
constexpr std::uint64_t kBytesPerImage = 48;

struct Classes {
    const std::vector<std::uint8_t>* labels = nullptr;  // empty: one class
    std::array<std::uint32_t, 256> slot{};
    std::vector<std::uint64_t> counts;  // images, by slot
    std::vector<std::uint8_t> labelOf;  // by slot

    std::uint32_t of(std::uint32_t image) const {
        return labels->empty() ? 0 : slot[(*labels)[image]];
    }
};

Classes classesOf(const OddSet& set) {
    Classes classes;
    classes.labels = &set.labels;
    std::array<std::uint64_t, 256> byLabel{};
    for (const std::uint8_t label : set.labels) ++byLabel[label];
    if (set.labels.empty()) byLabel[0] = set.count;
    for (std::size_t label = 0; label < byLabel.size(); ++label) {
        if (byLabel[label] == 0) continue;
        classes.slot[label] = static_cast<std::uint32_t>(classes.counts.size());
        classes.counts.push_back(byLabel[label]);
        classes.labelOf.push_back(static_cast<std::uint8_t>(label));
    }
    return classes;
}

// Hands each image of the set, with its number, to `measure`; `before` the images measured
// by the passes before, for the progress line.
template <class Measure>
Result<void> eachImage(const OddSet& set, const Progress& progress, std::uint64_t before,
                       Measure measure) {
    const std::size_t size = set.imageBytes;
    const std::uint64_t total = 2 * std::uint64_t{set.count};
    return set.pass([&](std::uint32_t first, std::span<const std::uint8_t> block) {
        std::uint32_t i = first;
        for (std::size_t at = 0; size > 0 && at + size <= block.size(); at += size)
            measure(i++, block.subspan(at, size));
        tell(progress, before + i, total);
    });
}

// What the first pass finds: each class's sum per byte (by slot), and the set's background.
struct FirstPass {
    std::vector<std::vector<std::uint64_t>> sums;
    std::uint8_t background = 0;
};

Result<FirstPass> sumClasses(const OddSet& set, const Progress& progress, const Classes& classes) {
    FirstPass first;
    first.sums.assign(classes.counts.size(), std::vector<std::uint64_t>(set.imageBytes));
    std::array<std::uint64_t, 256> rings{};
    if (Result<void> r = eachImage(set, progress, 0,
                                   [&](std::uint32_t i, std::span<const std::uint8_t> image) {
                                       ++rings[ringBackground(image, set.shape)];
                                       std::vector<std::uint64_t>& sums = first.sums[classes.of(i)];
                                       for (std::size_t k = 0; k < image.size(); ++k)
                                           sums[k] += image[k];
                                   });
        !r.ok())
        return r;
    first.background = lowerMedian(rings);
    return first;
}

// What the second pass keeps of each image for the classes' rules, and the flags of the
// checks an image meets alone.
struct Measured {
    std::vector<std::uint64_t> ink;
    std::vector<std::uint32_t> distance;  // to the class's average, RMS in thousandths
    std::vector<bool> blank;
    std::vector<Flag> flags;
};

// The second pass: the checks an image meets alone, and the measures its class's rules need.
Result<Measured> measureImages(const OddSet& set, const Progress& progress, const Classes& classes,
                               const FirstPass& first) {
    const std::uint8_t background = first.background;
    Measured measured;
    std::vector<Flag>& flags = measured.flags;
    measured.ink.assign(set.count, 0);
    measured.distance.assign(set.count, 0);
    measured.blank.assign(set.count, false);
    const ImageShape& shape = set.shape;
    const Result<void> read = eachImage(
        set, progress, set.count, [&](std::uint32_t i, std::span<const std::uint8_t> image) {
            const std::uint32_t slot = classes.of(i);
            const Ink ink = inkOf(image, shape, background);
            measured.ink[i] = ink.total;
            measured.distance[i] =
                rmsThousandths(scaledSquares(image, first.sums[slot], classes.counts[slot]),
                               classes.counts[slot], image.size());
            if (const auto value = blankValue(image)) {
                measured.blank[i] = true;
                flags.push_back({i, Check::Blank, std::uint64_t{*value} * 1000});
                return;
            }
            if (const std::uint8_t ring = ringBackground(image, shape);
                hasInside(shape) && onOtherSides(ring, background))
                flags.push_back({i, Check::Inverted, std::uint64_t{ring} * 1000});
            if (const Offset offset = offsetOf(ink, shape); offset.off)
                flags.push_back({i, Check::OffCentre, offset.thousandths});
        });
    if (!read.ok()) return read;
    return measured;
}

// Faint and outlier, against the medians and quartiles of each class.
void flagByClass(const Classes& classes, const Measured& measured, std::vector<Flag>& flags) {
    const std::size_t slots = classes.counts.size();
    std::vector<std::vector<std::uint64_t>> inks(slots);
    std::vector<std::vector<std::uint32_t>> distances(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        inks[slot].reserve(classes.counts[slot]);
        distances[slot].reserve(classes.counts[slot]);
    }
    for (std::uint32_t i = 0; i < measured.ink.size(); ++i) {
        inks[classes.of(i)].push_back(measured.ink[i]);
        distances[classes.of(i)].push_back(measured.distance[i]);
    }
    std::vector<std::uint64_t> medians(slots), fences(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        medians[slot] = lowerMedian(inks[slot]);
        fences[slot] = fenceOf(distances[slot]).fence();
    }
    for (std::uint32_t i = 0; i < measured.ink.size(); ++i) {
        if (measured.blank[i]) continue;
        const std::uint32_t slot = classes.of(i);
        if (isFaint(measured.ink[i], medians[slot]))
            flags.push_back({i, Check::Faint, faintThousandths(measured.ink[i], medians[slot])});
        if (measured.distance[i] > fences[slot])
            flags.push_back({i, Check::Outlier, measured.distance[i]});
    }
}

void count(const Classes& classes, OddFindings& findings) {
    findings.byClass = !classes.labels->empty();
    const std::vector<Flag>& flags = findings.flags;
    for (std::size_t k = 0; k < flags.size(); ++k) {
        const Flag& f = flags[k];
        const auto check = static_cast<std::size_t>(f.check);
        ++findings.counts[check];
        if (findings.byClass) ++findings.classes[(*classes.labels)[f.index]][check];
        if (k == 0 || flags[k - 1].index != f.index) ++findings.flagged;
    }
}

}  // namespace

OddSet oddSetOf(const HeldImages& images, std::vector<std::uint8_t> labels) {
    return {.shape = images.shape,
            .count = images.count,
            .imageBytes = images.imageBytes,
            .pass =
                [&images](const ImagesBlock& block) {
                    const std::uint64_t perBlock =
                        std::max<std::uint64_t>(1, kBlockBytes / std::max(images.imageBytes, 1u));
                    for (std::uint64_t first = 0; first < images.count; first += perBlock) {
                        const std::uint64_t n =
                            std::min<std::uint64_t>(perBlock, images.count - first);
                        block(static_cast<std::uint32_t>(first),
                              std::span(images.bytes)
                                  .subspan(first * images.imageBytes, n * images.imageBytes));
                    }
                    return Result<void>{};
                },
            .labels = std::move(labels)};
}

Result<void> oddFits(const OddSet& set) {
    const Classes classes = classesOf(set);
    const std::uint64_t sumsBytes = classes.counts.size() * std::uint64_t{set.imageBytes} * 8;
    const std::uint64_t held = sumsBytes + kBytesPerImage * std::uint64_t{set.count};
    if (held <= kMaxHeldBytes) return {};
    return {Outcome::Unreadable,
            "the average images of " + counted(classes.counts.size(), "class", "classes") +
                " and the measures of " + counted(set.count, "image", "images") + " would take " +
                std::to_string(held >> 20) + " MB, past the 4096 MB odd holds"};
}

Result<OddFindings> flagOdd(const OddSet& set, const Progress& progress) {
    if (Result<void> r = oddFits(set); !r.ok()) return r;
    const Classes classes = classesOf(set);
    OddFindings findings;
    findings.images = set.count;
    Result<FirstPass> first = sumClasses(set, progress, classes);
    if (!first.ok()) return first.error();
    findings.background = first->background;
    Result<Measured> measured = measureImages(set, progress, classes, *first);
    if (!measured.ok()) return measured.error();
    findings.flags = std::move(measured->flags);
    flagByClass(classes, *measured, findings.flags);
    std::sort(findings.flags.begin(), findings.flags.end());
    count(classes, findings);
    for (std::size_t slot = 0; slot < classes.counts.size(); ++slot)
        findings.sums.push_back(
            {classes.labelOf[slot], classes.counts[slot], std::move(first->sums[slot])});
    return findings;
}

void writeOddCsv(const std::vector<Flag>& flags, const TextOut& out) {
    std::string text = "index,check,value\n";
    for (const Flag& f : flags) {
        text += std::to_string(f.index) + "," + std::string(nameOf(f.check)) + "," +
                thousandthsText(f.thousandths) + "\n";
        if (text.size() > (1u << 20)) out(std::exchange(text, {}));
    }
    out(text);
}

void writeOddDropList(const std::vector<Flag>& flags, const TextOut& out) {
    std::string text;
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (k == 0 || flags[k - 1].index != flags[k].index)
            text += std::to_string(flags[k].index) + "\n";
        if (text.size() > (1u << 20)) out(std::exchange(text, {}));
    }
    out(text);
}

}  // namespace tesselo
