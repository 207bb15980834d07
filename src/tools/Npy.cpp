// The .npy header written by hand (it is a short Python dictionary literal); the image
// bytes follow as they come from the set.
#include "Npy.h"

#include "AtomicFile.h"
#include "ImageStream.h"
#include "LabelsFile.h"

#include <filesystem>

namespace tesselo {

// Builds the dictionary first, because its padded length goes into the bytes before it. Shape (3,
// 28, 28) gives 64 characters of dictionary; with the 10 bytes in front and the line feed that is
// 75, so 53 spaces bring the header to 128.
std::string npyHeader(const std::vector<std::uint64_t>& shape) {
    std::string dims;
    for (std::size_t k = 0; k < shape.size(); ++k)
        dims += (k ? ", " : "") + std::to_string(shape[k]);
    if (shape.size() == 1) dims += ",";  // a tuple of one: "(3,)"
    std::string dict = "{'descr': '|u1', 'fortran_order': False, 'shape': (" + dims + "), }";
    const std::size_t unpadded = 6 + 2 + 2 + dict.size() + 1;  // magic, version, length, \n
    // The outer remainder turns a padding of 64 into 0 when the length is already a multiple.
    dict.append((64 - unpadded % 64) % 64, ' ');
    dict += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    // Appended as a single character, since a zero byte inside a string literal would end the text
    // there.
    header += '\x00';
    // The length is two bytes, low byte first, and counts the padding and the line feed.
    header += static_cast<char>(dict.size() & 0xFF);
    header += static_cast<char>(dict.size() >> 8);
    return header + dict;
}

Result exportNpy(const NpyJob& job) {
    std::unique_ptr<ImageStream> stream;
    if (Result r = ImageStream::open(job.images, stream); r.outcome != Outcome::Done) return r;
    std::vector<std::uint8_t> labels;
    if (job.labels)
        if (Result r = readLabels(*job.labels, labels); r.outcome != Outcome::Done) return r;
    // Labels pair with images by position, so the counts must agree before the selection may use
    // them.
    if (job.labels && labels.size() != stream->count())
        return {Outcome::Problems, "the label file holds " + std::to_string(labels.size()) +
                                       " labels, the image file " +
                                       std::to_string(stream->count()) + " images"};
    std::vector<std::uint32_t> chosen;
    if (Result r = chooseImages(job.selection, stream->count(), labels, chosen);
        r.outcome != Outcome::Done)
        return r;
    std::error_code error;
    // symlink_status looks at a link itself, so even a link to a missing target counts as
    // existing.
    if (!job.force && std::filesystem::exists(std::filesystem::symlink_status(job.out, error)))
        return {Outcome::Unwritable, "\"" + job.out + "\" exists; --force replaces it"};

    const Geometry& g = stream->header().geometry;
    // The braces make one element holding the count, not a vector of that length. Ten grey 28 x 28
    // images give (10, 28, 28); with three planes the shape is (10, 3, 28, 28).
    std::vector<std::uint64_t> shape{chosen.size()};
    if (g.Channels != 1) shape.push_back(g.Channels);
    shape.push_back(g.SizeY);
    shape.push_back(g.SizeX);
    AtomicFile file(job.out, job.force);
    file.write(npyHeader(shape));
    try {
        const auto write = [&file](std::span<const std::uint8_t> bytes) {
            return file.write(bytes);
        };
        // A false result while the output is still good means that the source fell short. If the
        // output failed instead, control goes on to the commit, which reports it.
        if (!stream->copyImages(chosen, write) && file.ok())
            return {Outcome::Unreadable, "\"" + job.images + "\" changed while it was read"};
    } catch (const CorruptStream& corrupt) {
        return {Outcome::Unreadable, "cannot read \"" + job.images + "\": " + corrupt.what()};
    }
    if (!file.commit())
        return {Outcome::Unwritable, "cannot write \"" + job.out + "\": " + file.error()};
    return {Outcome::Done, std::to_string(chosen.size()) + " images written to " + job.out};
}

}  // namespace tesselo
