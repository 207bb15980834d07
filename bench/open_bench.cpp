// Opening a held set against reading the same file with one plain read.
#include "idx/IdxReader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace {

const std::string kTestImages = std::string(TESSELO_SAMPLES) + "/t10k-images.idx";

void PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        const int fd = ::open(kTestImages.c_str(), O_RDONLY);
        if (fd < 0) {
            state.SkipWithError("the sample set is not unpacked; run scripts/setup.sh");
            return;
        }
        struct stat info {};
        ::fstat(fd, &info);
        // Allocated inside the loop, so each round pays for its own buffer, but left unfilled:
        // zeroing the bytes first would add a pass over memory that the read then overwrites.
        auto buffer =
            std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(info.st_size));
        benchmark::DoNotOptimize(::read(fd, buffer.get(), static_cast<std::size_t>(info.st_size)));
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    // A round covers the 16-byte header and 10,000 images of 784 bytes: 16 + 7,840,000 = 7,840,016
    // bytes.
    state.SetBytesProcessed(state.iterations() * 7840016);
}

void OpenHeldSet(benchmark::State& state) {
    for (auto _ : state) {
        tesselo::IdxLoad load = tesselo::readIdxFile(kTestImages);
        // Acceptance alone is not enough: data() below goes through ImageData, so a null one ends
        // the run here with an error.
        if (!load.accepted() || !load.ImageData) {
            state.SkipWithError("the sample set did not open; run scripts/setup.sh");
            return;
        }
        benchmark::DoNotOptimize(load.ImageData->data());
    }
    state.SetBytesProcessed(state.iterations() * 7840016);
}

}  // namespace

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenHeldSet)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
