// A full repaint of the real grid, 1920 x 1080 at 1x with 28 x 28 images (about 2,600
// cells), held and streamed, against one fill of the same frame.
#include "FakeDialogs.h"
#include "Fixtures.h"
#include "Unit1.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

const QSize kFrame(1920, 1080);

std::unique_ptr<tesselo::TForm1> gridOn(const std::string& file) {
    auto form = std::make_unique<tesselo::TForm1>(
        std::vector<std::string>{},
        tesselo::fixtures::fakeDialogs(std::make_shared<tesselo::fixtures::DialogLog>(), true));
    // Window size that gives the grid a viewport of the frame's size.
    form->resize(1920 + 193 + 4, 1080 + 175 + 4);
    form->show();
    QApplication::processEvents();
    form->LoadIdxFile(file);
    QApplication::processEvents();
    return form;
}

void FillFrame(benchmark::State& state) {
    QImage frame(kFrame, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        benchmark::DoNotOptimize(frame.bits());
    }
}

void RepaintGrid(benchmark::State& state, const char* name) {
    const std::string file = std::string(TESSELO_SAMPLES) + "/" + name;
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("the sample sets are not unpacked; run scripts/setup.sh");
        return;
    }
    const auto form = gridOn(file);
    tesselo::DrawGrid* grid = form->DrawGrid1;
    int cells = 0;
    grid->OnDrawCell = [&, draw = grid->OnDrawCell](int c, int r, const QRect& rect, QPainter& p) {
        ++cells;
        return draw(c, r, rect, p);
    };
    // Painted into a frame image, as the fill is, so that both pay the same for the device;
    // the platform's copy of the window to the screen is left out of both.
    QImage frame(grid->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        grid->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
    state.counters["viewport"] = grid->viewport()->width() * 10000 + grid->viewport()->height();
}

}  // namespace

BENCHMARK(FillFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepaintGrid, held, "t10k-images.idx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepaintGrid, streamed, "train-images.idx")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
