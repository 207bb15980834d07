// The content of IN, decompressed as read, copied into a temporary file renamed to OUT.
#include "copies/Unpack.h"

#include "compressed/ByteSource.h"
#include "copies/Transpose.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "idx/IdxHeader.h"
#include "sets/ImageStream.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace tesselo {
namespace {

std::string lower(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char may hold in a non-ASCII name.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string unpackedName(const std::string& in) {
    std::string out = in;
    const std::string low = lower(in);
    // Suffixes are compared in lower case but the name keeps its own: "A.IDX.GZ" becomes "A.IDX"
    // and gets no second suffix, while "a.xz" becomes "a.idx".
    if (low.ends_with(".gz") || low.ends_with(".xz")) out.resize(out.size() - 3);
    if (!lower(out).ends_with(".idx")) out += ".idx";
    return out;
}

namespace {

// The set image by image, each transposed, under a header whose rows and columns swap.
Result<void> unpackTransposed(const std::string& in, const std::string& out, bool force,
                              const Progress& progress) {
    Result<std::unique_ptr<ImageStream>> opened = ImageStream::open(in);
    if (!opened.ok()) return opened.error();
    // `opened` still owns the stream; this is only a shorter way to it.
    ImageStream* const stream = opened->get();
    OutputFile file(out, force);
    file.write(stream->header().withCount(stream->count(), true).bytes());
    // Both buffers hold one image and are reused, so memory does not depend on the number of
    // images.
    std::vector<std::uint8_t> image(stream->imageBytes()), turned;
    for (std::uint32_t i = 0; i < stream->count() && file.status().ok(); ++i) {
        // Returning here leaves `file` uncommitted, as does a failure from finish() below.
        if (Result<void> r = stream->next(image); !r.ok()) return r;
        transposeImages(image, stream->header().geometry, turned);
        file.write(turned);
        tell(progress, std::uint64_t{i + 1} * image.size(), 0);
    }
    // Asked before the commit, so that a problem found after the last image still prevents it.
    if (Result<void> r = stream->finish(); !r.ok()) return r;
    return file.commit();
}

}  // namespace

Result<void> unpack(const std::string& in, const std::string& out, bool force, bool transpose,
                    const Progress& progress) {
    OutputPlan plan(force);
    plan.addInput(in);
    plan.addOutput(out);
    if (Result<void> r = plan.check(); !r.ok()) return r;
    // This path opens the input itself as an image set, so the magic word test below is not used
    // for it.
    if (transpose) return unpackTransposed(in, out, force, progress);
    OpenedSource opened = openSource(in);
    if (!opened.source) return unreadable(in, opened.status.message);
    std::vector<std::uint8_t> chunk(std::size_t{1} << 18);
    // The first chunk is read and judged before OutputFile is created, so damage met this early,
    // or content of another kind, ends the job with no output begun.
    std::size_t n = readFully(*opened.source, chunk);
    if (const Result<void>& read = opened.source->status(); !read.ok())
        return {read.outcome, "cannot unpack \"" + in + "\": " + read.message};
    // `force` waives this test as well as allowing an existing output.
    if (!force && !looksLikeIdx(std::span(chunk).first(n)))
        return {Outcome::Problems, "\"" + in +
                                       "\" is not an IDX file: its content does not start with "
                                       "an IDX magic word; nothing was written"};
    OutputFile file(out, force);
    std::uint64_t written = 0;
    // The first pass writes the chunk already read for the test. Content of 600000 bytes goes out
    // as 262144, 262144 and 75712, then a read of 0 ends the loop.
    for (; file.status().ok() && n > 0; n = readFully(*opened.source, chunk)) {
        file.write(std::span(chunk).first(n));
        tell(progress, written += n, 0);
    }
    // A read of 0 may mean damage as well as the end, so the status decides whether what was
    // written is committed.
    if (const Result<void>& read = opened.source->status(); !read.ok())
        return {read.outcome, "cannot unpack \"" + in + "\": " + read.message};
    return file.commit();
}

}  // namespace tesselo
