// Composing 28 x 28 cells at scales 1 to 6: grey, colour and inverted.
#include "display/CellRenderer.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace {

void ComposeCells(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));  // 0 grey, 1 colour, 2 inverted grey
    std::vector<std::uint8_t> image(3 * 28 * 28);
    // The 2,352 bytes hold three planes, so one buffer serves every mode; the values count up and
    // wrap from 255 to 0.
    std::iota(image.begin(), image.end(), 0);
    const tesselo::DisplayOptions options{
        .scale = scale, .rgbCombine = mode == 1, .invert = mode == 2};
    for (auto _ : state) {
        const std::uint32_t planes = mode == 1 ? 3 : 1;
        tesselo::Bitmap cell = tesselo::composeCell(image, {28, 28, planes}, options).value();
        benchmark::DoNotOptimize(cell.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(mode == 0 ? "grey" : mode == 1 ? "colour" : "inverted");
}

}  // namespace

// Each of the six scales runs with each of the three modes, 18 runs in all; the first list arrives
// as range(0), the second as range(1).
BENCHMARK(ComposeCells)->ArgsProduct({{1, 2, 3, 4, 5, 6}, {0, 1, 2}});
BENCHMARK_MAIN();
