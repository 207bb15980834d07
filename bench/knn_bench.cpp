// knn against its floors, whole processes in the same run: the Fashion-MNIST test images
// against the training images (the figure is a multiple of `gzip -dc` of the
// training download), leave-one-out over the training images against that, and in process
// the search against measuring every pair one by one on a slice.
#include "bench/FirstImages.h"
#include "bench/Processes.h"
#include "search/Neighbours.h"
#include "support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace bench;
using namespace tesselo::fixtures;

void GzipTrain(benchmark::State& state) {
    needs(state, kTrainGz);
    for (auto _ : state)
        if (runQuietly({"gzip", "-dc", kTrainGz}) != 0) state.SkipWithError("gzip failed");
}

// Exit 1 means suspects were found.
void knn(benchmark::State& state, const std::vector<std::string>& arguments) {
    needs(state, kTrainGz);
    std::vector<std::string> command{TESSELO_CLI, "knn"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    for (auto _ : state)
        if (const int exit = runQuietly(command); exit != 0 && exit != 1)
            state.SkipWithError("knn failed");
}
void TestAgainstTrainWithOutputs(benchmark::State& state) {
    const auto dir = freshDir("bench_knn");
    knn(state, {kTestGz, "--against", kTrainGz, "-k", "10", "--labels", kTestLabelsGz,
                "--other-labels", kTrainLabelsGz, "--neighbours", (dir / "n.csv").string(),
                "--suspects", (dir / "s.csv").string(), "--force"});
}
void TestAgainstTrain(benchmark::State& state) {
    knn(state, {kTestGz, "--against", kTrainGz, "-k", "10"});
}
void WithinTrain(benchmark::State& state) {
    knn(state, {kTrainGz, "-k", "10"});
}

// The first 200 test images against the 60,000 training images, one core: every pair
// measured one by one, against the search.
void MeasureEveryPair(benchmark::State& state) {
    needs(state, kTrainGz);
    const auto test = firstImages(kTestGz, 200), train = firstImages(kTrainGz, 60000);
    for (auto _ : state) benchmark::DoNotOptimize(tesselo::nearestByMeasuringAll(test, &train, 10));
}
void Search(benchmark::State& state, bool portable) {
    needs(state, kTrainGz);
    const auto test = firstImages(kTestGz, 200);
    for (auto _ : state) {
        std::unique_ptr<tesselo::ImageStream> train;
        tesselo::ImageStream::open(kTrainGz, train);
        tesselo::NeighbourTable table;
        tesselo::nearestIn(test, *train, kTrainGz, {.k = 10, .threads = 1, .portable = portable},
                           table);
        benchmark::DoNotOptimize(table);
    }
}
void SearchPacked(benchmark::State& state) {
    Search(state, false);
}
void SearchPlain(benchmark::State& state) {
    Search(state, true);
}

}  // namespace

BENCHMARK(GzipTrain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TestAgainstTrainWithOutputs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TestAgainstTrain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WithinTrain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(MeasureEveryPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SearchPacked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SearchPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
