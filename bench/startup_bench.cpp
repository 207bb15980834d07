// Start-up, whole processes: the viewer from its start to the first painted grid of the
// Fashion-MNIST test set (TESSELO_EXIT_AFTER_FIRST_PAINT ends it there), against a bare Qt
// window that shows and paints once, in the same run, on Qt's offscreen platform.
#include "bench/Spread.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BareWindow(benchmark::State& state) {
    for (auto _ : state)
        if (run({BARE_WINDOW}) != 0) state.SkipWithError("the bare window failed");
}

void Viewer(benchmark::State& state) {
    const std::string set = std::string(TESSELO_SAMPLES) + "/t10k-images.idx";
    if (!std::filesystem::exists(set)) {
        state.SkipWithError("the sample sets are not unpacked; run scripts/setup.sh");
        return;
    }
    for (auto _ : state)
        if (run({TESSELO_VIEWER, set}) != 0) state.SkipWithError("the viewer failed");
}

}  // namespace

BENCHMARK(BareWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Apply(addSpread);
BENCHMARK(Viewer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Apply(addSpread);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TESSELO_EXIT_AFTER_FIRST_PAINT", "1", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
