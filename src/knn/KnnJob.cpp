// Everything is checked before the search: the outputs' plan, both headers, the label
// counts and whether there are k neighbours to find. The held set is read once and the
// neighbours' set streamed once; a sheet reads the neighbours it draws a second time.
#include "knn/KnnJob.h"

#include "csv/CsvFields.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "knn/NeighbourRows.h"
#include "knn/VoteCsv.h"
#include "knn/VoteSheet.h"
#include "measure/SquaredDistance.h"
#include "neighbours/Neighbours.h"
#include "sets/ImageList.h"
#include "sets/LabelsFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace tesselo {
namespace {

Result<void> planOutputs(const KnnJob& job) {
    OutputPlan plan(job.force);
    for (const auto& input : {std::optional(job.images), job.against, job.labels, job.otherLabels,
                              job.namesFile, job.fromNeighbours, job.otherIndices})
        if (input) plan.addInput(*input);
    for (const auto& output : {job.neighbours, job.suspects, job.valuesOut, job.montage})
        if (output) plan.addOutput(*output);
    return plan.check();
}

// The images `wanted` (ascending, each once) of a set, read anew from its file.
Result<std::vector<std::uint8_t>> fetchImages(const std::string& path,
                                              const std::vector<std::uint32_t>& wanted) {
    Result<std::unique_ptr<ImageStream>> opened = ImageStream::open(path);
    if (!opened.ok()) return opened.error();
    return imagesAt(**opened, wanted);
}

DisplayOptions sheetOptions(const KnnJob& job) {
    DisplayOptions options = job.options;
    options.statistic = true;
    return options;
}

struct Voted {
    std::vector<std::uint8_t> labels, otherLabels;
    std::vector<Prediction> predictions;
    std::vector<Suspect> listed;
    std::vector<std::uint32_t> otherNumbers;  // empty: OTHER's own numbers

    std::uint32_t numberOf(std::uint32_t j) const {
        return otherNumbers.empty() ? j : otherNumbers[j];
    }
};

// The montage of the suspects as a PNG file's bytes, and how many rows it holds.
struct SheetPng {
    std::vector<std::uint8_t> png;
    std::uint32_t drawn = 0;
};

Result<SheetPng> drawSheet(const KnnJob& job, const HeldImages& held, const NeighbourTable& table,
                           const Voted& voted, const CanvasFor& canvasFor, const PngEncoder& encode,
                           std::uint32_t largestNumber) {
    const DisplayOptions options = sheetOptions(job);
    const std::size_t rows = std::min<std::size_t>(
        {voted.listed.size(), job.count, suspectRowsThatFit(held.shape, options)});
    const std::span<const Suspect> shown(voted.listed.data(), rows);
    std::vector<std::uint32_t> wanted;
    std::vector<std::uint8_t> fetched;
    if (job.against) {
        for (const Suspect& s : shown)
            for (const Neighbour& n : table.of(s.index)) wanted.push_back(n.index);
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        Result<std::vector<std::uint8_t>> read = fetchImages(*job.against, wanted);
        if (!read.ok()) return read.error();
        fetched = std::move(*read);
    }
    const auto neighbourImage = [&](std::uint32_t j) -> std::span<const std::uint8_t> {
        if (!job.against) return held.image(j);
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), j) - wanted.begin();
        return std::span(fetched).subspan(static_cast<std::size_t>(at) * held.imageBytes,
                                          held.imageBytes);
    };
    const SuspectSheetJob sheetJob{
        .images = &held,
        .neighbourImage = neighbourImage,
        .table = &table,
        .suspects = shown,
        .labels = voted.labels,
        .otherLabels = voted.otherLabels,
        .names = job.names,
        .options = options,
        .largestNumber = largestNumber,
        .neighbourNumber = [&voted](std::uint32_t j) { return voted.numberOf(j); }};
    const Result<SuspectSheet> sheet = drawSuspectSheet(sheetJob, canvasFor);
    if (!sheet.ok()) return sheet.error();
    Result<std::vector<std::uint8_t>> png = encode(sheet->sheet);
    if (!png.ok()) return png.error();
    return SheetPng{std::move(*png), sheet->drawn};
}

// What an earlier run's neighbours must match: a row an image of IMAGES, each naming an
// image of the neighbours' set.
NeighbourRows rowsOf(const KnnJob& job, const ImageStream& images, const ImageStream* other,
                     const Voted& voted) {
    return {.images = images.count(),
            .candidates = other ? other->count() : images.count(),
            .withinOneSet = other == nullptr,
            .k = job.search.k,
            .imageBytes = images.imageBytes(),
            .numbers = voted.otherNumbers.empty() ? nullptr : &voted.otherNumbers};
}

// The largest number written under a cell, to make room for it.
std::uint32_t largestNumber(const ImageStream& images, const ImageStream* other,
                            const Voted& voted) {
    std::uint32_t largest = std::max(images.count(), other ? other->count() : 0);
    largest = largest > 0 ? largest - 1 : 0;
    for (const std::uint32_t n : voted.otherNumbers) largest = std::max(largest, n);
    return largest;
}

// OTHER's images by their numbers in the file they came from: one a line, each once.
Result<std::vector<std::uint32_t>> readOtherNumbers(const std::string& path, std::uint32_t count) {
    std::vector<std::uint32_t> numbers;
    // Ascending, as subset writes it unless --indices reordered the set: then the numbers keep
    // OTHER's order, and a tie in distance still goes to the smaller number in either file.
    if (Result<void> r =
            readImageList(path, std::nullopt, UINT32_MAX,
                          [&](std::uint32_t n) {
                              if (!numbers.empty() && n == numbers.back())
                                  return "image " + std::to_string(n) + " is listed twice";
                              if (!numbers.empty() && n < numbers.back())
                                  return "image " + std::to_string(n) + " follows " +
                                         std::to_string(numbers.back()) +
                                         ": the numbers must ascend (a set that subset "
                                         "--indices reordered cannot be named so)";
                              numbers.push_back(n);
                              return std::string();
                          });
        !r.ok())
        return asRefusal(r);
    if (numbers.size() != count)
        return {Outcome::Usage, "\"" + path + "\" lists " + std::to_string(numbers.size()) +
                                    " image numbers, OTHER holds " + std::to_string(count) +
                                    " images"};
    return numbers;
}

// A distance measured, against the file's: its 3 decimals, and the rounding of its distance
// back to a sum of squares.
bool sameAsWritten(std::uint64_t measured, std::uint64_t written, std::uint32_t imageBytes) {
    return std::abs(rootMeanSquare(measured, imageBytes) - rootMeanSquare(written, imageBytes)) <=
           0.0015;
}

std::string numbersText(std::span<const Neighbour> row, std::uint32_t k) {
    std::string text;
    for (std::uint32_t n = 0; n < k && n < row.size(); ++n)
        text += (n ? ", " : "") + std::to_string(row[n].index);
    return text;
}

// Rows of the sample searched again in full: the nearest of OTHER (reading `other` from its
// start), or of IMAGES leaving each image out.
Result<NeighbourTable> searchedAgain(const KnnJob& job, const HeldImages& sample, std::uint32_t k,
                                     ImageStream* other) {
    NeighbourSearch search = job.search;
    search.k = k;
    if (other) return nearestIn(sample, *other, search);
    Result<std::unique_ptr<ImageStream>> images = openSearched(job.images);
    if (!images.ok()) return images.error();
    search.k = std::min(k + 1, (*images)->count());  // the image itself is among them
    return nearestIn(sample, **images, search);
}

// A file of other sets with the same counts, or of these sets whose rows are no longer the
// nearest (OTHER changed since, a row edited, a leave-one-out file used against OTHER), would
// vote silently wrong: a sample of its rows (64 at most, spread over the set) is searched
// again in full, and each must be the file's row, neighbours and order, at the file's
// distances to their 3 decimals.
Result<void> stillTheNearest(const KnnJob& job, const NeighbourTable& table,
                             const IdxHeader& header, ImageStream* other) {
    const std::uint32_t rows = std::min<std::uint32_t>(table.count(), 64);
    std::vector<std::uint32_t> sampled;
    for (std::uint32_t r = 0; r < rows; ++r)
        sampled.push_back(static_cast<std::uint32_t>(std::uint64_t{r} * table.count() / rows));
    Result<std::vector<std::uint8_t>> read = fetchImages(job.images, sampled);
    if (!read.ok()) return read.error();
    const HeldImages sample{.bytes = std::move(*read),
                            .count = rows,
                            .imageBytes = header.geometry.ImageSize,
                            .shape = header.geometry};
    const Result<NeighbourTable> again = searchedAgain(job, sample, table.k(), other);
    if (!again.ok()) return again.error();
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::vector<Neighbour> nearest;
        for (const Neighbour& n : again->of(r))
            if (other || n.index != sampled[r]) nearest.push_back(n);
        const auto file = table.of(sampled[r]);
        bool same = nearest.size() >= file.size();
        for (std::size_t n = 0; same && n < file.size(); ++n)
            same = nearest[n].index == file[n].index;
        if (!same)
            return {Outcome::Usage,
                    "\"" + *job.fromNeighbours +
                        "\" does not hold the nearest neighbours of these sets: "
                        "image " +
                        std::to_string(sampled[r]) + "'s are " + numbersText(nearest, table.k()) +
                        " (searched again), the file says " + numbersText(file, table.k())};
        for (std::size_t n = 0; n < file.size(); ++n)
            if (!sameAsWritten(nearest[n].squares, file[n].squares, sample.imageBytes))
                return {Outcome::Usage,
                        "\"" + *job.fromNeighbours + "\" is not of these sets: image " +
                            std::to_string(sampled[r]) + " and its neighbour " +
                            std::to_string(file[n].index) + " are " +
                            rmsText(nearest[n].squares, sample.imageBytes) +
                            " apart, the file says " + rmsText(file[n].squares, sample.imageBytes)};
    }
    return {};
}

// Opens both sets and reads the labels, checking every count against the headers before
// any image is read.
// Both sets, opened at their first image, and the labels and numbers of the vote.
struct Inputs {
    std::unique_ptr<ImageStream> images, other;
    Voted voted;
};

Result<Inputs> openInputs(const KnnJob& job) {
    Inputs inputs;
    std::unique_ptr<ImageStream>& images = inputs.images;
    std::unique_ptr<ImageStream>& other = inputs.other;
    Voted& voted = inputs.voted;
    Result<std::unique_ptr<ImageStream>> opened = openSearched(job.images);
    if (!opened.ok()) return opened.error();
    images = std::move(*opened);
    if (job.against) {
        Result<std::unique_ptr<ImageStream>> against = openSearched(*job.against);
        if (!against.ok()) return against.error();
        other = std::move(*against);
        if (Result<void> r =
                sameImageSize(images->header(), job.images, other->header(), *job.against);
            !r.ok())
            return r;
    }
    if (job.otherIndices) {
        Result<std::vector<std::uint32_t>> numbers =
            readOtherNumbers(*job.otherIndices, other->count());
        if (!numbers.ok()) return numbers.error();
        voted.otherNumbers = std::move(*numbers);
    }
    const std::uint32_t candidates =
        job.against ? other->count() : images->count() - (images->count() > 0);
    if (Result<void> r = enoughNeighbours(job, candidates); !r.ok()) return r;
    if (!job.labels) return inputs;
    Result<std::vector<std::uint8_t>> labels = readLabelsOf(*job.labels, images->count());
    if (!labels.ok()) return labels.error();
    voted.labels = std::move(*labels);
    if (!job.against) {
        voted.otherLabels = voted.labels;
        return inputs;
    }
    Result<std::vector<std::uint8_t>> otherLabels = readLabelsOf(*job.otherLabels, other->count());
    if (!otherLabels.ok()) return otherLabels.error();
    voted.otherLabels = std::move(*otherLabels);
    return inputs;
}

}  // namespace

Result<void> enoughNeighbours(const KnnJob& job, std::uint32_t candidates) {
    if (candidates >= job.search.k) return {};
    const std::string& set = job.against ? *job.against : job.images;
    return {Outcome::Usage,
            "\"" + set + "\" holds " + std::to_string(job.against ? candidates : candidates + 1) +
                " images: -k " + std::to_string(job.search.k) + " needs " +
                std::to_string(job.against ? job.search.k : job.search.k + 1) + " at least" +
                (job.against ? "" : " (an image's neighbours are the set's other images)")};
}

Result<KnnFindings> runKnn(const KnnJob& job, const CanvasFor& canvasFor,
                           const PngEncoder& encode) {
    KnnFindings findings;
    const NeighbourSearch& search = job.search;
    if (Result<void> r = planOutputs(job); !r.ok()) return r;
    Result<Inputs> inputs = openInputs(job);
    if (!inputs.ok()) return inputs.error();
    const std::unique_ptr<ImageStream>& imagesStream = inputs->images;
    const std::unique_ptr<ImageStream>& otherStream = inputs->other;
    Voted& voted = inputs->voted;
    NeighbourTable table;
    if (job.fromNeighbours) {
        Result<NeighbourTable> read = readNeighbourRows(
            *job.fromNeighbours, rowsOf(job, *imagesStream, otherStream.get(), voted));
        if (!read.ok()) return read.error();
        table = std::move(*read);
    }
    if (job.fromNeighbours) {
        if (Result<void> r = stillTheNearest(job, table, imagesStream->header(), otherStream.get());
            !r.ok())
            return r;
    }
    findings.k = job.fromNeighbours ? table.k() : job.search.k;
    findings.searched = !job.fromNeighbours;
    const std::uint32_t largest = largestNumber(*imagesStream, otherStream.get(), voted);
    if (job.montage)
        if (Result<void> r = suspectRowFits(imagesStream->header().geometry, sheetOptions(job),
                                            findings.k, numberWidth(largest, canvasFor));
            !r.ok())
            return r;
    // The images are held for the search, and for the sheet's cells.
    HeldImages held;
    if (!job.fromNeighbours || job.montage) {
        Result<HeldImages> read = holdImages(*imagesStream, job.images);
        if (!read.ok()) return read.error();
        held = std::move(*read);
    }
    if (!job.fromNeighbours) {
        if (!job.against)
            table = nearestWithin(held, search);
        else if (Result<NeighbourTable> found = nearestIn(held, *otherStream, search); found.ok())
            table = std::move(*found);
        else
            return found.error();
    }
    findings.images = imagesStream->count();
    const std::uint32_t imageBytes = imagesStream->imageBytes();
    const NumberOf number = [&voted](std::uint32_t j) { return voted.numberOf(j); };
    CommandOutputs outputs(job.force);
    if (job.neighbours)
        writeNeighboursCsv(table, imageBytes, number, textTo(outputs.add(*job.neighbours)));
    if (job.labels) {
        findings.voted = true;
        Votes votes = voteOn(table, voted.labels, voted.otherLabels, job.unanimous);
        voted.predictions = std::move(votes.predictions);
        findings.confusion = std::move(votes.confusion);
        findings.suspects = findings.confusion.total - findings.confusion.right;
        voted.listed = std::move(votes.suspects);
        findings.listed = static_cast<std::uint32_t>(voted.listed.size());
        if (job.suspects)
            writeSuspectsCsv(voted.listed, imageBytes, number, job.names,
                             textTo(outputs.add(*job.suspects)));
        if (job.valuesOut) writeVotesCsv(voted.predictions, textTo(outputs.add(*job.valuesOut)));
        if (job.montage) {
            const Result<SheetPng> sheet =
                drawSheet(job, held, table, voted, canvasFor, encode, largest);
            if (!sheet.ok()) return sheet.error();
            outputs.add(*job.montage).write(sheet->png);
            findings.drawn = sheet->drawn;
            findings.leftOut = static_cast<std::uint32_t>(
                std::min<std::size_t>(voted.listed.size(), job.count) - sheet->drawn);
        }
    }
    Result<std::vector<std::string>> written = outputs.commit();
    if (!written.ok()) return written.error();
    findings.written = std::move(*written);
    return findings;
}

}  // namespace tesselo
