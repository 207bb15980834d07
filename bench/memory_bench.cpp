// Peak memory while paging through a streamed set from its first row to its last:
// bench_memory COUNT makes a sparse set of COUNT 28 x 28 images in the temporary folder,
// pages through it and prints the peak resident size in kilobytes.
#include "app/Unit1.h"
#include "support/FakeDialogs.h"
#include "support/Fixtures.h"

#include <QApplication>

#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A set of `count` 28 x 28 images whose data is a hole in the file: it takes no disk space.
std::string sparseSet(std::uint32_t count) {
    using namespace tesselo::fixtures;
    const auto path = freshDir("bench_memory") / ("sparse-" + std::to_string(count) + ".idx");
    writeFile(path, idxBytes(0x803, {count, 28, 28}, {}));
    std::filesystem::resize_file(path, 16 + std::uint64_t{count} * 784);
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_memory COUNT\n");
        return 2;
    }
    const std::string file =
        sparseSet(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)));
    tesselo::TForm1 form(
        {}, tesselo::fixtures::fakeDialogs(std::make_shared<tesselo::fixtures::DialogLog>(), true));
    form.show();
    QApplication::processEvents();  // the window must be exposed before it paints
    form.LoadIdxFile(file);
    tesselo::DrawGrid* grid = form.DrawGrid1;
    long cells = 0;
    grid->OnDrawCell = [&, draw = grid->OnDrawCell](int c, int r, const QRect& rect, QPainter& p) {
        ++cells;
        return draw(c, r, rect, p);
    };
    const int pages = 400;  // spread over the whole set
    for (int page = 0; page <= pages; ++page) {
        grid->selectCell(0, static_cast<int>(std::int64_t{grid->RowCount() - 1} * page / pages));
        grid->viewport()->repaint();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "%ld cells painted\n", cells);
    std::printf("%ld\n", usage.ru_maxrss);
    std::filesystem::remove(file);
    return 0;
}
