// Opening checks the file first (the same inspection as `check`; a compressed file's data
// is judged as it is read), so the counts the commands write into headers are the counts
// they copy, or the command fails and its outputs are not kept.
#include "sets/ImageStream.h"

#include "basics/LargePages.h"
#include "sets/FileFacts.h"

#include <algorithm>
#include <cstring>

namespace tesselo {

// Reads an image set forward through one source, with position_ as the number of the next image to
// come. The bool helpers do the reading and counting, and the public methods turn a false from
// them into a message through readFailure(). A read of the whole set finishes with endsHere(),
// where data past the last image or a bad end of a compressed stream shows. copyImages() serves an
// ascending choice in one forward walk and any other order in passes, and only those passes go
// back, by opening the file again.
Result<std::unique_ptr<ImageStream>> ImageStream::open(const std::string& path) {
    return open(path, openSource(path));
}

Result<std::unique_ptr<ImageStream>> ImageStream::open(const std::string& path,
                                                       OpenedSource opened) {
    // A compressed set is not read through first: it is read once, as it is copied. The
    // inspection's source stands right after the header, where the images start.
    std::unique_ptr<ByteSource> source;
    const Result<FileFacts> facts =
        inspectSource(std::move(opened), path, {.measureCompressedData = false, .source = &source});
    if (!facts.ok()) return refusalOrDamage(path, facts.error());
    if (const auto problems = facts->contentProblems(); !problems.empty())
        return refusalOrDamage(path,
                               {Outcome::Problems, "\"" + path + "\": " + problems.front() +
                                                       " (tesselo-cli check lists every problem)"});
    if (!facts->viewerStreams)
        return refusalOrDamage(path,
                               {Outcome::Problems, "\"" + path +
                                                       "\" is not an image set (0x803, 0x804 or "
                                                       "0x805)"});

    // The other methods use source_ without testing it, so open() hands out no stream that lacks
    // one.
    if (!source) return unreadable(path, "the file could not be kept open");
    auto s = std::make_unique<ImageStream>();
    s->header_ = facts->header;
    s->source_ = std::move(source);
    s->path_ = path;
    return s;
}

// The order of the tests matters. After a failed rewind() the old source is still in place and its
// status may well be fine, so reopenError_ is asked first. Data that goes on is named only when
// the source itself reports no failure. What is left is a sound source that gave too few bytes.
Result<void> ImageStream::readFailure() const {
    const std::string& path = path_;
    if (!reopenError_.empty()) return unreadable(path, reopenError_);
    const Result<void>& read = source_->status();
    if (goesOn_ && read.ok())
        return {Outcome::Problems, "\"" + path +
                                       "\": the data goes on past the images its header announces "
                                       "(tesselo-cli check lists every problem)"};
    return unreadable(
        path, !read.ok() ? read.message : "the data ends before the images its header announces");
}

// Asks for one byte past the last image. Getting one sets goesOn_, which lets readFailure() tell
// extra data from missing data; getting none counts as the end only if the source's status is ok,
// since a failed read can give nothing too. It does not look at position_, so all images must have
// been passed before.
bool ImageStream::endsHere() {
    std::uint8_t more = 0;
    goesOn_ = source_->read(std::span(&more, 1)) > 0;
    return !goesOn_ && source_->status().ok();
}

bool ImageStream::toTheEnd() {
    // Widened before multiplying, because the product can outgrow 32 bits: 6,000,000 images of 784
    // bytes are 4,704,000,000 bytes.
    const std::uint64_t rest = std::uint64_t{count() - position_} * imageBytes();
    if (source_->skip(rest) < rest) return false;
    position_ = count();
    return endsHere();
}

Result<void> ImageStream::finish() {
    return toTheEnd() ? Result<void>{} : readFailure();
}

Result<void> ImageStream::next(std::span<std::uint8_t> image) {
    return readImage(image) ? Result<void>{} : readFailure();
}

Result<void> ImageStream::nextImages(std::span<std::uint8_t> images) {
    return readImages(images) ? Result<void>{} : readFailure();
}

// A span shorter than an image gets the image's first bytes and the rest is skipped, so that the
// source stands at the next image: 100 bytes of a 784-byte image leave 684 to skip. position_
// moves only when both steps succeed.
bool ImageStream::readImage(std::span<std::uint8_t> image) {
    if (position_ >= count() || image.size() > imageBytes()) return false;
    if (readFully(*source_, image) < image.size()) return false;
    const std::uint64_t rest = imageBytes() - image.size();
    if (rest > 0 && source_->skip(rest) < rest) return false;
    ++position_;
    return true;
}

// The span's size decides how many images are read: 2,352 bytes of 784-byte images are 3. A part
// of an image, or more images than remain, is refused before any byte is taken. The divisor is at
// least 1 to keep images of no bytes from dividing by zero.
bool ImageStream::readImages(std::span<std::uint8_t> images) {
    const std::uint32_t size = std::max<std::uint32_t>(imageBytes(), 1);
    const std::uint64_t n = images.size() / size;
    if (images.size() % size != 0 || n > count() - position_) return false;
    if (readFully(*source_, images) < images.size()) return false;
    position_ += static_cast<std::uint32_t>(n);
    return true;
}

Result<void> ImageStream::forEachBlock(std::uint64_t blockBytes, const ImagesSink& sink) {
    const std::uint64_t size = std::max<std::uint32_t>(imageBytes(), 1);
    // Rounded down to whole images: 1,000,000 bytes hold 1,275 images of 784 bytes. A block
    // smaller than one image still takes one.
    const std::uint64_t perBlock = std::max<std::uint64_t>(1, blockBytes / size);
    std::vector<std::uint8_t> block;
    // The loop below could not get past such images: its block would be empty, readImages() would
    // count none, and position_ would stay where it is.
    if (imageBytes() == 0 && position_ < count()) {  // images of no bytes: one empty block
        const std::uint32_t first = position_;
        position_ = count();
        sink(first, block);
    }
    while (position_ < count()) {
        const std::uint64_t n = std::min<std::uint64_t>(perBlock, count() - position_);
        resizeOnLargePages(block, static_cast<std::size_t>(n * imageBytes()));
        const std::uint32_t first = position_;
        if (!readImages(block)) return readFailure();
        sink(first, block);
    }
    return endsHere() ? Result<void>{} : readFailure();
}

void ImageStream::skipImages(std::uint64_t images) {
    // Held to the images that remain, so position_ cannot pass count().
    const std::uint64_t n = std::min<std::uint64_t>(images, count() - position_);
    source_->skip(n * imageBytes());
    position_ += static_cast<std::uint32_t>(n);
}

Result<void> ImageStream::copyImages(const Choice& chosen, const BlockSink& sink,
                                     std::uint64_t reorderBytes) {
    // Both copy helpers return false for a sink that stops as well as for a failed read. This flag
    // tells them apart, and a stop ends the copy without reading on to the end.
    bool stopped = false;
    const BlockSink taking = [&](std::uint32_t first, std::span<const std::uint8_t> block) {
        stopped = !sink(first, block);
        return !stopped;
    };
    const bool copied = chosen.ascending() ? copyAscending(chosen, taking)
                                           : copyInListOrder(chosen, taking, reorderBytes);
    if (stopped || (copied && toTheEnd())) return {};
    return readFailure();
}

bool ImageStream::copyAscending(const Choice& chosen, const BlockSink& sink) {
    const std::size_t perBlock =
        std::max<std::size_t>(1, (std::size_t{1} << 20) / std::max<std::uint32_t>(imageBytes(), 1));
    std::vector<std::uint8_t> block;
    std::uint32_t runStart = 0;
    std::size_t run = 0;
    // The run of neighbours gathered so far, read in one go.
    const auto flush = [&] {
        if (run == 0) return true;
        // The difference is unsigned, so a run must not start before position_; between runs the
        // ascending order sees to that.
        skipImages(runStart - position_);
        block.resize(run * imageBytes());
        if (position_ + run > count() || readFully(*source_, block) < block.size()) return false;
        position_ += static_cast<std::uint32_t>(run);
        run = 0;
        return sink(runStart, block);
    };
    const bool walked = chosen.forEach([&](std::uint32_t i) {
        // With images 3, 4, 5 and 9 chosen, 4 and 5 lengthen the run begun at 3; 9 does not follow
        // on, so 3 to 5 are read together and a new run begins at 9.
        if (run > 0 && run < perBlock && i == runStart + run) {
            ++run;
            return true;
        }
        if (!flush()) return false;
        runStart = i;
        run = 1;
        return true;
    });
    // The walk does not announce its end, so the last run is still waiting here.
    return walked && flush();
}

// The list is taken a part at a time: the part's images are read in file order, then handed
// on in the list's order.
bool ImageStream::copyInListOrder(const Choice& chosen, const BlockSink& sink,
                                  std::uint64_t passBytes) {
    const std::uint64_t size = imageBytes();
    const std::uint64_t perPass =
        std::max<std::uint64_t>(1, passBytes / std::max<std::uint64_t>(size, 1));
    std::vector<std::uint32_t> part, wanted;
    std::vector<std::uint8_t> images;
    const auto pass = [&] {
        wanted = part;
        std::sort(wanted.begin(), wanted.end());
        if (!gather(wanted, images)) return false;
        for (const std::uint32_t i : part) {
            // The image's slot in the sorted copy is also its slot in the bytes: for the part 7,
            // 2, 5 the sorted copy is 2, 5, 7, so image 7 lies in slot 2.
            const auto at = static_cast<std::size_t>(
                std::lower_bound(wanted.begin(), wanted.end(), i) - wanted.begin());
            if (!sink(i, std::span(images).subspan(at * size, size))) return false;
        }
        part.clear();
        return true;
    };
    const bool walked = chosen.forEach([&](std::uint32_t i) {
        part.push_back(i);
        return part.size() < perPass || pass();
    });
    return walked && (part.empty() || pass());
}

bool ImageStream::gather(const std::vector<std::uint32_t>& wanted,
                         std::vector<std::uint8_t>& images) {
    const std::size_t size = imageBytes();
    images.resize(wanted.size() * size);
    // The numbers are sorted, so if the first is not behind position_ none is, and one fresh start
    // serves the whole pass.
    if (!wanted.empty() && wanted.front() < position_ && !rewind()) return false;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        // Needs each number once: a repeat would lie behind position_ by now, and the unsigned
        // difference would wrap to a huge skip.
        skipImages(wanted[w] - position_);
        if (!readImage(std::span(images).subspan(w * size, size))) return false;
    }
    return true;
}

bool ImageStream::rewind() {
    OpenedSource opened = openSource(path_);
    if (!opened.source) {
        reopenError_ = opened.status.message;
        return false;
    }
    const std::uint64_t headerBytes = header_.headerLength();
    if (opened.source->skip(headerBytes) < headerBytes) {
        reopenError_ = "the file changed while it was read";
        return false;
    }
    // Replaced only once the new source stands past its header, at image 0, to match the position
    // set next.
    source_ = std::move(opened.source);
    position_ = 0;
    return true;
}

}  // namespace tesselo
