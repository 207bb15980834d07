// Header parsing: every size product is checked against 32 bits, so nothing wraps.
#include "idx/IdxHeader.h"

#include "idx/ByteOrder.h"

#include <cstdio>
#include <optional>

namespace tesselo {
namespace {

std::optional<std::uint32_t> fits32(std::uint64_t value) {
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// a x b x c, or nothing when it does not fit 32 bits (each step checked, so nothing wraps).
std::optional<std::uint32_t> product32(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto ab = fits32(std::uint64_t{a} * b);
    return ab ? fits32(std::uint64_t{*ab} * c) : std::nullopt;
}

std::string hexUpper(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Geometry of the accepted signatures; nullopt for every other signature.
std::optional<Geometry> geometryOf(std::uint32_t signature,
                                   const std::array<std::uint32_t, kMaxDims>& d,
                                   std::string& problem) {
    std::uint64_t images = 0;
    std::uint64_t planes = 0;
    Geometry g;
    switch (signature) {
        case 0x803:
            images = d[0], planes = 1, g.SizeY = d[1], g.SizeX = d[2];
            break;
        case 0x804:
            if (d[1] == 1 || d[1] == 3)
                images = d[0], planes = d[1];
            else
                images = std::uint64_t{d[0]} * d[1], planes = 1;
            g.SizeY = d[2], g.SizeX = d[3];
            break;
        case 0x805:
            images = std::uint64_t{d[0]} * d[1], planes = d[2], g.SizeY = d[3], g.SizeX = d[4];
            break;
        default:
            return std::nullopt;
    }
    g.Channels = static_cast<std::uint32_t>(planes);
    if (g.SizeX == 0 || g.SizeY == 0 || g.Channels == 0) {
        problem = "The images of this file have a size of 0 (X size " + std::to_string(g.SizeX) +
                  ", Y size " + std::to_string(g.SizeY) + ", planes " + std::to_string(g.Channels) +
                  ").";
        return g;
    }
    const auto count = fits32(images);
    const auto imageSize = product32(g.SizeX, g.SizeY, g.Channels);
    if (!count)
        problem =
            "This file announces " + std::to_string(images) + " images, more than 4294967295.";
    else if (!imageSize)
        problem = "The images of this file are larger than 4 GiB each.";
    if (!count || !imageSize) return g;
    g.NumImages = *count;
    g.ImageSize = *imageSize;
    return g;
}

}  // namespace

IdxHeader parseIdxHeader(std::span<const std::uint8_t> start) {
    IdxHeader h;
    if (start.size() < 4) {
        h.problem = "The file ends inside its header: it is too short to be an IDX file.";
        return h;
    }
    h.SwapBytes = isBigEndianStart(start[0]);
    h.Signature = loadWord(start.first<4>());
    FixByteOrder(h.Signature, h.SwapBytes);
    h.report.push_back("Signature: " + std::to_string(h.Signature));

    h.numDims = h.Signature & 0xFF;
    h.report.push_back("Dimmensions: " + std::to_string(h.numDims));
    if (h.numDims > kMaxDims) {
        h.verdict = HeaderVerdict::TooManyDimensions;
        h.report.push_back("Too many (" + std::to_string(h.numDims) + ") dimmensions!");
        return h;
    }
    for (std::uint32_t k = 0; k < h.numDims; ++k) {
        const std::size_t at = 4 + 4 * std::size_t{k};
        if (start.size() < at + 4) {
            h.verdict = HeaderVerdict::IncompleteHeader;
            h.problem = "The file ends inside its header: it announces " +
                        std::to_string(h.numDims) + " dimensions but holds " + std::to_string(k) +
                        " sizes.";
            return h;
        }
        h.dims[k] = loadWord(start.subspan(at).first<4>());
        FixByteOrder(h.dims[k], h.SwapBytes);
        h.report.push_back("Dim " + std::to_string(k) + ": " + std::to_string(h.dims[k]));
    }

    const auto geometry = geometryOf(h.Signature, h.dims, h.problem);
    if (!geometry) {
        h.verdict = HeaderVerdict::UnknownSignature;
        h.problem = "This is an uncknown signature: " + hexUpper(h.Signature) + " !";
        return h;
    }
    h.geometry = *geometry;
    h.checkRgbCombine = h.Signature == 0x804;
    const Geometry& g = *geometry;
    const bool zero = g.SizeX == 0 || g.SizeY == 0 || g.Channels == 0;
    h.verdict = h.problem.empty() ? HeaderVerdict::Accepted
                : zero            ? HeaderVerdict::ZeroSize
                                  : HeaderVerdict::BadGeometry;
    return h;
}

}  // namespace tesselo
