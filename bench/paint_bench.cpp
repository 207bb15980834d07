// A full repaint of the real grid, 1920 x 1080 at 1x with 28 x 28 images (about 2,500
// cells), held and streamed, against two yardsticks in the same run: one fill of the
// frame, and every visible image composed straight into one frame buffer (no bitmap per
// cell, no painter): the fastest this machine puts those pixels up. The streamed repaint
// also counts its read system calls.
#include "app/Unit1.h"
#include "basics/Bitmap.h"
#include "bench/Spread.h"
#include "idx/IdxReader.h"
#include "support/FakeDialogs.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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

// The read system calls this process has made (/proc/self/io counts read, pread and the
// like).
long readCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

// Every image a 1920 x 1080 page of 28 x 28 cells shows, at 1x, composed into the frame
// where the grid puts it: each pixel written once, grid lines and all.
void ComposeFrame(benchmark::State& state) {
    const std::string file = std::string(TESSELO_SAMPLES) + "/t10k-images.idx";
    tesselo::IdxLoad load = tesselo::readIdxFile(file);
    if (!load.accepted() || !load.ImageData) {
        state.SkipWithError("the sample sets are not unpacked; run scripts/setup.sh");
        return;
    }
    const std::uint8_t* images = load.ImageData->data();
    QImage frame(kFrame, QImage::Format_RGB32);
    const int pitch = 29, cols = (kFrame.width() + pitch - 1) / pitch,
              rows = (kFrame.height() + pitch - 1) / pitch;
    for (auto _ : state) {
        for (int y = 0; y < kFrame.height(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(frame.scanLine(y));
            const int row = y / pitch, inRow = y % pitch;
            if (inRow == 28) {
                std::fill(line, line + kFrame.width(), tesselo::kGridLine);
                continue;
            }
            for (int col = 0; col < cols; ++col) {
                const std::uint8_t* src = images + std::size_t(row * cols + col) * 784 + inRow * 28;
                std::uint32_t* dst = line + col * pitch;
                const int width = std::min(28, kFrame.width() - col * pitch);
                for (int x = 0; x < width; ++x) dst[x] = src[x] * 0x010101u;
                if (width == 28 && col * pitch + 28 < kFrame.width()) dst[28] = tesselo::kGridLine;
            }
        }
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["cells"] = cols * rows;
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
    const long readsBefore = readCalls();
    for (auto _ : state) {
        grid->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
    state.counters["reads"] =
        benchmark::Counter(double(readCalls() - readsBefore), benchmark::Counter::kAvgIterations);
    state.counters["viewport"] = grid->viewport()->width() * 10000 + grid->viewport()->height();
}

}  // namespace

BENCHMARK(FillFrame)->Unit(benchmark::kMillisecond)->Apply(addSpread);
BENCHMARK(ComposeFrame)->Unit(benchmark::kMillisecond)->Apply(addSpread);
BENCHMARK_CAPTURE(RepaintGrid, held, "t10k-images.idx")
    ->Unit(benchmark::kMillisecond)
    ->Apply(addSpread);
BENCHMARK_CAPTURE(RepaintGrid, streamed, "train-images.idx")
    ->Unit(benchmark::kMillisecond)
    ->Apply(addSpread);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
