// Gathering the pictures with their labels, checking their sizes, then writing the images
// one by one: each picture is decoded twice (once to check, once to write) rather than
// held, so a folder of any size imports in constant memory.
#include "jobs/Import.h"

#include "idx/AtomicFile.h"
#include "sets/LabelsFile.h"
#include "sets/WholeFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

// A picture to read, and its label when it has one.
struct Source {
    std::string path;
    // Empty when the text it comes from, a manifest cell or the parent folder's name, is not a
    // number from 0 to 255; importPictures accepts that only when no label file is asked for.
    std::optional<std::uint8_t> label;
};

struct Size {
    int width = 0;
    int height = 0;
};

std::optional<std::uint8_t> labelNamed(const std::string& name) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    // from_chars stops at the first character it cannot use, so the whole name must have been
    // consumed: "7" and "007" give 7, while "7a", "-1", "256" and an empty name give no label.
    if (name.empty() || error != std::errc{} || end != name.data() + name.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// The header line is read and dropped unexamined, so columns are taken by position; an empty
// manifest fails the same way as one that cannot be opened. Pictures keep the manifest's order and
// are not sorted.
Result readManifest(const fs::path& dir, std::vector<Source>& pictures) {
    std::ifstream in(dir / "manifest.csv");
    std::string line;
    if (!std::getline(in, line))
        return {Outcome::Unreadable, "cannot read \"" + (dir / "manifest.csv").string() + "\""};
    for (std::size_t n = 2; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Only the first two commas split the line, so a file name may itself hold commas:
        // "0,7,7/0.png" gives a = 1 and b = 3, hence the label "7" and the file "7/0.png".
        const std::size_t a = line.find(','), b = line.find(',', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            return {Outcome::Problems, "\"" + (dir / "manifest.csv").string() + "\", line " +
                                           std::to_string(n) + ": expected index,label,file"};
        const std::string label = line.substr(a + 1, b - a - 1);
        pictures.push_back({(dir / line.substr(b + 1)).string(), labelNamed(label)});
    }
    return {};
}

void readFolder(const fs::path& dir, std::vector<Source>& pictures) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir, error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    // A directory iterator promises no order, so the sort is what settles the image numbers;
    // naturalLess puts "2.png" before "10.png".
    std::sort(files.begin(), files.end(), naturalLess);
    for (const std::string& file : files)
        pictures.push_back({file, labelNamed(fs::path(file).parent_path().filename().string())});
}

// Sources are appended in the order given and sorting happens only inside a folder, so the order
// of the arguments decides the image numbers. A manifest.csv replaces the walk through its folder:
// pictures it does not list are left out.
Result gather(const std::vector<std::string>& sources, std::vector<Source>& pictures) {
    for (const std::string& source : sources) {
        std::error_code error;
        if (fs::is_directory(source, error)) {
            if (fs::exists(fs::path(source) / "manifest.csv")) {
                if (Result r = readManifest(source, pictures); r.outcome != Outcome::Done) return r;
            } else {
                readFolder(source, pictures);
            }
        } else if (fs::exists(source, error)) {
            pictures.push_back(
                {source, labelNamed(fs::path(source).parent_path().filename().string())});
        } else {
            return {Outcome::Unreadable, "cannot read \"" + source + "\": no such file or folder"};
        }
    }
    if (pictures.empty()) return {Outcome::Problems, "no pictures found"};
    return {};
}

Result decode(const PictureCodec& codec, const std::string& path, Picture& picture) {
    std::vector<std::uint8_t> bytes;
    if (Result r = readWholeFile(path, bytes); r.outcome != Outcome::Done) return r;
    std::string error;
    if (!codec.decode(bytes, picture, error))
        return {Outcome::Unreadable, "cannot read the picture \"" + path + "\": " + error};
    return {};
}

// First pass: every picture decodes, has the first one's size, and whether any is colour.
Result survey(const PictureCodec& codec, const std::vector<Source>& pictures, Size& size,
              bool& colour) {
    colour = false;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        Picture picture;
        if (Result r = decode(codec, pictures[i].path, picture); r.outcome != Outcome::Done)
            return r;
        // The first picture sets the size and so passes the comparison below; later ones must
        // match it, since the header holds a single height and width.
        if (i == 0) size = {picture.width, picture.height};
        if (picture.width != size.width || picture.height != size.height)
            return {Outcome::Problems,
                    "\"" + pictures[i].path + "\" is " + std::to_string(picture.width) + " x " +
                        std::to_string(picture.height) + ", the first picture " +
                        std::to_string(size.width) + " x " + std::to_string(size.height)};
        colour = colour || !picture.grey;
    }
    return {};
}

// Grey sets have three dimensions (count, height, width), colour sets four, with 3 channels after
// the count. Big-endian 0x803 comes out as the bytes 00 00 08 03, little-endian as 03 08 00 00.
std::vector<std::uint8_t> header(std::size_t count, Size size, bool colour, bool bigEndian) {
    std::vector<std::uint32_t> words{colour ? 0x804u : 0x803u, static_cast<std::uint32_t>(count)};
    if (colour) words.push_back(3);
    words.push_back(static_cast<std::uint32_t>(size.height));
    words.push_back(static_cast<std::uint32_t>(size.width));
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(word >> (bigEndian ? 24 - 8 * i : 8 * i)));
    return bytes;
}

}  // namespace

// Digit runs are compared as numbers without being converted, so no run is too long to compare;
// other characters are compared one by one. "a07" and "a7" rank equal, because leading zeros are
// dropped.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (!da || !db) {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i, ++j;
            continue;
        }
        std::size_t ea = i, eb = j;
        while (ea < a.size() && std::isdigit(static_cast<unsigned char>(a[ea]))) ++ea;
        while (eb < b.size() && std::isdigit(static_cast<unsigned char>(b[eb]))) ++eb;
        // Without their leading zeros, a longer run is the larger number.
        std::string_view na(a.data() + i, ea - i), nb(b.data() + j, eb - j);
        while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
        while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
        if (na.size() != nb.size()) return na.size() < nb.size();
        // At equal length, text order is numeric order: 12 comes before 15. Equal numbers decide
        // nothing, and the scan goes on after both runs.
        if (na != nb) return na < nb;
        i = ea, j = eb;
    }
    return a.size() - i < b.size() - j;
}

Result importPictures(const ImportJob& job, const PictureCodec& codec) {
    std::vector<Source> pictures;
    if (Result r = gather(job.sources, pictures); r.outcome != Outcome::Done) return r;
    // This needs no decoding, so a missing label is found before the longer survey. It also
    // ensures one label a picture in the label file, because the writing loop skips pictures
    // without one and would shift the labels after them.
    if (job.labelsOut)
        for (const Source& p : pictures)
            if (!p.label)
                return {Outcome::Problems, "\"" + p.path +
                                               "\" has no label: its folder's name is not a "
                                               "number 0-255 (needed with --labels-out)"};
    Size size;
    bool colour = false;
    if (Result r = survey(codec, pictures, size, colour); r.outcome != Outcome::Done) return r;
    // Both outputs are checked before either is opened, so an existing label file stops the job
    // before any image is written.
    for (const auto& out : {std::optional<std::string>(job.out), job.labelsOut})
        if (out)
            if (Result r = refuseExisting(*out, job.force); r.outcome != Outcome::Done) return r;

    AtomicFile images(job.out, job.force);
    // The header precedes the pixels and states the channels, which is why survey must have seen
    // every picture by now.
    images.write(header(pictures.size(), size, colour, job.bigEndian));
    std::vector<std::uint8_t> labels;
    for (const Source& p : pictures) {
        Picture picture;
        if (Result r = decode(codec, p.path, picture); r.outcome != Outcome::Done) return r;
        // The planes lie one after another in three equal parts. Without a colour picture in the
        // set, the first part alone is written; with one, grey pictures also give all three, so
        // that images keep one length.
        const std::size_t plane = picture.planes.size() / 3;
        if (!images.write(std::span(picture.planes).first(colour ? 3 * plane : plane))) break;
        if (p.label) labels.push_back(*p.label);
    }
    std::optional<AtomicFile> labelFile;
    if (job.labelsOut) {
        labelFile.emplace(*job.labelsOut, job.force);
        labelFile->write(labelFileBytes(labels, job.bigEndian));
    }
    if (!images.commit())
        return {Outcome::Unwritable, "cannot write \"" + job.out + "\": " + images.error()};
    if (labelFile && !labelFile->commit())
        return {Outcome::Unwritable,
                "cannot write \"" + *job.labelsOut + "\": " + labelFile->error()};
    return {Outcome::Done, std::to_string(pictures.size()) + " pictures written to " + job.out};
}

}  // namespace tesselo
