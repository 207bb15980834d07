// tesselo-cli against the floor of each job: unpacking the Fashion-MNIST training images
// against `gzip -dc` to /dev/null, `info` on a 5 GiB sparse set (which must not read its
// data), a montage against Qt encoding a prepared page, and `export --npy` against a plain
// copy of the data bytes, a PNG export against QImageWriter in a loop, the pair search of
// dups against gzip -dc and against measuring every pair. Whole processes, timed on the
// wall clock, in the same run.
#include "bench/FirstImages.h"
#include "bench/Processes.h"
#include "dups/PairReports.h"
#include "dups/PairSearch.h"
#include "sets/FileFacts.h"
#include "support/Fixtures.h"

#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace bench;
using namespace tesselo::fixtures;

std::string sparseSet() {
    const auto path = freshDir("bench_cli") / "five-gib.idx";
    writeFile(path, idxBytes(0x803, {6848000, 28, 28}, {}));
    std::filesystem::resize_file(path, 16 + 6848000ull * 784);
    return path.string();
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
    for (auto _ : state) benchmark::DoNotOptimize(tesselo::inspectFile(file));
}

const std::string kTestImages = std::string(TESSELO_SAMPLES) + "/t10k-images.idx";
const std::string kTrainImages = std::string(TESSELO_SAMPLES) + "/train-images.idx";

// The floor of a montage: the same 2,584-image page (76 columns, 34 rows of 28 x 28 cells
// with their lines) drawn into a QImage by a plain loop and encoded by Qt alone.
void PngOfAPreparedPage(benchmark::State& state) {
    needs(state, kTestImages);
    const auto dir = freshDir("bench_png");
    const std::string sheet = (dir / "sheet.png").string();
    if (runQuietly({TESSELO_CLI, "montage", kTestImages, "--count", "2584", "--cols", "76", "-o",
                    sheet}) != 0)
        state.SkipWithError("montage failed");
    const QImage page(QString::fromStdString(sheet));  // the very page, prepared
    const QString out = QString::fromStdString((dir / "page.png").string());
    for (auto _ : state) page.save(out, "png");
}

void Montage(benchmark::State& state) {
    needs(state, kTestImages);
    const std::string out = (freshDir("bench_montage") / "sheet.png").string();
    for (auto _ : state)
        if (runQuietly({TESSELO_CLI, "montage", "--force", kTestImages, "--count", "2584", "--cols",
                        "76", "-o", out}) != 0)
            state.SkipWithError("montage failed");
}

void CopyDataBytes(benchmark::State& state) {
    needs(state, kTrainImages);
    const std::string out = (freshDir("bench_copy") / "train.bin").string();
    for (auto _ : state)
        if (runQuietly({"dd", "if=" + kTrainImages, "of=" + out, "bs=1M", "skip=16",
                        "iflag=skip_bytes", "status=none"}) != 0)
            state.SkipWithError("dd failed");
}

void ExportNpy(benchmark::State& state) {
    needs(state, kTrainImages);
    const std::string out = (freshDir("bench_npy") / "train.npy").string();
    for (auto _ : state)
        if (runQuietly({TESSELO_CLI, "export", "--force", kTrainImages, "--npy", out}) != 0)
            state.SkipWithError("export failed");
}

// The floor of a PNG export: the same 10,000 test images written as 28 x 28 grey PNGs by
// QImageWriter in a plain loop, in this process, into a fresh folder.
void QImageWriterLoop(benchmark::State& state) {
    needs(state, kTestImages);
    const Bytes set = readFile(kTestImages);
    const auto dir = freshDir("bench_png_loop") / "pictures";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::sync();  // no earlier writes left for this round to pay for
        state.ResumeTiming();
        for (std::size_t i = 0; i < 10000; ++i) {
            QImage picture(28, 28, QImage::Format_Grayscale8);
            for (int y = 0; y < 28; ++y)
                std::memcpy(picture.scanLine(y), set.data() + 16 + i * 784 + y * 28, 28);
            QImageWriter writer(
                QString::fromStdString((dir / (std::to_string(i) + ".png")).string()), "png");
            if (!writer.write(picture)) state.SkipWithError("QImageWriter failed");
        }
    }
}

void ExportPngFolder(benchmark::State& state) {
    needs(state, kTestImages);
    const auto dir = freshDir("bench_png_export") / "pictures";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        ::sync();  // the export syncs its own files once: none of earlier rounds
        state.ResumeTiming();
        if (runQuietly({TESSELO_CLI, "export", kTestImages, "--png-dir", dir.string()}) != 0)
            state.SkipWithError("export failed");
    }
}

// The pair search between the 10,000 test images and the 60,000 training images, from the
// downloads, whole process; exit 1 means pairs were found.
void Dups(benchmark::State& state, const std::string& near) {
    needs(state, kTrainGz);
    for (auto _ : state) {
        const int exit = runQuietly({TESSELO_CLI, "dups", kTestGz, kTrainGz, "--near", near});
        if (exit != 0 && exit != 1) state.SkipWithError("dups failed");
    }
}
void DupsIdentical(benchmark::State& state) {
    Dups(state, "0");
}
void DupsNear5(benchmark::State& state) {
    Dups(state, "5");
}

// What pruning saves: the first 200 test images against the 60,000 training images at
// radius 5, every pair measured in full against the pruned search, one thread each.
void MeasureEveryPair(benchmark::State& state) {
    needs(state, kTrainImages);
    const auto test = firstImages(kTestImages, 200), train = firstImages(kTrainImages, 60000);
    for (auto _ : state)
        benchmark::DoNotOptimize(tesselo::findPairsByMeasuringAll(test, &train, 5));
}
void PrunedSearch(benchmark::State& state) {
    needs(state, kTrainImages);
    const auto test = firstImages(kTestImages, 200), train = firstImages(kTrainImages, 60000);
    for (auto _ : state) {
        tesselo::PairCounts counts(test.count, false, nullptr, nullptr);
        const tesselo::Result<void> searched = tesselo::findPairs(
            test, tesselo::blocksOf(train), train.count, {.radius = 5, .threads = 1}, counts);
        if (!searched.ok()) state.SkipWithError(searched.message.c_str());
        benchmark::DoNotOptimize(counts.pairs());
    }
}

}  // namespace

BENCHMARK(DupsIdentical)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DupsNear5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MeasureEveryPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PrunedSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QImageWriterLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportPngFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PngOfAPreparedPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Montage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyDataBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportNpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GzipToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InfoProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InspectInProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
