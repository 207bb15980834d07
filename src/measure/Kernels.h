// The kernels of the searches, one for each level of x86-64 processors, chosen at run time:
// every kernel gives the same exact answer, each as fast as its instructions allow.
// TESSELO_KERNEL forces one, for tests and benchmarks.
#pragma once

#include "basics/Result.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tesselo {

enum class Kernel {
    Baseline,    // any processor: plain loops the compiler vectorises for the baseline
    Avx2,        // 16-bit multiply-adds on 256 bits
    AvxVnni,     // 8-bit dot products on 256 bits
    Avx512Vnni,  // 8-bit dot products on 512 bits
};

// As TESSELO_KERNEL names it: baseline, avx2, avx-vnni, avx512-vnni.
std::string_view kernelName(Kernel kernel);

// Whether this processor (and its system) runs the kernel's instructions.
bool kernelRunsHere(Kernel kernel);
// Every kernel that runs here, the baseline first.
std::vector<Kernel> kernelsHere();
// The fastest kernel that runs here.
Kernel bestKernel();

// The kernel TESSELO_KERNEL forces; unset or empty, `otherwise`. A name that is no kernel,
// or one this processor cannot run, is refused (Usage) in words.
Result<Kernel> kernelFromSetting(Kernel otherwise);
// The kernel a setting's text names, of the kernels that run (a processor's, or a test's).
Result<Kernel> kernelNamed(std::string_view setting, const std::vector<Kernel>& here);

// The sum of the squared byte differences of two images of n bytes; given up (returning
// more than `limit`) once past it, so exact whenever it is at most `limit`.
using DistanceFunction = std::uint64_t (*)(const std::uint8_t* a, const std::uint8_t* b,
                                           std::size_t n, std::uint64_t limit);
DistanceFunction distanceFunction(Kernel kernel);

}  // namespace tesselo
