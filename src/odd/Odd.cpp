// Two passes over IMAGES, each in blocks: the first sums each class's images and counts the
// images' backgrounds, the second measures every image against the set's background and its
// class's average. What is kept per image is two numbers and a bit; the classes' medians and
// quartiles come after, from those numbers.
#include "odd/Odd.h"

#include "basics/Text.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "odd/OddSheet.h"
#include "sets/ImageStream.h"
#include "sets/LabelsFile.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tesselo {
namespace {

constexpr std::uint64_t kBlockBytes = std::uint64_t{16} << 20;
// What is held: the classes' sums (a 64-bit sum per byte of an image per class) and each
// image's measures (ink, distance, whether blank, and a flag or two), refused past this
// before any reading rather than left to run the machine out of memory.
constexpr std::uint64_t kMaxHeldBytes = std::uint64_t{4} << 30;
// Measured: about 40 bytes an image with its flags and the copies the medians are taken on.
constexpr std::uint64_t kBytesPerImage = 48;

Result<void> planOutputs(const OddJob& job) {
    OutputPlan plan(job.force);
    plan.addInput(job.images);
    if (job.labels) plan.addInput(*job.labels);
    if (job.namesFile && !builtInClassNames(*job.namesFile)) plan.addInput(*job.namesFile);
    for (const auto& output : {job.csv, job.dropList, job.montage})
        if (output) plan.addOutput(*output);
    return plan.check();
}

// odd's exit code 1 says only that images were flagged: an input it cannot take is refused
// with `instead`.
Result<void> refused(Result<void> result, Outcome instead) {
    if (result.outcome == Outcome::Problems) result.outcome = instead;
    return result;
}

// A set that is not whole (cut short, or going on past its images) cannot be measured.
Result<std::unique_ptr<ImageStream>> openImages(const std::string& path) {
    Result<std::unique_ptr<ImageStream>> stream = ImageStream::open(path);
    if (!stream.ok()) return refused(stream.error(), Outcome::Unreadable);
    return stream;
}

// IMAGES again, for the next pass; it must still be the set the first pass read.
Result<std::unique_ptr<ImageStream>> reopenImages(const std::string& path, const IdxHeader& first) {
    Result<std::unique_ptr<ImageStream>> stream = openImages(path);
    if (!stream.ok()) return stream;
    const Geometry& a = first.geometry;
    const Geometry& b = (*stream)->header().geometry;
    if (a.NumImages == b.NumImages && a.ImageSize == b.ImageSize && a.SizeX == b.SizeX &&
        a.SizeY == b.SizeY && a.Channels == b.Channels)
        return stream;
    return unreadable(path, "the set changed while it was read");
}

struct Classes {
    std::vector<std::uint8_t> labels;  // none: one class
    std::array<std::uint32_t, 256> slot{};
    std::vector<std::uint64_t> counts;  // images, by slot

    std::uint32_t of(std::uint32_t image) const { return labels.empty() ? 0 : slot[labels[image]]; }
};

Result<Classes> classesOf(const OddJob& job, const ImageStream& stream) {
    Classes classes;
    if (job.labels) {
        Result<std::vector<std::uint8_t>> labels = readLabelsOf(*job.labels, stream.count());
        if (!labels.ok()) return refused(labels.error(), Outcome::Usage);
        classes.labels = std::move(*labels);
    }
    std::array<std::uint64_t, 256> byLabel{};
    for (const std::uint8_t label : classes.labels) ++byLabel[label];
    if (classes.labels.empty()) byLabel[0] = stream.count();
    for (std::size_t label = 0; label < byLabel.size(); ++label) {
        if (byLabel[label] == 0) continue;
        classes.slot[label] = static_cast<std::uint32_t>(classes.counts.size());
        classes.counts.push_back(byLabel[label]);
    }
    const std::uint64_t sumsBytes = classes.counts.size() * std::uint64_t{stream.imageBytes()} * 8;
    const std::uint64_t held = sumsBytes + kBytesPerImage * std::uint64_t{stream.count()};
    if (held > kMaxHeldBytes)
        return {Outcome::Unreadable,
                "the average images of " + counted(classes.counts.size(), "class", "classes") +
                    " and the measures of " + counted(stream.count(), "image", "images") +
                    " would take " + std::to_string(held >> 20) +
                    " MB, past the 4096 MB odd holds"};
    return classes;
}

// Hands each image of the rest of the set, with its number, to `measure`.
template <class Measure>
Result<void> eachImage(ImageStream& stream, const Progress& progress, std::uint64_t before,
                       Measure measure) {
    const std::size_t size = stream.imageBytes();
    const std::uint64_t total = 2 * std::uint64_t{stream.count()};
    const Result<void> whole = stream.forEachBlock(
        kBlockBytes, [&](std::uint32_t first, std::span<const std::uint8_t> block) {
            std::uint32_t i = first;
            for (std::size_t at = 0; size > 0 && at + size <= block.size(); at += size)
                measure(i++, block.subspan(at, size));
            tell(progress, before + i, total);
        });
    return refused(whole, Outcome::Unreadable);
}

// What the first pass finds: each class's sum per byte (by slot), and the set's background.
struct FirstPass {
    std::vector<std::vector<std::uint64_t>> sums;
    std::uint8_t background = 0;
};

Result<FirstPass> sumClasses(const OddJob& job, ImageStream& stream, const Classes& classes) {
    FirstPass first;
    first.sums.assign(classes.counts.size(), std::vector<std::uint64_t>(stream.imageBytes()));
    std::array<std::uint64_t, 256> rings{};
    const ImageShape shape = stream.header().geometry;
    if (Result<void> r = eachImage(stream, job.progress, 0,
                                   [&](std::uint32_t i, std::span<const std::uint8_t> image) {
                                       ++rings[ringBackground(image, shape)];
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
Result<Measured> measureImages(const OddJob& job, ImageStream& stream, const Classes& classes,
                               const FirstPass& first) {
    const std::uint8_t background = first.background;
    Measured measured;
    std::vector<Flag>& flags = measured.flags;
    const std::uint32_t count = stream.count();
    measured.ink.assign(count, 0);
    measured.distance.assign(count, 0);
    measured.blank.assign(count, false);
    const ImageShape shape = stream.header().geometry;
    const Result<void> read = eachImage(
        stream, job.progress, count, [&](std::uint32_t i, std::span<const std::uint8_t> image) {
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

void count(const std::vector<Flag>& flags, const Classes& classes, OddFindings& findings) {
    findings.byClass = !classes.labels.empty();
    for (std::size_t k = 0; k < flags.size(); ++k) {
        const Flag& f = flags[k];
        const auto check = static_cast<std::size_t>(f.check);
        ++findings.counts[check];
        if (findings.byClass) ++findings.classes[classes.labels[f.index]][check];
        if (k == 0 || flags[k - 1].index != f.index) ++findings.flagged;
    }
}

// Both passes, then the classes' rules: every flag, in order, and the counts.
// The first pass reads on from the set opened to check it.
Result<OddFindings> measureSet(const OddJob& job, const IdxHeader& header, const Classes& classes,
                               std::unique_ptr<ImageStream> firstPass) {
    OddFindings findings;
    findings.images = firstPass->count();
    const Result<FirstPass> first = sumClasses(job, *firstPass, classes);
    if (!first.ok()) return first.error();
    findings.background = first->background;
    firstPass.reset();
    const Result<std::unique_ptr<ImageStream>> stream = reopenImages(job.images, header);
    if (!stream.ok()) return stream.error();
    Result<Measured> measured = measureImages(job, **stream, classes, *first);
    if (!measured.ok()) return measured.error();
    std::vector<Flag>& flags = findings.flags;
    flags = std::move(measured->flags);
    flagByClass(classes, *measured, flags);
    std::sort(flags.begin(), flags.end());
    count(flags, classes, findings);
    return findings;
}

std::string thousandthsText(std::uint64_t thousandths) {
    std::string fraction = std::to_string(thousandths % 1000);
    return std::to_string(thousandths / 1000) + "." + std::string(3 - fraction.size(), '0') +
           fraction;
}

// Text for a file, handed on a megabyte at a time: a flag an image of a large set is many
// lines.
class Pieces {
  public:
    explicit Pieces(OutputFile& file) : file_(file) {}
    void add(const std::string& piece) {
        text_ += piece;
        if (text_.size() > (1u << 20)) file_.write(std::exchange(text_, {}));
    }
    void finish() { file_.write(std::exchange(text_, {})); }

  private:
    OutputFile& file_;
    std::string text_;
};

void writeCsv(OutputFile& file, const std::vector<Flag>& flags) {
    Pieces out(file);
    out.add("index,check,value\n");
    for (const Flag& f : flags)
        out.add(std::to_string(f.index) + "," + std::string(nameOf(f.check)) + "," +
                thousandthsText(f.thousandths) + "\n");
    out.finish();
}

void writeDropList(OutputFile& file, const std::vector<Flag>& flags) {
    Pieces out(file);
    for (std::size_t k = 0; k < flags.size(); ++k)
        if (k == 0 || flags[k - 1].index != flags[k].index)
            out.add(std::to_string(flags[k].index) + "\n");
    out.finish();
}

// The images of each check to draw, most telling first.
std::vector<OddCell> cellsToDraw(const std::vector<Flag>& flags, std::uint32_t perCheck) {
    std::vector<OddCell> cells;
    for (const Check check : kAllChecks) {
        const std::vector<Flag> of = mostTelling(flags, check);
        for (std::size_t k = 0; k < std::min<std::size_t>(of.size(), perCheck); ++k)
            cells.push_back({of[k].index, check});
    }
    return cells;
}

// The images `wanted` (ascending, each once), read anew from IMAGES.
Result<std::vector<std::uint8_t>> fetchImages(const OddJob& job, const IdxHeader& header,
                                              const std::vector<std::uint32_t>& wanted) {
    const Result<std::unique_ptr<ImageStream>> reopened = reopenImages(job.images, header);
    if (!reopened.ok()) return reopened.error();
    ImageStream* const stream = reopened->get();
    const std::size_t size = stream->imageBytes();
    std::vector<std::uint8_t> bytes(wanted.size() * size);
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        stream->skipImages(wanted[w] - stream->position());
        if (Result<void> r = stream->next(std::span(bytes).subspan(w * size, size)); !r.ok())
            return refused(r, Outcome::Unreadable);
    }
    return bytes;
}

struct SheetPlan {
    DisplayOptions options;
    OddLayout layout;
};

// The montage as a PNG file's bytes: the cells drawn of those asked for, and those left out
// past the sheet's size.
struct Drawn {
    std::vector<std::uint8_t> png;
    std::uint32_t drawn = 0;
    std::uint32_t leftOut = 0;
};

Result<Drawn> drawMontage(const OddJob& job, const IdxHeader& header, const Classes& classes,
                          const SheetPlan& plan, const std::vector<Flag>& flags,
                          const CanvasFor& canvasFor, const PngEncoder& encode) {
    const std::vector<OddCell> asked = cellsToDraw(flags, job.count);
    const std::span<const OddCell> cells(asked.data(), oddCellsThatFit(asked, plan.layout));
    std::vector<std::uint32_t> wanted;
    for (const OddCell& cell : cells) wanted.push_back(cell.index);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const Result<std::vector<std::uint8_t>> read = fetchImages(job, header, wanted);
    if (!read.ok()) return read.error();
    const std::vector<std::uint8_t>& fetched = *read;
    const std::size_t size = header.geometry.ImageSize;
    const OddSheetJob sheetJob{
        .shape = header.geometry,
        .cells = cells,
        .image = [&](std::uint32_t i) -> std::span<const std::uint8_t> {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), i) - wanted.begin();
            return std::span(fetched).subspan(static_cast<std::size_t>(at) * size, size);
        },
        .labels = classes.labels,
        .names = job.names,
        .options = plan.options,
        .layout = plan.layout};
    OddSheet sheet;
    drawOddSheet(sheetJob, canvasFor, sheet);
    Result<std::vector<std::uint8_t>> png = encode(sheet.sheet);
    if (!png.ok()) return png.error();
    return Drawn{std::move(*png), sheet.drawn,
                 static_cast<std::uint32_t>(asked.size() - sheet.drawn)};
}

// An output asked for, written to its temporary; all are moved into place together, so
// that a failure leaves none of them half done.
struct Output {
    std::string path;
    std::unique_ptr<OutputFile> file;
    std::string said;  // once it is in place
};

struct Outputs {
    std::optional<Output> csv, dropList, montage;

    // Each output's temporary stands from here, so that a stopped run is seen to leave none.
    explicit Outputs(const OddJob& job) {
        for (auto [path, output] :
             {std::pair{&job.csv, &csv}, {&job.dropList, &dropList}, {&job.montage, &montage}})
            if (*path)
                output->emplace(
                    Output{**path, std::make_unique<OutputFile>(**path, job.force), ""});
    }

    // Moves every output into place together; what each holds, in words.
    Result<std::vector<std::string>> commit() {
        const std::vector<Output*> all = asked();
        std::vector<OutputFile*> files;
        for (const Output* output : all) {
            if (Result<void> r = output->file->status(); !r.ok()) return r;  // moves nothing
            files.push_back(output->file.get());
        }
        if (Result<void> r = commitOutputs(files); !r.ok()) return r;
        std::vector<std::string> written;
        for (const Output* output : all) written.push_back(output->said);
        return written;
    }

  private:
    std::vector<Output*> asked() {
        std::vector<Output*> all;
        for (std::optional<Output>* output : {&csv, &dropList, &montage})
            if (*output) all.push_back(&**output);
        return all;
    }
};

std::string drawnText(const OddFindings& findings) {
    std::string text = " (" + std::to_string(findings.drawn) + " drawn";
    if (findings.leftOut > 0)
        text += ", " + std::to_string(findings.leftOut) + " left out past 8192 pixels";
    return text + ")";
}

}  // namespace

Result<OddFindings> findOdd(const OddJob& job, const CanvasFor& canvasFor,
                            const PngEncoder& encode) {
    if (Result<void> r = planOutputs(job); !r.ok()) return r;
    Result<std::unique_ptr<ImageStream>> opened = openImages(job.images);
    if (!opened.ok()) return opened.error();
    const ImageStream& stream = **opened;
    const IdxHeader header = stream.header();
    const Result<Classes> classesRead = classesOf(job, stream);
    if (!classesRead.ok()) return classesRead.error();
    const Classes& classes = *classesRead;
    SheetPlan sheet{.options = job.options, .layout = {}};
    sheet.options.statistic = !classes.labels.empty();
    if (job.montage) {
        const Result<OddLayout> layout =
            oddLayoutOf(header.geometry, sheet.options,
                        oddTextWidth(std::max(stream.count(), 1u) - 1, canvasFor));
        if (!layout.ok()) return layout.error();
        sheet.layout = *layout;
    }
    Outputs outputs(job);

    Result<OddFindings> measured = measureSet(job, header, classes, std::move(*opened));
    if (!measured.ok()) return measured.error();
    OddFindings& findings = *measured;

    if (outputs.csv) {
        writeCsv(*outputs.csv->file, findings.flags);
        outputs.csv->said = "flags written to " + outputs.csv->path;
    }
    if (outputs.dropList) {
        writeDropList(*outputs.dropList->file, findings.flags);
        outputs.dropList->said = counted(findings.flagged, "image", "images") +
                                 " to drop written to " + outputs.dropList->path;
    }
    if (outputs.montage) {
        const Result<Drawn> drawn =
            drawMontage(job, header, classes, sheet, findings.flags, canvasFor, encode);
        if (!drawn.ok()) return drawn.error();
        outputs.montage->file->write(drawn->png);
        findings.drawn = drawn->drawn;
        findings.leftOut = drawn->leftOut;
        outputs.montage->said = "montage written to " + outputs.montage->path + drawnText(findings);
    }
    Result<std::vector<std::string>> written = outputs.commit();
    if (!written.ok()) return written.error();
    findings.written = std::move(*written);
    return std::move(findings);
}

}  // namespace tesselo
