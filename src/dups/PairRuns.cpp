// The merge keeps one small buffer a run, refilled from the file as it is used, and a heap
// of the runs by their next a (ties to the earlier run).
#include "dups/PairRuns.h"

#include <algorithm>
#include <queue>

namespace tesselo {
namespace {

constexpr std::size_t kWriteBuffer = 1 << 16;         // pairs
constexpr std::uint64_t kMergeBuffers = 32ull << 20;  // bytes for all runs together
constexpr std::size_t kLeastRunBuffer = 64;           // pairs

std::span<const std::uint8_t> bytesOf(std::span<const ImagePair> pairs) {
    return {reinterpret_cast<const std::uint8_t*>(pairs.data()), pairs.size_bytes()};
}

// A run being read: its pairs from `next` on, the buffer holding those from `at`.
struct Cursor {
    std::uint64_t next = 0, end = 0;
    std::vector<ImagePair> buffer;
    std::size_t at = 0;

    bool done() const { return at == buffer.size() && next == end; }
};

}  // namespace

PairRuns::PairRuns(const std::string& beside) : file_(beside) {
    buffer_.reserve(kWriteBuffer);
}

bool PairRuns::flush() {
    const bool ok = file_.append(bytesOf(buffer_)).ok();
    written_ += buffer_.size();
    buffer_.clear();
    return ok;
}

void PairRuns::add(std::span<const ImagePair> pairs) {
    for (const ImagePair& p : pairs) {
        buffer_.push_back(p);
        if (buffer_.size() == kWriteBuffer) flush();
    }
}

void PairRuns::endRun() {
    const std::uint64_t end = written_ + buffer_.size();
    if (end > runStart_) runs_.emplace_back(runStart_, end);
    runStart_ = end;
}

Result<void> PairRuns::merge(const std::function<void(std::span<const ImagePair>)>& take) {
    endRun();
    flush();
    const std::size_t perRun =
        std::max<std::size_t>(kLeastRunBuffer, kMergeBuffers / sizeof(ImagePair) /
                                                   std::max<std::size_t>(runs_.size(), 1));
    std::vector<Cursor> cursors(runs_.size());
    const auto refill = [&](Cursor& c) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(perRun, c.end - c.next));
        c.buffer.resize(n);
        c.at = 0;
        const bool read =
            file_
                .readAt(c.next * sizeof(ImagePair),
                        {reinterpret_cast<std::uint8_t*>(c.buffer.data()), n * sizeof(ImagePair)})
                .ok();
        c.next += n;
        if (!read) c.buffer.clear(), c.next = c.end;
        return read;
    };
    using Next = std::pair<std::uint32_t, std::size_t>;  // a, run
    std::priority_queue<Next, std::vector<Next>, std::greater<>> heap;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        cursors[r] = {runs_[r].first, runs_[r].second, {}, 0};
        if (refill(cursors[r])) heap.push({cursors[r].buffer.front().a, r});
    }
    while (!heap.empty()) {
        const auto [a, r] = heap.top();
        heap.pop();
        Cursor& c = cursors[r];
        // This run's pairs of image a, maybe across refills of its buffer.
        while (!c.done()) {
            if (c.at == c.buffer.size() && !refill(c)) break;
            std::size_t to = c.at;
            while (to < c.buffer.size() && c.buffer[to].a == a) ++to;
            if (to > c.at) take(std::span(c.buffer).subspan(c.at, to - c.at));
            c.at = to;
            if (to < c.buffer.size()) break;
        }
        if (c.at < c.buffer.size()) heap.push({c.buffer[c.at].a, r});
    }
    return file_.status();
}

}  // namespace tesselo
