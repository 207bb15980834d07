// Which kernels run here is read from the processor (cpuid) and from the system (xgetbv:
// whether it saves the wide registers), never assumed from the build, so that a kernel is
// refused in words rather than ending in an illegal instruction. The distance kernels take
// byte differences as |a - b| (saturating subtractions both ways), squared and summed in
// 32-bit lanes a part of 256 bytes at a time: 256 x 255^2 fits any lane.
#include "measure/Kernels.h"

#include "measure/SquaredDistance.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
// Computes the squared distance of two byte arrays by one of several routines and picks one the
// processor can run. featuresHere is asked through kernelRunsHere, whose answer feeds kernelsHere,
// bestKernel and distanceFunction. The environment can choose instead, through kernelFromSetting
// and kernelNamed. distanceFunction hands out a plain pointer, so a caller can choose once and
// call it many times. The vector routines work alike: sum a part, add it to a 64-bit total, stop
// once past the limit. Off x86-64 only the baseline is compiled.
#define TESSELO_X86_KERNELS 1
#endif

namespace tesselo {
namespace {

// The order matters: kernelsHere keeps it and bestKernel takes the last one that runs, so a faster
// kernel belongs after a slower one.
constexpr std::array kAll{Kernel::Baseline, Kernel::Avx2, Kernel::AvxVnni, Kernel::Avx512Vnni};
// A multiple of both 32 and 64, so only the final part can be cut short. A larger part would test
// the limit less often and bring the lanes nearer to overflow.
constexpr std::size_t kPart = 256;

std::uint64_t distanceBaseline(const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                               std::uint64_t limit) {
    return squaredDistance(a, b, n, limit);
}

#if TESSELO_X86_KERNELS
// Everything starts false, so an early return from featuresHere leaves the baseline alone.
struct Features {
    bool avx2 = false;
    bool avxVnni = false;
    bool avx512Vnni = false;
};

// Reads extended control register 0, which comes back in two halves. The instruction faults unless
// the system has enabled it, so featuresHere must see the OSXSAVE bit first.
std::uint64_t savedStates() {
    std::uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

Features featuresHere() {
    Features f;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
    const bool osSaves = (ecx >> 27 & 1) != 0;  // OSXSAVE: xgetbv may be asked
    // Bit 28 is AVX itself, without which the later levels make no sense.
    if (!osSaves || (ecx >> 28 & 1) == 0) return f;
    // The projections of every level past the baseline multiply and add in one step.
    const bool fma = (ecx >> 12 & 1) != 0;
    const std::uint64_t states = savedStates();
    const bool ymm = (states & 0x6) == 0x6;    // SSE and AVX state
    const bool zmm = (states & 0xE6) == 0xE6;  // and the AVX-512 opmask and upper registers
    // This call overwrites all four registers, which is why fma was taken from ecx before it.
    if (!ymm || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return f;
    // Each level is checked whole, every feature its code is built for: a later level also
    // runs the earlier levels' helpers.
    f.avx2 = fma && (ebx >> 5 & 1) != 0;
    // The foundation, byte-and-word and vector-length parts of AVX-512, all three required.
    const bool avx512 = (ebx >> 16 & 1) != 0 && (ebx >> 30 & 1) != 0 && (ebx >> 31 & 1) != 0;
    f.avx512Vnni = f.avx2 && zmm && avx512 && (ecx >> 11 & 1) != 0;
    // Asked last, because it overwrites the ebx and ecx that the lines above read. AVX-VNNI is
    // reported in eax of subleaf 1, apart from its AVX-512 counterpart.
    if (__get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx)) f.avxVnni = f.avx2 && (eax >> 4 & 1) != 0;
    return f;
}

// Folds eight 32-bit lanes to four, then two, and adds those in 64 bits. Lanes 1 to 8 give 6, 8,
// 10, 12, then 16 and 20, then 36. The folds are 32-bit additions, so the whole sum must fit in 32
// bits; a full part reaches at most 256 x 65025 = 16646400. The unsigned casts keep a high top bit
// from being read as a sign.
__attribute__((target("avx2"))) std::uint64_t sumLanes(__m256i v) {
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
    return std::uint32_t(_mm_cvtsi128_si32(quarter)) +
           std::uint64_t{std::uint32_t(_mm_extract_epi32(quarter, 1))};
}

std::uint64_t tailOf(const std::uint8_t* a, const std::uint8_t* b, std::size_t from,
                     std::size_t to) {
    std::uint64_t total = 0;
    for (std::size_t k = from; k < to; ++k) {
        const int d = int{a[k]} - int{b[k]};
        total += static_cast<std::uint64_t>(d * d);
    }
    return total;
}

// The bytes [from, to) past the 32-byte parts: 16 at once, then one by one.
__attribute__((target("avx2"))) std::uint64_t tail256(const std::uint8_t* a, const std::uint8_t* b,
                                                      std::size_t from, std::size_t to) {
    std::uint64_t total = 0;
    // Fewer than 32 bytes come in, so one step of 16 is enough: 18 bytes are taken as 16 here and
    // 2 in tailOf.
    if (to - from >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + from));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + from));
        const __m256i d =
            _mm256_cvtepu8_epi16(_mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)));
        total = sumLanes(_mm256_madd_epi16(d, d));
        from += 16;
    }
    return total + tailOf(a, b, from, to);
}

// |a - b| of 32 bytes, as two vectors of 16-bit lanes.
__attribute__((target("avx2"))) void differences256(const std::uint8_t* a, const std::uint8_t* b,
                                                    __m256i& low, __m256i& high) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    // A saturating subtraction gives 0 where the result would be negative, so one of the two holds
    // the difference and the other 0: for 3 and 10 they are 0 and 7, joined to 7.
    const __m256i d = _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x));
    // Pairing each byte with a zero widens it without a sign. The unpacking works within each
    // 128-bit half, so the lanes are not in byte order, which does not matter to a sum.
    low = _mm256_unpacklo_epi8(d, _mm256_setzero_si256());
    high = _mm256_unpackhi_epi8(d, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) std::uint64_t distanceAvx2(const std::uint8_t* a,
                                                           const std::uint8_t* b, std::size_t n,
                                                           std::uint64_t limit) {
    // For n = 300, whole is 288: the parts are [0, 256) and [256, 288), and tail256 takes the last
    // 12 bytes.
    const std::size_t whole = n / 32 * 32;
    std::uint64_t total = 0;
    for (std::size_t start = 0; start < whole; start += kPart) {
        const std::size_t end = std::min(whole, start + kPart);
        __m256i sum = _mm256_setzero_si256();
        for (std::size_t k = start; k < end; k += 32) {
            __m256i low, high;
            differences256(a + k, b + k, low, high);
            // madd squares the 16-bit lanes and adds neighbours, so each 32-bit lane gains four
            // squares per 32 bytes, 32 in a full part: at most 2080800.
            sum = _mm256_add_epi32(
                sum, _mm256_add_epi32(_mm256_madd_epi16(low, low), _mm256_madd_epi16(high, high)));
        }
        total += sumLanes(sum);
        // Tested once a part, to keep the inner loop free of branches on the total. A total equal
        // to the limit goes on, since only one past it may be given up.
        if (total > limit) return total;
    }
    return total + tail256(a, b, whole, n);
}

__attribute__((target("avx2,avxvnni"))) std::uint64_t distanceAvxVnni(const std::uint8_t* a,
                                                                      const std::uint8_t* b,
                                                                      std::size_t n,
                                                                      std::uint64_t limit) {
    const std::size_t whole = n / 32 * 32;
    std::uint64_t total = 0;
    for (std::size_t start = 0; start < whole; start += kPart) {
        const std::size_t end = std::min(whole, start + kPart);
        __m256i sum = _mm256_setzero_si256();
        for (std::size_t k = start; k < end; k += 32) {
            __m256i low, high;
            differences256(a + k, b + k, low, high);
            // Each dpwssd does the multiply, the pairwise add and the add into sum in one
            // instruction; otherwise the loop is that of distanceAvx2.
            sum = _mm256_dpwssd_avx_epi32(_mm256_dpwssd_avx_epi32(sum, low, low), high, high);
        }
        total += sumLanes(sum);
        if (total > limit) return total;
    }
    return total + tail256(a, b, whole, n);
}

__attribute__((target("avx512f,avx512bw,avx512vnni"))) std::uint64_t distanceAvx512Vnni(
    const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint64_t limit) {
    std::uint64_t total = 0;
    // The last part may end in fewer than 64 bytes, read under a mask (never past n).
    for (std::size_t start = 0; start < n; start += kPart) {
        const std::size_t end = std::min(n, start + kPart);
        __m512i sum = _mm512_setzero_si512();
        for (std::size_t k = start; k < end; k += 64) {
            // With 10 bytes left the mask is (1 << 10) - 1, the low ten bits. A full block has its
            // own case because shifting a 64-bit value by 64 is undefined. Bytes outside the mask
            // are not read and count as 0 in both x and y, so they add nothing.
            const __mmask64 in = end - k >= 64 ? ~__mmask64{0} : (__mmask64{1} << (end - k)) - 1;
            const __m512i x = _mm512_maskz_loadu_epi8(in, a + k);
            const __m512i y = _mm512_maskz_loadu_epi8(in, b + k);
            const __m512i d = _mm512_or_si512(_mm512_subs_epu8(x, y), _mm512_subs_epu8(y, x));
            const __m512i low = _mm512_unpacklo_epi8(d, _mm512_setzero_si512());
            const __m512i high = _mm512_unpackhi_epi8(d, _mm512_setzero_si512());
            sum = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(sum, low, low), high, high);
        }
        // The two 256-bit halves are added first, so that sumLanes serves here as well.
        const __m256i half = _mm256_add_epi32(_mm512_maskz_extracti64x4_epi64(0xFF, sum, 0),
                                              _mm512_maskz_extracti64x4_epi64(0xFF, sum, 1));
        total += sumLanes(half);
        if (total > limit) return total;
    }
    return total;
}
#endif

}  // namespace

std::string_view kernelName(Kernel kernel) {
    switch (kernel) {
        case Kernel::Baseline:
            return "baseline";
        case Kernel::Avx2:
            return "avx2";
        case Kernel::AvxVnni:
            return "avx-vnni";
        case Kernel::Avx512Vnni:
            return "avx512-vnni";
    }
    return "baseline";  // not reached: every kernel is listed above
}

bool kernelRunsHere(Kernel kernel) {
#if TESSELO_X86_KERNELS
    // The processor is asked on the first call only; the language makes this initialisation safe
    // between threads.
    static const Features here = featuresHere();
    switch (kernel) {
        case Kernel::Baseline:
            return true;
        case Kernel::Avx2:
            return here.avx2;
        case Kernel::AvxVnni:
            return here.avxVnni;
        case Kernel::Avx512Vnni:
            return here.avx512Vnni;
    }
    return false;
#else
    return kernel == Kernel::Baseline;
#endif
}

std::vector<Kernel> kernelsHere() {
    std::vector<Kernel> here;
    for (const Kernel k : kAll)
        if (kernelRunsHere(k)) here.push_back(k);
    return here;
}

Kernel bestKernel() {
    // back() needs a non-empty list, which holds because kernelRunsHere accepts the baseline
    // everywhere.
    return kernelsHere().back();
}

Result<Kernel> kernelFromSetting(Kernel otherwise) {
    const char* setting = std::getenv("TESSELO_KERNEL");
    if (!setting || !*setting) return otherwise;
    return kernelNamed(setting, kernelsHere());
}

Result<Kernel> kernelNamed(std::string_view setting, const std::vector<Kernel>& here) {
    // Built before the search, since both refusals below tell the user which kernels would work.
    std::string runs;
    for (const Kernel k : here) runs += (runs.empty() ? "" : ", ") + std::string(kernelName(k));
    const std::string named = "TESSELO_KERNEL=" + std::string(setting);
    for (const Kernel k : kAll) {
        if (kernelName(k) != setting) continue;
        // A known name missing from `here` gets its own message, so that a processor's limit is
        // not mistaken for a misspelling.
        if (std::find(here.begin(), here.end(), k) == here.end())
            return {Outcome::Usage,
                    named + ": this processor cannot run that kernel; it runs " + runs};
        return k;
    }
    return {Outcome::Usage, named +
                                ": no such kernel; it takes baseline, avx2, avx-vnni or "
                                "avx512-vnni (this processor runs " +
                                runs + ")"};
}

DistanceFunction distanceFunction(Kernel kernel) {
#if TESSELO_X86_KERNELS
    // A kernel that cannot run here gets the baseline instead of an error; a caller that wants a
    // refusal gets it from kernelNamed.
    if (!kernelRunsHere(kernel)) return distanceBaseline;
    switch (kernel) {
        case Kernel::Baseline:
            return distanceBaseline;
        case Kernel::Avx2:
            return distanceAvx2;
        case Kernel::AvxVnni:
            return distanceAvxVnni;
        case Kernel::Avx512Vnni:
            return distanceAvx512Vnni;
    }
#else
    (void)kernel;
#endif
    return distanceBaseline;
}

}  // namespace tesselo
