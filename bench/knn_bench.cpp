// knn and dups against their floors, whole processes in the same run, once for each kernel
// the processor runs (TESSELO_KERNEL forced in the child): the Fashion-MNIST test images
// against the training images at K = 10 and K = 100 (the figure is a multiple of
// `gzip -dc` of the training download), leave-one-out over the training images, dups at
// --near 10 and 20; and in process the search against measuring every pair on a slice.
#include "bench/FirstImages.h"
#include "bench/Processes.h"
#include "measure/Kernels.h"
#include "neighbours/Neighbours.h"
#include "support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace bench;
using namespace tesselo::fixtures;

void GzipTrain(benchmark::State& state) {
    needs(state, kTrainGz);
    for (auto _ : state)
        if (runQuietly({"gzip", "-dc", kTrainGz}) != 0) state.SkipWithError("gzip failed");
}

// Exit 1 means something was found; the child runs the kernel forced here.
void cli(benchmark::State& state, tesselo::Kernel kernel,
         const std::vector<std::string>& arguments) {
    needs(state, kTrainGz);
    setenv("TESSELO_KERNEL", std::string(tesselo::kernelName(kernel)).c_str(), 1);
    std::vector<std::string> command{TESSELO_CLI};
    command.insert(command.end(), arguments.begin(), arguments.end());
    for (auto _ : state)
        if (const int exit = runQuietly(command); exit != 0 && exit != 1)
            state.SkipWithError("tesselo-cli failed");
    unsetenv("TESSELO_KERNEL");
}
void TestAgainstTrainWithOutputs(benchmark::State& state, tesselo::Kernel kernel) {
    const auto dir = freshDir("bench_knn");
    cli(state, kernel,
        {"knn", kTestGz, "--against", kTrainGz, "-k", "10", "--labels", kTestLabelsGz,
         "--other-labels", kTrainLabelsGz, "--neighbours", (dir / "n.csv").string(), "--suspects",
         (dir / "s.csv").string(), "--force"});
}
void TestAgainstTrain(benchmark::State& state, tesselo::Kernel kernel) {
    cli(state, kernel, {"knn", kTestGz, "--against", kTrainGz, "-k", "10"});
}
void TestAgainstTrainK100(benchmark::State& state, tesselo::Kernel kernel) {
    cli(state, kernel, {"knn", kTestGz, "--against", kTrainGz, "-k", "100"});
}
void WithinTrain(benchmark::State& state, tesselo::Kernel kernel) {
    cli(state, kernel, {"knn", kTrainGz, "-k", "10"});
}
void DupsNear10(benchmark::State& state, tesselo::Kernel kernel) {
    cli(state, kernel, {"dups", kTestGz, kTrainGz, "--near", "10"});
}
void DupsNear20(benchmark::State& state, tesselo::Kernel kernel) {
    cli(state, kernel, {"dups", kTestGz, kTrainGz, "--near", "20"});
}

// The first 200 test images against the 60,000 training images, one core: every pair
// measured one by one, against the search.
void MeasureEveryPair(benchmark::State& state) {
    needs(state, kTrainGz);
    const auto test = firstImages(kTestGz, 200), train = firstImages(kTrainGz, 60000);
    for (auto _ : state) benchmark::DoNotOptimize(tesselo::nearestByMeasuringAll(test, &train, 10));
}
void Search(benchmark::State& state, tesselo::Kernel kernel) {
    needs(state, kTrainGz);
    const auto test = firstImages(kTestGz, 200);
    for (auto _ : state) {
        auto train = tesselo::ImageStream::open(kTrainGz);
        if (!train.ok()) return state.SkipWithError(train.error().message.c_str());
        auto table = tesselo::nearestIn(test, **train, {.k = 10, .threads = 1, .kernel = kernel});
        benchmark::DoNotOptimize(table);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("GzipTrain", GzipTrain)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const tesselo::Kernel kernel : tesselo::kernelsHere()) {
        const std::string name(tesselo::kernelName(kernel));
        const auto add = [&](const char* what, void (*run)(benchmark::State&, tesselo::Kernel)) {
            return benchmark::RegisterBenchmark((std::string(what) + "/" + name).c_str(), run,
                                                kernel)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("TestAgainstTrainWithOutputs", TestAgainstTrainWithOutputs);
        add("TestAgainstTrain", TestAgainstTrain);
        add("TestAgainstTrainK100", TestAgainstTrainK100);
        add("WithinTrain", WithinTrain)->Iterations(1);
        add("DupsNear10", DupsNear10);
        add("DupsNear20", DupsNear20)->Iterations(1);
        add("Search", Search);
    }
    benchmark::RegisterBenchmark("MeasureEveryPair", MeasureEveryPair)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
