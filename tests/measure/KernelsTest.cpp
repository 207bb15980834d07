// The searches' kernels: which run is read from the processor as the system reports it,
// every distance kernel measures exactly what the baseline measures (or says it is past
// the limit), and TESSELO_KERNEL is refused in words for a name that is no kernel or one
// the processor cannot run.
#include "measure/Kernels.h"
#include "measure/SquaredDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using namespace tesselo;

namespace {

// Looks the kernel up in kernelsHere, the list that the tests below also take their kernels from.
bool runs(Kernel kernel) {
    const auto here = kernelsHere();
    return std::find(here.begin(), here.end(), kernel) != here.end();
}

}  // namespace

TEST(Kernels, TheKernelsThatRunAreThoseTheProcessorReports) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // rfind from position 0 asks whether the line starts with "flags". The loop stops at the first
    // such line, so one processor's flags stand for all of them.
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
    }
    // Where the file cannot be opened the line stays empty, and the test is skipped instead of
    // failed.
    if (line.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags here";
    std::istringstream words(line.substr(line.find(':') + 1));
    std::vector<std::string> flags;
    for (std::string w; words >> w;) flags.push_back(w);
    // Whole words are compared. A search in the line's text would find a flag inside a longer one,
    // as avx in avx2.
    const auto has = [&](const char* flag) {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
    };
    EXPECT_TRUE(runs(Kernel::Baseline));
    EXPECT_EQ(runs(Kernel::Avx2), has("avx2"));
    EXPECT_EQ(runs(Kernel::AvxVnni), has("avx2") && has("avx_vnni"));
    // All four flags are needed together; a processor with only some of them must not be given
    // this kernel.
    EXPECT_EQ(runs(Kernel::Avx512Vnni),
              has("avx512f") && has("avx512bw") && has("avx512vl") && has("avx512_vnni"));
    // This relies on the order of kernelsHere: the best kernel stands last.
    EXPECT_EQ(bestKernel(), kernelsHere().back());
}

TEST(Kernels, EveryDistanceKernelMeasuresWhatTheBaselineMeasures) {
    // Sizes about the vector widths (16, 32, 64) and the parts of 256 bytes, each byte pattern
    // at three limits: none, the distance itself (exact), one below it (past the limit).
    std::mt19937 random(7);
    for (const std::size_t n : {0u, 1u, 15u, 16u, 31u, 32u, 33u, 47u, 48u, 63u, 64u, 65u, 111u,
                                255u, 256u, 257u, 784u, 1000u, 16385u}) {
        // Zeros against 255s give the largest square for every byte, 65025, which puts the most
        // strain on the sums: 1,065,434,625 at 16385 bytes.
        std::vector<std::uint8_t> a(n), b(n), zeros(n, 0), full(n, 255);
        for (std::size_t k = 0; k < n; ++k) {
            a[k] = static_cast<std::uint8_t>(random());
            b[k] = static_cast<std::uint8_t>(random());
        }
        // The extremes are given in both orders, so that a difference is tried with either sign.
        // The last pair is one image against itself, at distance 0.
        const std::pair<const std::uint8_t*, const std::uint8_t*> patterns[] = {
            {a.data(), b.data()},
            {zeros.data(), full.data()},
            {full.data(), zeros.data()},
            {a.data(), a.data()}};
        for (const Kernel kernel : kernelsHere()) {
            const DistanceFunction distance = distanceFunction(kernel);
            for (const auto& [x, y] : patterns) {
                const std::uint64_t exact = squaredDistance(x, y, n);
                const std::string what = std::string(kernelName(kernel)) + ", " +
                                         std::to_string(n) + " bytes, " + std::to_string(exact);
                EXPECT_EQ(distance(x, y, n, UINT64_MAX), exact) << what;
                // The limit itself still counts as within: a distance equal to it must come back
                // exact.
                EXPECT_EQ(distance(x, y, n, exact), exact) << what;
                // At a distance of 0 there is no lower limit to try: 0 - 1 would wrap round to the
                // largest number.
                if (exact > 0) {
                    // Past the limit only "greater than the limit" is promised, as a kernel may
                    // stop early. For a distance of 10 and a limit of 9, any result from 10 up
                    // will do.
                    EXPECT_GT(distance(x, y, n, exact - 1), exact - 1) << what;
                }
            }
        }
    }
}

TEST(Kernels, TheSettingNamesAKernelThatRunsOrIsRefusedInWords) {
    // A fixed list in place of kernelsHere, so the same names are taken and refused on every
    // machine.
    const std::vector<Kernel> avx2Only{Kernel::Baseline, Kernel::Avx2};
    struct Case {
        const char* setting;
        bool taken;
        // Compared only when the setting is taken; in the refused cases it has no effect.
        Kernel kernel;
        const char* says;
    };
    const Case cases[] = {
        {"baseline", true, Kernel::Baseline, ""},
        {"avx2", true, Kernel::Avx2, ""},
        {"avx-vnni", false, Kernel::AvxVnni,
         "TESSELO_KERNEL=avx-vnni: this processor cannot run that kernel; it runs baseline, avx2"},
        {"avx512-vnni", false, Kernel::Avx512Vnni,
         "TESSELO_KERNEL=avx512-vnni: this processor cannot run that kernel; it runs baseline, "
         "avx2"},
        {"AVX2", false, Kernel::Avx2,
         "TESSELO_KERNEL=AVX2: no such kernel; it takes baseline, avx2, avx-vnni or avx512-vnni "
         "(this processor runs baseline, avx2)"},
        {"avx512", false, Kernel::Avx512Vnni, "TESSELO_KERNEL=avx512: no such kernel"},
    };
    for (const Case& c : cases) {
        const Result<Kernel> kernel = kernelNamed(c.setting, avx2Only);
        EXPECT_EQ(kernel.ok(), c.taken) << c.setting;
        if (kernel.ok()) {
            EXPECT_EQ(*kernel, c.kernel) << c.setting;
            continue;
        }
        const Result<void>& r = kernel.error();
        EXPECT_EQ(r.outcome, Outcome::Usage) << c.setting;
        // The message must begin with this text but may go on after it, so the last case gives
        // only the start.
        EXPECT_EQ(r.message.rfind(c.says, 0), 0u) << r.message;
    }
}
