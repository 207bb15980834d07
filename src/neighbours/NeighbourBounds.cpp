// Between two sets, each held image walks the block's candidates nearest first, its limit
// the bound of its row's k-th distance: a row not yet full first measures the k lowest
// bounds of the slab it falls in, so that its limit starts near where it ends.
//
// Within one set a pair must be measured once, yet each image's row is its own worker's. So
// each image first guesses its k-th distance by a short walk over the slabs nearest it (its
// seeds): its k-th distance can only fall below what they give, its `most`, and every pair
// in those slabs within its most has reached its row. Then an image claims the pairs whose
// bound is within its most in the slabs it has not walked; a pair both claim is measured by
// the smaller image, which offers it to the other's row once the part of the rows being
// walked is done. So every pair that can enter a row reaches it; past the first guesses, each
// is measured once.
#include "neighbours/NeighbourBounds.h"

#include <algorithm>
#include <future>
#include <limits>

namespace tesselo {
namespace {

constexpr std::uint32_t kRowsAtOnce = 2048;  // held images between words of progress
// Images whose walks tell whether the bounds pay: they do while they leave less than a tenth
// of the pairs to measure, one by one; past that the packed kernels measuring every pair are
// faster (a set of one image repeated leaves every pair).
constexpr std::uint32_t kSampleRows = 32;
constexpr std::uint64_t kPaysBelow = 10;
// Offers to other images' rows a worker keeps before it keeps only the k best of each.
constexpr std::size_t kPassedAtOnce = 1 << 20;

using RowsWork = std::function<void(std::uint32_t from, std::uint32_t to, unsigned worker)>;

// Runs `work` for the images [0, count) a part at a time, each part in stripes on all cores,
// and tells `done` after each part. A worker's exception reaches the caller.
void inParts(std::uint32_t count, unsigned threads, const RowsWork& work,
             const std::function<void(std::uint32_t rows)>& done) {
    threads = std::max(1u, threads);
    for (std::uint32_t first = 0; first < count; first += kRowsAtOnce) {
        const std::uint32_t last = std::min(count, first + kRowsAtOnce);
        std::vector<std::future<void>> running;
        for (unsigned t = 0; t < threads; ++t) {
            const auto from =
                static_cast<std::uint32_t>(first + std::uint64_t{last - first} * t / threads);
            const auto to =
                static_cast<std::uint32_t>(first + std::uint64_t{last - first} * (t + 1) / threads);
            if (from < to) running.push_back(std::async(std::launch::async, work, from, to, t));
        }
        for (auto& r : running) r.wait();
        for (auto& r : running) r.get();
        if (done) done(last);
    }
}

// A worker's own room for walking.
struct Walker {
    std::vector<Coord> point;
    std::vector<SpanHit> scratch;
    std::vector<std::uint32_t> seeds;  // positions
    std::vector<std::uint8_t> seeded;  // by position
    std::uint64_t measured = 0;        // by the first guesses
};

struct Tools {
    SpanBounds bounds;
    DistanceFunction distance;
};

Tools toolsFor(Kernel kernel) {
    return {spanBounds(kernel), distanceFunction(kernel)};
}

// The positions [from, to) of the k lowest bounds from `point`, but `self`, into w.seeds.
void lowestBounds(const ProjectedOrder& order, const Coord* point, std::uint32_t from,
                  std::uint32_t to, std::uint32_t self, std::uint32_t k, SpanBounds bounds,
                  Walker& w) {
    w.scratch.resize(kSlabImages);
    const std::uint32_t hits = bounds(order, point, from, to, kNoLimit, w.scratch.data());
    const auto end = std::remove_if(w.scratch.begin(), w.scratch.begin() + hits,
                                    [self](const SpanHit& h) { return h.position == self; });
    const auto keep = std::min<std::ptrdiff_t>(k, end - w.scratch.begin());
    std::nth_element(w.scratch.begin(), w.scratch.begin() + keep, end,
                     [](const SpanHit& x, const SpanHit& y) { return x.bound < y.bound; });
    w.seeds.clear();
    for (auto h = w.scratch.begin(); h != w.scratch.begin() + keep; ++h)
        w.seeds.push_back(h->position);
}

struct BlockSide {
    std::uint32_t first = 0;              // the number of the block's first image
    std::span<const std::uint8_t> bytes;  // the block's images in the order's positions
    double largestNorm = 0;               // of the block's images, centred
    const ProjectedOrder* order = nullptr;
};

// The bound limit of a row's k-th distance, found again only when that distance changes.
class RowLimit {
  public:
    RowLimit(const Basis& basis, const NeighbourTable& table, std::uint32_t row, double norms)
        : basis_(basis), table_(table), row_(row), norms_(norms) {}
    Bound operator()() {
        const std::uint64_t squares = table_.worst(row_).squares;
        if (squares != squares_ || !known_) limit_ = boundLimit(basis_, squares, norms_);
        squares_ = squares;
        known_ = true;
        return limit_;
    }

  private:
    const Basis& basis_;
    const NeighbourTable& table_;
    std::uint32_t row_;
    double norms_;
    std::uint64_t squares_ = 0;
    bool known_ = false;
    Bound limit_ = 0;
};

// Returns how many candidates the row measured.
std::uint64_t searchRow(const BoundedHeld& held, const BlockSide& side, const Tools& tools,
                        std::uint32_t i, NeighbourTable& table, Walker& w) {
    const ProjectedOrder& order = *side.order;
    const std::uint32_t n = held.images->imageBytes;
    const std::uint8_t* a = held.images->image(i).data();
    const double norms = held.projected.norms[i] + side.largestNorm;
    held.order.pointAt(held.order.position[i], w.point);
    std::uint64_t measured = 0;
    const auto measure = [&](std::uint32_t p) {
        ++measured;
        const std::uint32_t j = order.image[p];
        const std::uint64_t worst = table.worst(i).squares;
        const std::uint64_t s = tools.distance(a, side.bytes.data() + std::size_t{p} * n, n, worst);
        if (s <= worst) table.offer(i, {s, side.first + j});
    };
    w.seeds.clear();
    if (!table.worst(i).found()) {
        const ProjectedOrder::Slab& home = order.slabs[order.slabNear(w.point[0])];
        lowestBounds(order, w.point.data(), home.begin, home.end, UINT32_MAX, table.k(),
                     tools.bounds, w);
        for (const std::uint32_t p : w.seeds) {
            measure(p);
            w.seeded[p] = 1;
        }
    }
    walkNearest(
        order, w.point.data(), tools.bounds, w.scratch, RowLimit(held.basis, table, i, norms),
        [&](std::uint32_t p, Bound) {
            if (!w.seeded[p]) measure(p);
        },
        ImagesAhead{side.bytes.data(), n});
    for (const std::uint32_t p : w.seeds) w.seeded[p] = 0;
    return measured;
}

using Passed = std::vector<std::pair<std::uint32_t, Neighbour>>;

// A worker's offers to other images' rows, and how many it may hold before it keeps only the
// best of each: twice what the last keeping left, so that keeping costs a constant share of
// each offer however many are kept.
struct Offers {
    Passed list;
    std::size_t keepAt = kPassedAtOnce;
};

// Keeps the k best offers to each image, dropping those that cannot enter its row.
void keepBest(Passed& passed, std::uint32_t k) {
    std::sort(passed.begin(), passed.end());
    Passed kept;
    for (std::size_t at = 0; at < passed.size();) {
        std::size_t end = at;
        while (end < passed.size() && passed[end].first == passed[at].first) ++end;
        kept.insert(
            kept.end(), passed.begin() + static_cast<std::ptrdiff_t>(at),
            passed.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(end, at + k)));
        at = end;
    }
    passed = std::move(kept);
}

struct Within {
    const BoundedHeld* held = nullptr;
    std::uint32_t seedSlabs = 0;
    const ProjectedOrder* order = nullptr;
    std::span<const std::uint8_t> bytes;  // the images in the order's positions
    // By position, so that a walk reads them in the order it meets candidates:
    std::vector<std::uint64_t> most;  // the k-th distance its image's seeds give
    std::vector<Bound> claim;         // the largest bound its image claims
    // The slabs its image's first guess answered for, whose pairs within its claim its row
    // has heard.
    std::vector<WalkedSlabs> seen;
};

WalkedSlabs seedWithin(const Within& within, const Tools& tools, std::uint32_t i,
                       NeighbourTable& table, Walker& w) {
    const ProjectedOrder& order = *within.order;
    const BoundedHeld& held = *within.held;
    const HeldImages& images = *held.images;
    const std::uint32_t at = order.position[i];
    const double norms = held.projected.norms[i] + held.projected.largestNorm;
    const std::uint32_t n = images.imageBytes;
    const std::uint8_t* a = within.bytes.data() + std::size_t{at} * n;
    const Coord* point = order.pointAt(at, w.point);
    const auto measure = [&](std::uint32_t p) {
        ++w.measured;
        const std::uint32_t j = order.image[p];
        const std::uint64_t worst = table.worst(i).squares;
        const std::uint64_t s =
            tools.distance(a, within.bytes.data() + std::size_t{p} * n, n, worst);
        if (s <= worst) table.offer(i, {s, j});
    };
    const ProjectedOrder::Slab& home = order.slabs[at / kSlabImages];
    lowestBounds(order, point, home.begin, home.end, at, table.k(), tools.bounds, w);
    for (const std::uint32_t p : w.seeds) measure(p);
    return walkNearest(
        order, point, tools.bounds, w.scratch, RowLimit(held.basis, table, i, norms),
        [&](std::uint32_t p, Bound) {
            if (p != at) measure(p);
        },
        ImagesAhead{within.bytes.data(), n}, within.seedSlabs);
}

void walkWithin(const Within& within, const Tools& tools, std::uint32_t i, NeighbourTable& table,
                Offers& offers, Walker& w) {
    const ProjectedOrder& order = *within.order;
    const BoundedHeld& held = *within.held;
    const HeldImages& images = *held.images;
    const std::uint32_t at = order.position[i];
    const double norms = held.projected.norms[i] + held.projected.largestNorm;
    const std::uint32_t n = images.imageBytes;
    const std::uint8_t* a = within.bytes.data() + std::size_t{at} * n;
    Bound need = boundLimit(held.basis, table.worst(i).squares, norms);
    const Bound mine = within.claim[at];
    // The slabs the first guess walked are passed over: the row heard their pairs then.
    walkNearest(
        order, order.pointAt(at, w.point), tools.bounds, w.scratch, [&] { return mine; },
        [&](std::uint32_t p, Bound bound) {
            const std::uint32_t j = order.image[p];
            // The other image walks to the pair too when it claims it and its first guess did
            // not walk this image's slab; then the smaller image measures it.
            const bool theirs = bound <= within.claim[p] && !within.seen[p].holds(at);
            if (j == i || (j < i && theirs)) return;
            const bool needed = bound <= need;
            if (!needed && !theirs) return;
            const std::uint64_t worst = table.worst(i).squares;
            const std::uint64_t most = within.most[p];
            const std::uint64_t s = tools.distance(a, within.bytes.data() + std::size_t{p} * n, n,
                                                   std::max(needed ? worst : 0, theirs ? most : 0));
            if (needed && s <= worst) {
                table.offer(i, {s, j});
                need = boundLimit(held.basis, table.worst(i).squares, norms);
            }
            if (theirs && s <= most) offers.list.push_back({j, {s, i}});
        },
        ImagesAhead{within.bytes.data(), n}, UINT32_MAX, within.seen[at]);
    if (offers.list.size() >= offers.keepAt) {
        keepBest(offers.list, table.k());
        offers.keepAt = std::max(kPassedAtOnce, 2 * offers.list.size());
    }
}

}  // namespace

bool boundsServe(const NeighbourSearch& search, const HeldImages& images) {
    return search.bounds && search.k > 0 && images.count > 0 && images.imageBytes > 0 &&
           images.imageBytes <= kMaxBoundedBytes;
}

BoundedHeld boundedHeld(const HeldImages& images, const NeighbourSearch& search) {
    BoundedHeld held{.images = &images,
                     .basis = basisOf(images.bytes, images.count, images.imageBytes),
                     .projected = {},
                     .order = {}};
    project(held.basis, images.bytes.data(), images.count, search.kernel, search.threads,
            held.projected);
    held.order = orderOf(held.projected, held.basis.dims);
    return held;
}

bool searchBlockBounded(const BoundedHeld& held, std::uint32_t first, std::span<std::uint8_t> block,
                        const NeighbourSearch& search, NeighbourTable& table,
                        const std::function<void(std::uint32_t rows)>& done) {
    const unsigned threads = std::max(1u, search.threads);
    const std::uint32_t n = held.images->imageBytes;
    const auto count = static_cast<std::uint32_t>(block.size() / n);
    Projected projected;
    project(held.basis, block.data(), count, search.kernel, threads, projected);
    const ProjectedOrder order = orderOf(projected, held.basis.dims);
    const ImagesInOrder inOrder(block, n, order);
    const BlockSide side{
        .first = first, .bytes = block, .largestNorm = projected.largestNorm, .order = &order};
    const Tools tools = toolsFor(search.kernel);
    std::vector<Walker> walkers(threads);
    for (Walker& w : walkers) w.seeded.assign(order.count, 0);
    // A sample of the rows searched first (their rows are then searched again, at no loss).
    const std::uint32_t rows = held.images->count, sample = std::min(kSampleRows, rows);
    std::uint64_t measured = 0;
    for (std::uint32_t s = 0; s < sample; ++s)
        measured += searchRow(held, side, tools, held.order.image[std::uint64_t{s} * rows / sample],
                              table, walkers[0]);
    if (measured * kPaysBelow > std::uint64_t{sample} * count) return false;
    inParts(
        held.images->count, threads,
        [&](std::uint32_t from, std::uint32_t to, unsigned t) {
            for (std::uint32_t p = from; p < to; ++p)
                searchRow(held, side, tools, held.order.image[p], table, walkers[t]);
        },
        done);
    return true;
}

namespace {

// Whether the first guesses measure few enough pairs, counted on a sample of them (in a set
// of one image repeated they measure every pair of every slab they walk). The sample's rows
// keep what they heard.
bool guessesPay(const Within& within, const Tools& tools, NeighbourTable& table, Walker& w) {
    const ProjectedOrder& order = *within.order;
    const std::uint32_t sample = std::min(kSampleRows, order.count);
    w.measured = 0;
    for (std::uint32_t s = 0; s < sample; ++s)
        seedWithin(within, tools, order.image[std::uint64_t{s} * order.count / sample], table, w);
    return w.measured * kPaysBelow <= std::uint64_t{sample} * order.count;
}

// Whether the claims leave few enough pairs, counted on a sample of the images' walks.
bool claimsPay(const Within& within, const Tools& tools, Walker& w) {
    const ProjectedOrder& order = *within.order;
    const std::uint32_t sample = std::min(kSampleRows, order.count);
    std::uint64_t claimed = 0;
    for (std::uint32_t s = 0; s < sample; ++s) {
        const auto at = static_cast<std::uint32_t>(std::uint64_t{s} * order.count / sample);
        const Bound mine = within.claim[at];
        walkNearest(
            order, order.pointAt(at, w.point), tools.bounds, w.scratch, [mine] { return mine; },
            [&](std::uint32_t, Bound) { ++claimed; }, ImagesAhead{});
    }
    return claimed * kPaysBelow <= std::uint64_t{sample} * order.count;
}

}  // namespace

std::optional<NeighbourTable> nearestWithinBounded(HeldImages& images,
                                                   const NeighbourSearch& search) {
    const unsigned threads = std::max(1u, search.threads);
    const BoundedHeld held = boundedHeld(images, search);
    const ProjectedOrder& order = held.order;
    const Tools tools = toolsFor(search.kernel);
    NeighbourTable table(images.count, search.k);
    std::vector<Walker> walkers(threads);
    const ImagesInOrder inOrder(images.bytes, images.imageBytes, order);
    Within within{.held = &held,
                  .seedSlabs = search.seedSlabs,
                  .order = &order,
                  .bytes = images.bytes,
                  .most = {},
                  .claim = {},
                  .seen = std::vector<WalkedSlabs>(images.count)};
    if (!guessesPay(within, tools, table, walkers[0])) return std::nullopt;
    inParts(
        images.count, threads,
        [&](std::uint32_t from, std::uint32_t to, unsigned t) {
            for (std::uint32_t p = from; p < to; ++p)
                within.seen[p] = seedWithin(within, tools, order.image[p], table, walkers[t]);
        },
        nullptr);
    within.most.resize(images.count);
    within.claim.resize(images.count);
    for (std::uint32_t i = 0; i < images.count; ++i) {
        const std::uint32_t at = order.position[i];
        within.most[at] = table.worst(i).squares;
        within.claim[at] = boundLimit(held.basis, within.most[at],
                                      held.projected.norms[i] + held.projected.largestNorm);
    }
    if (!claimsPay(within, tools, walkers[0])) return std::nullopt;
    std::vector<Offers> passed(threads);
    inParts(
        images.count, threads,
        [&](std::uint32_t from, std::uint32_t to, unsigned t) {
            for (std::uint32_t p = from; p < to; ++p)
                walkWithin(within, tools, order.image[p], table, passed[t], walkers[t]);
        },
        [&](std::uint32_t rows) {
            // Between parts no worker runs: the offers go to their rows.
            for (Offers& offers : passed) {
                for (const auto& [j, n] : offers.list) table.offer(j, n);
                offers = {};
            }
            tell(search.progress, rows, images.count);
        });
    return table;
}

}  // namespace tesselo
