// Workers take batches of images in turn (batch k goes to worker k mod n), so the caller
// knows whose channel the next image's pairs come through; each worker waits when its
// channel is full, which bounds the pairs held whatever their number.
#include "dups/PairsInOrder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace tesselo {
namespace {

constexpr std::uint32_t kBatch = 64;            // images a worker takes in turn
constexpr std::size_t kPiecePairs = 1 << 16;    // a piece is handed on past this many
constexpr std::size_t kWaitingPairs = 1 << 18;  // a worker waits past this many unread
constexpr std::size_t kWaitingPieces = 64;

// The pairs of images up to `end`, from the last piece's end.
struct Piece {
    std::vector<ImagePair> pairs;
    std::uint32_t end = 0;
};

// From one worker to the caller.
class Channel {
  public:
    // False when the caller has stopped reading.
    bool push(Piece piece) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
            return stopped_ || queue_.empty() ||
                   (waiting_ + piece.pairs.size() <= kWaitingPairs &&
                    queue_.size() < kWaitingPieces);
        });
        if (stopped_) return false;
        waiting_ += piece.pairs.size();
        queue_.push_back(std::move(piece));
        ready_.notify_one();
        return true;
    }
    // The next piece; nothing when the worker has ended without one.
    std::optional<Piece> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || ended_; });
        if (queue_.empty()) return std::nullopt;
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        waiting_ -= piece.pairs.size();
        room_.notify_one();
        return piece;
    }
    void end() {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        ready_.notify_all();
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Piece> queue_;
    std::size_t waiting_ = 0;
    bool ended_ = false, stopped_ = false;
};

void work(Channel& channel, std::uint32_t count, unsigned worker, unsigned workers,
          const SearchOne& search) {
    // However the worker leaves, even by an exception, the caller stops waiting for it.
    struct Ending {
        Channel& channel;
        ~Ending() { channel.end(); }
    } ending{channel};
    const std::uint64_t stride = std::uint64_t{workers} * kBatch;
    for (std::uint64_t start = std::uint64_t{worker} * kBatch; start < count; start += stride) {
        const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, start + kBatch));
        Piece piece;
        for (auto a = static_cast<std::uint32_t>(start); a < end; ++a) {
            search(a, piece.pairs);
            if (piece.pairs.size() < kPiecePairs || a + 1 == end) continue;
            piece.end = a + 1;
            if (!channel.push(std::move(piece))) return;
            piece = Piece{};
        }
        piece.end = end;
        if (!channel.push(std::move(piece))) return;
    }
}

void handOn(std::span<const ImagePair> pairs,
            const std::function<void(std::span<const ImagePair>)>& take) {
    for (std::size_t from = 0; from < pairs.size();) {
        std::size_t to = from + 1;
        while (to < pairs.size() && pairs[to].a == pairs[from].a) ++to;
        take(pairs.subspan(from, to - from));
        from = to;
    }
}

// The workers and their channels; whatever ends the search, the workers are told to stop
// and waited for before their channels go.
struct Workers {
    std::unique_ptr<Channel[]> channels;
    std::vector<std::future<void>> running;

    ~Workers() {
        for (std::size_t w = 0; w < running.size(); ++w) channels[w].stop();
        for (std::future<void>& f : running)
            if (f.valid()) f.wait();
    }
};

// The next piece of worker `w`. A worker ends before handing on all its images only by an
// exception (or when told to stop, which happens only once this thread has stopped reading),
// so a channel ended without the piece means get() rethrows that exception here: it reaches
// the caller, and main, through the worker's future.
Piece nextPiece(Workers& pool, unsigned w) {
    std::optional<Piece> piece = pool.channels[w].pop();
    if (!piece) pool.running[w].get();
    return std::move(piece).value();
}

}  // namespace

void searchInOrder(std::uint32_t count, unsigned threads, const SearchOne& search,
                   const std::function<void(std::span<const ImagePair>)>& take,
                   const std::function<void(std::uint32_t done)>& done) {
    if (count == 0) return;
    const std::uint32_t batches = (count - 1) / kBatch + 1;
    const unsigned workers = std::clamp<unsigned>(threads, 1, batches);
    Workers pool{std::make_unique<Channel[]>(workers), {}};
    for (unsigned w = 0; w < workers; ++w)
        pool.running.push_back(std::async(std::launch::async, work, std::ref(pool.channels[w]),
                                          count, w, workers, std::cref(search)));
    for (std::uint32_t batch = 0; batch < batches; ++batch) {
        const unsigned w = batch % workers;
        const std::uint64_t end =
            std::min<std::uint64_t>(count, (std::uint64_t{batch} + 1) * kBatch);
        for (std::uint64_t at = std::uint64_t{batch} * kBatch; at < end;) {
            const Piece piece = nextPiece(pool, w);
            handOn(piece.pairs, take);
            at = piece.end;
        }
        if (done) done(static_cast<std::uint32_t>(end));
    }
    for (std::future<void>& f : pool.running) f.get();
}

}  // namespace tesselo
