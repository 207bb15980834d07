// The margin, stated: with u = 2^-24, a float projection of an image of n bytes differs
// from the exact projection (of the same float directions) by at most sqrt(dims) (n + 4) u
// times its centred norm (`slack`); the float rows lengthen a vector by at most `stretch`
// (Gershgorin's bound on their Gram matrix, in exact double products). A coordinate rounded
// to whole steps, and kept within kCoordSteps, moves a difference by at most one step (one
// half at each end; keeping within a range only shortens it), so the difference of two
// projections in steps is at most their distance in steps plus sqrt(dims). The sum of
// squares in steps is exact. A pair is passed over only when its bound, less all of this,
// exceeds the limit by 1e-3 more: never when it could tie or enter.
#include "measure/Projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <random>

namespace tesselo {
namespace {

// Images the directions are found from, and what their sample may take in doubles.
constexpr std::uint32_t kSample = 1000;
constexpr std::uint64_t kSampleBytes = 16 << 20;
constexpr std::uint32_t kIterations = 6;  // of the subspace iteration
constexpr std::uint32_t kVector = 16;     // floats of the widest vector
constexpr double kDistanceMargin = 1e-3;

using V4 = float __attribute__((vector_size(16)));
using V8 = float __attribute__((vector_size(32)));
using V16 = float __attribute__((vector_size(64)));

std::uint32_t padded(std::uint32_t n) {
    return (n + kVector - 1) / kVector * kVector;
}

// Columns of q (n x m, column-major) made orthonormal, twice for accuracy; a column that
// vanishes (the sample spans fewer directions) is drawn afresh.
void orthonormalise(std::vector<double>& q, std::uint32_t n, std::uint32_t m,
                    std::mt19937& random) {
    std::normal_distribution<double> normal;
    for (std::uint32_t c = 0; c < m; ++c) {
        double* col = q.data() + std::size_t{c} * n;
        for (int attempt = 0;; ++attempt) {
            for (int pass = 0; pass < 2; ++pass)
                for (std::uint32_t p = 0; p < c; ++p) {
                    const double* prev = q.data() + std::size_t{p} * n;
                    double dot = 0;
                    for (std::uint32_t t = 0; t < n; ++t) dot += prev[t] * col[t];
                    for (std::uint32_t t = 0; t < n; ++t) col[t] -= dot * prev[t];
                }
            double norm = 0;
            for (std::uint32_t t = 0; t < n; ++t) norm += col[t] * col[t];
            norm = std::sqrt(norm);
            if (norm > 1e-9 || attempt > 8) {
                for (std::uint32_t t = 0; t < n; ++t) col[t] /= std::max(norm, 1e-300);
                break;
            }
            for (std::uint32_t t = 0; t < n; ++t) col[t] = normal(random);
        }
    }
}

// out[c] = x . column c of q (n x m, column-major), four columns at a time so that the four
// sums do not wait on each other; each is summed in the order of t.
void dotsWithColumns(const double* x, const std::vector<double>& q, std::uint32_t n,
                     std::uint32_t m, double* out) {
    std::uint32_t c = 0;
    for (; c + 4 <= m; c += 4) {
        const double* q0 = q.data() + std::size_t{c} * n;
        double d0 = 0, d1 = 0, d2 = 0, d3 = 0;
        for (std::uint32_t t = 0; t < n; ++t) {
            d0 += x[t] * q0[t];
            d1 += x[t] * q0[n + t];
            d2 += x[t] * q0[2 * std::size_t{n} + t];
            d3 += x[t] * q0[3 * std::size_t{n} + t];
        }
        out[c] = d0;
        out[c + 1] = d1;
        out[c + 2] = d2;
        out[c + 3] = d3;
    }
    for (; c < m; ++c) {
        const double* col = q.data() + std::size_t{c} * n;
        double dot = 0;
        for (std::uint32_t t = 0; t < n; ++t) dot += x[t] * col[t];
        out[c] = dot;
    }
}

// The leading directions of the sample's spread: q <- orthonormal(X^T X q), repeated.
std::vector<double> leadingDirections(const std::vector<double>& sample, std::uint32_t rows,
                                      std::uint32_t n, std::uint32_t m) {
    std::mt19937 random(12345);
    std::normal_distribution<double> normal;
    std::vector<double> q(std::size_t{n} * m);
    for (double& v : q) v = normal(random);
    orthonormalise(q, n, m, random);
    std::vector<double> xq(std::size_t{rows} * m);
    for (std::uint32_t it = 0; it < kIterations; ++it) {
        for (std::uint32_t r = 0; r < rows; ++r)
            dotsWithColumns(sample.data() + std::size_t{r} * n, q, n, m,
                            xq.data() + std::size_t{r} * m);
        std::fill(q.begin(), q.end(), 0.0);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const double* x = sample.data() + std::size_t{r} * n;
            for (std::uint32_t c = 0; c < m; ++c) {
                const double w = xq[std::size_t{r} * m + c];
                double* col = q.data() + std::size_t{c} * n;
                for (std::uint32_t t = 0; t < n; ++t) col[t] += w * x[t];
            }
        }
        orthonormalise(q, n, m, random);
    }
    return q;
}

// How much longer the float rows may make a vector: sqrt of Gershgorin's bound on the
// largest eigenvalue of their Gram matrix, whose entries are sums of exact products.
double stretchOf(const Basis& b) {
    double worst = 0;
    for (std::uint32_t r = 0; r < b.dims; ++r) {
        double row = 0;
        for (std::uint32_t c = 0; c < b.dims; ++c) {
            double dot = 0;
            for (std::uint32_t t = 0; t < b.imageBytes; ++t)
                dot += double{b.rows[std::size_t{r} * b.paddedBytes + t]} *
                       double{b.rows[std::size_t{c} * b.paddedBytes + t]};
            row += std::abs(dot - (r == c ? 1.0 : 0.0));
        }
        worst = std::max(worst, row);
    }
    return std::sqrt(1 + worst + 1e-9) * (1 + 1e-12);
}

Coord inSteps(const Basis& basis, float coordinate) {
    const double steps = std::nearbyint(static_cast<double>(coordinate) / basis.step);
    return static_cast<Coord>(std::clamp(steps, double{-kCoordSteps}, double{kCoordSteps}));
}

template <typename V>
inline __attribute__((always_inline)) void projectBody(const Basis& basis,
                                                       const std::uint8_t* bytes,
                                                       std::uint32_t from, std::uint32_t to,
                                                       Projected& out) {
    constexpr std::uint32_t w = sizeof(V) / sizeof(float);
    const std::uint32_t n = basis.imageBytes, wide = basis.paddedBytes;
    std::vector<float> x(wide, 0.0f);
    for (std::uint32_t j = from; j < to; ++j) {
        const std::uint8_t* image = bytes + std::size_t{j} * n;
        double norm = 0;
        for (std::uint32_t t = 0; t < n; ++t) {
            const double exact = static_cast<double>(image[t]) - double{basis.mean[t]};
            norm += exact * exact;
            x[t] = static_cast<float>(exact);
        }
        out.norms[j] = std::sqrt(norm) * (1 + 1e-12);
        for (std::uint32_t d = 0; d < basis.dims; ++d) {
            const float* row = basis.rows.data() + std::size_t{d} * wide;
            V acc{};
            for (std::uint32_t t = 0; t < wide; t += w) {
                V p, v;
                std::memcpy(&p, row + t, sizeof(V));
                std::memcpy(&v, x.data() + t, sizeof(V));
                acc += p * v;
            }
            float sum = 0;
            for (std::uint32_t l = 0; l < w; ++l) sum += acc[l];
            out.coords[out.index(d, j)] = inSteps(basis, sum);
        }
    }
}

void projectBaseline(const Basis& b, const std::uint8_t* bytes, std::uint32_t from,
                     std::uint32_t to, Projected& out) {
    projectBody<V4>(b, bytes, from, to, out);
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void projectAvx2(const Basis& b, const std::uint8_t* bytes,
                                                     std::uint32_t from, std::uint32_t to,
                                                     Projected& out) {
    projectBody<V8>(b, bytes, from, to, out);
}
__attribute__((target("avx512f,avx512bw"))) void projectAvx512(const Basis& b,
                                                               const std::uint8_t* bytes,
                                                               std::uint32_t from, std::uint32_t to,
                                                               Projected& out) {
    projectBody<V16>(b, bytes, from, to, out);
}
#endif

using ProjectFunction = void (*)(const Basis&, const std::uint8_t*, std::uint32_t, std::uint32_t,
                                 Projected&);

ProjectFunction projectFunction(Kernel kernel) {
#if defined(__x86_64__)
    if (kernel == Kernel::Avx512Vnni && kernelRunsHere(kernel)) return projectAvx512;
    if (kernel != Kernel::Baseline && kernelRunsHere(kernel)) return projectAvx2;
#endif
    (void)kernel;
    return projectBaseline;
}

}  // namespace

Basis basisOf(std::span<const std::uint8_t> bytes, std::uint32_t count, std::uint32_t imageBytes) {
    Basis b;
    const std::uint32_t n = imageBytes;
    if (n == 0 || count == 0) return b;
    const auto imageAt = [&](std::uint32_t i) { return bytes.data() + std::size_t{i} * n; };
    b.dims = std::min(kBoundDims, n);
    b.imageBytes = n;
    b.paddedBytes = padded(n);
    std::vector<double> mean(n, 0.0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* image = imageAt(i);
        for (std::uint32_t t = 0; t < n; ++t) mean[t] += image[t];
    }
    b.mean.assign(b.paddedBytes, 0.0f);
    for (std::uint32_t t = 0; t < n; ++t) b.mean[t] = static_cast<float>(mean[t] / count);
    // Evenly spaced images of the set, centred.
    const auto rows = static_cast<std::uint32_t>(std::max<std::uint64_t>(
        1, std::min<std::uint64_t>({std::uint64_t{kSample}, std::uint64_t{count},
                                    kSampleBytes / (8 * std::uint64_t{n})})));
    std::vector<double> sample(std::size_t{rows} * n);
    double largest = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t* image =
            imageAt(static_cast<std::uint32_t>(std::uint64_t{r} * count / rows));
        double norm = 0;
        for (std::uint32_t t = 0; t < n; ++t) {
            const double centred = image[t] - double{b.mean[t]};
            sample[std::size_t{r} * n + t] = centred;
            norm += centred * centred;
        }
        largest = std::max(largest, norm);
    }
    // A coordinate is at most the norm; half as much again for images past the sample's.
    b.step = std::max(1.5 * std::sqrt(largest), 1.0) / kCoordSteps;
    const std::vector<double> q = leadingDirections(sample, rows, n, b.dims);
    b.rows.assign(std::size_t{b.dims} * b.paddedBytes, 0.0f);
    for (std::uint32_t d = 0; d < b.dims; ++d)
        for (std::uint32_t t = 0; t < n; ++t)
            b.rows[std::size_t{d} * b.paddedBytes + t] =
                static_cast<float>(q[std::size_t{d} * n + t]);
    b.stretch = stretchOf(b);
    b.slack = std::sqrt(static_cast<double>(b.dims)) * (static_cast<double>(n) + 4) *
              std::ldexp(1.0, -24) * 1.1;
    return b;
}

void project(const Basis& basis, const std::uint8_t* bytes, std::uint32_t count, Kernel kernel,
             unsigned threads, Projected& projected) {
    projected.count = count;
    projected.stride = padded(count + kVector);  // a whole vector may be read past the last
    projected.coords.assign(std::size_t{dimPairs(basis.dims)} * 2 * projected.stride, 0);
    projected.norms.assign(count, 0.0);
    const ProjectFunction run = projectFunction(kernel);
    threads = std::max(1u, std::min<unsigned>(threads, std::max<std::uint32_t>(count, 1)));
    std::vector<std::future<void>> running;
    for (unsigned t = 0; t < threads; ++t) {
        const auto from = static_cast<std::uint32_t>(std::uint64_t{count} * t / threads);
        const auto to = static_cast<std::uint32_t>(std::uint64_t{count} * (t + 1) / threads);
        running.push_back(std::async(std::launch::async,
                                     [&, from, to] { run(basis, bytes, from, to, projected); }));
    }
    for (auto& r : running) r.wait();
    for (auto& r : running) r.get();
    projected.largestNorm = 0;
    for (const double norm : projected.norms)
        projected.largestNorm = std::max(projected.largestNorm, norm);
}

Bound boundLimit(const Basis& basis, std::uint64_t squares, double norms) {
    if (squares == UINT64_MAX) return kNoLimit;
    const double reach =
        basis.stretch * (std::sqrt(static_cast<double>(squares)) + kDistanceMargin) +
        basis.slack * norms;
    const double steps =
        (reach / basis.step + std::sqrt(static_cast<double>(basis.dims))) * (1 + 1e-9);
    return static_cast<Bound>(std::min(std::ceil(steps * steps), double{kNoLimit}));
}

}  // namespace tesselo
