// The .npy header written by hand (it is a short Python dictionary literal); the image
// bytes follow as they come from the set.
#include "basics/Text.h"
#include "copies/ExportSteps.h"
#include "copies/Transpose.h"
#include "export/Export.h"
#include "files/Outputs.h"

#include <algorithm>

namespace tesselo {

// Builds NumPy arrays as raw bytes: a header giving shape and element type, then the elements with
// nothing between them. The export plans its output names and chooses the images first, because
// the header needs their count before any image is copied. The image bytes then pass through a
// callback that transposes them if asked, and the labels follow in a file of their own. Both files
// go to a single commit at the end, after every write.
std::string npyHeader(const std::vector<std::uint64_t>& shape, const std::string& descr) {
    std::string dims;
    for (std::size_t k = 0; k < shape.size(); ++k)
        dims += (k ? ", " : "") + std::to_string(shape[k]);
    if (shape.size() == 1) dims += ",";  // a tuple of one: "(3,)"
    std::string dict =
        "{'descr': '" + descr + "', 'fortran_order': False, 'shape': (" + dims + "), }";
    // For shape (10, 28, 28) the dictionary is 65 characters, so unpadded is 76 and 52 spaces
    // bring the whole header to 128. The outer % 64 adds nothing when the length already fits.
    const std::size_t unpadded = 6 + 2 + 2 + dict.size() + 1;  // magic, version, length, \n
    dict.append((64 - unpadded % 64) % 64, ' ');
    dict += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    // Appended as a char: in a string literal the zero would end the text and be lost.
    header += '\x00';
    // Low byte first, and counting the padding and newline: 118 is stored as 76 00 in hex.
    header += static_cast<char>(dict.size() & 0xFF);
    header += static_cast<char>(dict.size() >> 8);
    return header + dict;
}

std::string npyStrings(const std::vector<std::string>& strings) {
    // All strings are decoded before any output, since the header states the longest one's width.
    std::vector<std::u32string> points;
    std::size_t longest = 1;
    for (const std::string& text : strings) {
        points.push_back(decodeUtf8(text));
        longest = std::max(longest, points.back().size());
    }
    std::string out = npyHeader({strings.size()}, "<U" + std::to_string(longest));
    for (std::u32string& text : points) {
        text.resize(longest, U'\0');
        // Lowest byte first: "A" becomes 41 00 00 00.
        for (const char32_t point : text)
            for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(point >> shift);
    }
    return out;
}

// "a.npy" gives "a-labels.npy" and "a" gives the same; the size test keeps the subtraction from
// wrapping on short names.
std::string npyLabelsName(const std::string& out) {
    const bool npy = out.size() >= 4 && out.compare(out.size() - 4, 4, ".npy") == 0;
    return (npy ? out.substr(0, out.size() - 4) : out) + "-labels.npy";
}

Result<void> exportNpy(const ExportJob& job) {
    OutputPlan plan(job.force);
    plan.addOutput(job.out);
    if (job.labels) plan.addOutput(npyLabelsName(job.out));
    Result<ChosenImages> chosen =
        planAndChoose({job.images, job.labels, job.selection, job.names}, std::move(plan));
    if (!chosen.ok()) return chosen.error();
    ChosenImages& set = *chosen;
    const ImageShape& stored = set.stream->header().geometry;
    const ImageShape g = job.transpose ? transposedShape(stored) : stored;
    std::vector<std::uint64_t> shape{set.chosen.size()};
    if (g.Channels != 1) shape.push_back(g.Channels);
    shape.push_back(g.SizeY);
    shape.push_back(g.SizeX);
    OutputFile file(job.out, job.force);
    file.write(npyHeader(shape));
    std::uint64_t bytesWritten = 0;
    const auto write = transposing(job.transpose, stored, [&](std::span<const std::uint8_t> bytes) {
        bytesWritten += bytes.size();
        // Whole images only: 2000 bytes of 784-byte images report 2.
        tell(job.progress, bytesWritten / set.stream->imageBytes(), set.chosen.size());
        return file.write(bytes).ok();
    });
    if (Result<void> r = copyChosen(set, write); !r.ok()) return r;
    // The chosen images' labels beside them, a 1-D array of unsigned bytes in step.
    std::optional<OutputFile> labels;
    if (job.labels) {
        labels.emplace(npyLabelsName(job.out), job.force);
        labels->write(npyHeader({set.chosen.size()}));
        std::string kept;
        set.chosen.forEach([&](std::uint32_t i) {
            // Indexed by the image's number in the set, not its place among the chosen.
            kept += static_cast<char>(set.labels[i]);
            return true;
        });
        labels->write(kept);
    }
    std::vector<OutputFile*> outputs{&file};
    if (labels) outputs.push_back(&*labels);
    if (Result<void> r = commitOutputs(outputs); !r.ok()) return r;
    std::string said = counted(set.chosen.size(), "image", "images") + " written to " + job.out;
    if (labels) said += ", their labels to " + npyLabelsName(job.out);
    return {Outcome::Done, said};
}

}  // namespace tesselo
