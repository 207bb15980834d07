// tesselo-cli against the tools people use: unpacking the Fashion-MNIST training images
// against `gzip -dc` to /dev/null, and `info` on a 5 GiB sparse set, which must not read
// its data. Whole processes, timed on the wall clock, in the same run.
#include "Fixtures.h"
#include "Inspect.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace tesselo::fixtures;

const std::string kTrainGz = "/usr/share/datasets/fashion-mnist/train-images-idx3-ubyte.gz";

// Runs a program with standard output to /dev/null; its exit status.
int runQuietly(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string sparseSet() {
    const auto path = freshDir("bench_cli") / "five-gib.idx";
    writeFile(path, idxBytes(0x803, {6848000, 28, 28}, {}));
    std::filesystem::resize_file(path, 16 + 6848000ull * 784);
    return path.string();
}

void needs(benchmark::State& state, const std::string& file) {
    if (!std::filesystem::exists(file))
        state.SkipWithError(("missing " + file + "; run scripts/setup.sh").c_str());
}

void GzipToDevNull(benchmark::State& state) {
    needs(state, kTrainGz);
    for (auto _ : state)
        if (runQuietly({"gzip", "-dc", kTrainGz}) != 0) state.SkipWithError("gzip failed");
}

void Unpack(benchmark::State& state) {
    needs(state, kTrainGz);
    const std::string out = (freshDir("bench_unpack") / "train.idx").string();
    for (auto _ : state)
        if (runQuietly({TESSELO_CLI, "unpack", "--force", kTrainGz, "-o", out}) != 0)
            state.SkipWithError("unpack failed");
}

void InfoProcess(benchmark::State& state) {
    const std::string file = sparseSet();
    for (auto _ : state)
        if (runQuietly({TESSELO_CLI, "info", file}) != 0) state.SkipWithError("info failed");
}

void InspectInProcess(benchmark::State& state) {
    const std::string file = sparseSet();
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(tesselo::inspectFile(file, error));
}

}  // namespace

BENCHMARK(GzipToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InfoProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InspectInProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
