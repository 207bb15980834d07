// The image grid in the real window: cells painted from held and streamed sets, the
// geometry after loading, resizing and the display switches, and moving through the grid.
#include "support/WindowHarness.h"

#include "canvas/BitmapCanvas.h"
#include "labelling/LabelsSideFile.h"
#include "sets/ClassNames.h"
#include "sheets/Montage.h"

#include <QScrollBar>

#include <climits>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// A streamed set of `count` 28 x 28 images, all 0 but for the first byte of the last image.
std::string sparseSet(const std::filesystem::path& path, std::uint32_t count) {
    writeFile(path, idxBytes(0x803, {count, 28, 28}, {}));
    // The header takes 16 bytes, a signature and three sizes of four bytes each. Growing the file
    // adds zeros without writing them, so 60000 images, 47,040,016 bytes, are ready at once. The
    // count is widened first because the product can pass 32 bits.
    std::filesystem::resize_file(path, 16 + std::uint64_t{count} * 784);
    return path.string();
}

}  // namespace

// QtTest runs the private slots one after another and calls a test once for each row of its _data
// twin. Every test builds its own Window, so it starts without a set and must click the switches
// it needs.
class GridWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void paintsEachImageInItsCellAndLeavesVacantCellsWhite();
    void paintsNothingBeforeAFileIsOpened();
    void columnsFollowLoadingAndResizing();
    void scaleAndInvertRepaintTheCells();
    void aColumnWidthOfZeroKeepsTheCounts();
    void cellsWiderThanAFifthGiveOneColumn();
    void rgbSetsCombineTheirPlanes();
    void oldRgbReadsStackedPlanes_data();
    void oldRgbReadsStackedPlanes();
    void oldRgbIsDisabledForOtherSignatures();
    void sampleSetsShowHeldAndStreamed();
    void keysMoveTheCurrentCellAndScroll();
    void aStreamedFileCutWhileOpenPaintsBlack();
    void imagesTooLargeToShowAreReportedOnce();
    void aCellAsTallAsAnIntStillPaints();
    void aMontageCellIsTheCellTheGridPaints_data();
    void aMontageCellIsTheCellTheGridPaints();
    void classNamesStandUnderTheCellsWhereTheyFit();
};

void GridWindowTest::paintsEachImageInItsCellAndLeavesVacantCellsWhite() {
    const auto dir = freshDir("grid_cells");
    Window w;
    w.load(greySet(dir / "wide.idx", 7, 160, 2));  // 160-pixel cells: 5 columns in 925
    QCOMPARE(w.form->DrawGrid1->ColCount(), 5);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 2);
    for (int i = 0; i < 7; ++i) {
        // Image i is filled with 10 * (i + 1), and the factor 0x010101 repeats that byte in red,
        // green and blue. Image 6 belongs in column 6 % 5 = 1 of row 6 / 5 = 1, with 70 or
        // 0x464646.
        const std::uint32_t v = 10 * (i + 1);
        QCOMPARE(w.cellPixel(i % 5, i / 5, 1, 1), v * 0x010101u);
        QCOMPARE(w.cellPixel(i % 5, i / 5, 159, 1), v * 0x010101u);
    }
    for (int col = 2; col < 5; ++col) QCOMPARE(w.cellPixel(col, 1, 5, 1), 0xFFFFFFu);
}

void GridWindowTest::paintsNothingBeforeAFileIsOpened() {
    Window w;
    const QImage pixels = w.gridPixels();
    for (int col = 0; col < 5; ++col)
        for (int row = 0; row < 5; ++row) {
            const QPoint at = w.cellCorner(col, row) + QPoint(3, 3);
            QCOMPARE(pixels.pixel(at) & 0xFFFFFF, 0xFFFFFFu);
        }
}

void GridWindowTest::columnsFollowLoadingAndResizing() {
    const auto dir = freshDir("grid_columns");
    Window w;
    QCOMPARE(w.form->DrawGrid1->width(), 925);
    w.load(sparseSet(dir / "sixty.idx", 60000));
    QVERIFY(w.form->imageSet().Streaming);
    // The load settles on 30 columns, fewer than the 33 that 925 / 28 gives, and 60000 images fill
    // 2000 such rows exactly.
    QCOMPARE(w.form->DrawGrid1->ColCount(), 30);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 2000);
    w.load(sparseSet(dir / "more.idx", 60001));
    QCOMPARE(w.form->DrawGrid1->RowCount(), 2001);

    w.form->resize(1120, 700);  // taller or shorter, the grid keeps its 925 pixels
    // A resize counts differently from a load: 925 / 28 = 33 is rounded down to the even 32. 1875
    // rows hold 60000 images, and the last image needs the 1876th. The check retries because the
    // new size arrives through the event loop.
    QTRY_COMPARE(w.form->DrawGrid1->ColCount(), 32);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 1876);
    w.form->resize(300, 700);
    // The form is now narrower than the grid was, so the expected count comes from the grid's
    // actual width: 260 pixels, for instance, would give 9, made even as 8.
    QTRY_COMPARE(w.form->DrawGrid1->ColCount(), w.form->DrawGrid1->width() / 28 / 2 * 2);
}

void GridWindowTest::scaleAndInvertRepaintTheCells() {
    const auto dir = freshDir("grid_scale");
    Window w;
    w.load(greySet(dir / "set.idx", 3, 4, 3));
    w.form->RadioGroupScale->item(1)->click();  // 2x
    QCOMPARE(w.form->DrawGrid1->DefaultColWidth(), 8);
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) QCOMPARE(w.cellPixel(1, 0, x, y), 20u * 0x010101u);
    w.form->CheckBoxInvertColors->click();
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 6);
    QTRY_COMPARE(w.cellPixel(1, 0, 2, 2), (255u - 20u) * 0x010101u);

    w.form->Statistic->click();  // no handler: the next scale change adds the margin
    QCOMPARE(w.form->DrawGrid1->DefaultColWidth(), 8);
    // Back at 1x the margin of 12 counts in both directions: 4 + 12 = 16 wide and 3 + 12 = 15
    // high.
    w.form->RadioGroupScale->item(0)->click();
    QCOMPARE(w.form->DrawGrid1->DefaultColWidth(), 16);
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 15);
}

// A column width of 0 cannot divide the width of the grid, so the resize handler has to leave the
// 20 columns and 40 rows as they are.
void GridWindowTest::aColumnWidthOfZeroKeepsTheCounts() {
    Window w;
    w.form->RadioGroupScale->item(1)->click();  // no file yet: every size is 0
    QCOMPARE(w.form->DrawGrid1->DefaultColWidth(), 0);
    QCOMPARE(w.form->DrawGrid1->ColCount(), 20);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 40);
    // The counts are checked once the panel's resize handler has run.
    int resized = 0;
    // The present handler is copied before it is replaced, or the wrapper would call itself. The
    // counter rises after the handler returns, so a count above 0 means its work is done.
    const auto handler = w.form->Panel2->OnResize;
    w.form->Panel2->OnResize = [&] {
        handler();
        ++resized;
    };
    w.form->resize(1000, 700);
    QTRY_VERIFY(resized > 0);
    QCOMPARE(w.form->DrawGrid1->ColCount(), 20);
    QVERIFY(w.log->errors.empty());
}

void GridWindowTest::cellsWiderThanAFifthGiveOneColumn() {
    const auto dir = freshDir("grid_one_column");
    Window w;
    w.load(greySet(dir / "wide.idx", 3, 200, 2));
    // 925 / 200 = 4 is fewer than five columns, and the grid then falls back to one. The probe
    // below is the last pixel of the last image, grey 30.
    QCOMPARE(w.form->DrawGrid1->ColCount(), 1);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 3);
    QCOMPARE(w.cellPixel(0, 2, 199, 1), 30u * 0x010101u);
}

void GridWindowTest::rgbSetsCombineTheirPlanes() {
    const auto dir = freshDir("grid_rgb");
    Bytes image;
    // The planes hold 0x12, 0x34 and 0x56, so the combined pixel 0x123456 also shows that they go
    // to red, green and blue in this order.
    for (const std::uint8_t v : {18, 52, 86}) image.insert(image.end(), 28 * 28, v);
    Window w;
    w.load(writeFile(dir / "rgb.idx", idxBytes(0x804, {1, 3, 28, 28}, image)));
    QVERIFY(w.form->CheckBoxRGBCombine->isChecked());
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 28);
    QCOMPARE(w.cellPixel(0, 0, 5, 5), 0x123456u);
    w.form->RadioGroupScale->item(1)->click();
    // After a scale change the row has room for all three planes, 28 * 3 * 2 = 168, while the
    // combined load at 1x had 28. Clearing the box therefore keeps the height.
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 168);
    w.form->CheckBoxRGBCombine->click();  // planes one below the other, grey
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 168);
    QTRY_COMPARE(w.cellPixel(0, 0, 5, 5), 18u * 0x010101u);
    QCOMPARE(w.cellPixel(0, 0, 5, 56 + 5), 52u * 0x010101u);
    QCOMPARE(w.cellPixel(0, 0, 5, 112 + 5), 86u * 0x010101u);
}

void GridWindowTest::oldRgbReadsStackedPlanes_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<std::uint32_t>("channels");
    QTest::addColumn<std::uint32_t>("sizeY");
    // Each click toggles the box, so an odd number leaves it checked. The third row would catch a
    // height that is not restored in between: 28 / 3 would give 9 instead of 28.
    QTest::newRow("checked: a third of the height, three planes") << 1 << 3u << 84u / 3;
    QTest::newRow("cleared: the height of the file, one plane") << 2 << 1u << 84u;
    QTest::newRow("checked again: a third again") << 3 << 3u << 84u / 3;
}

void GridWindowTest::oldRgbReadsStackedPlanes() {
    QFETCH(int, clicks);
    QFETCH(std::uint32_t, channels);
    QFETCH(std::uint32_t, sizeY);
    const auto dir = freshDir("grid_old_rgb");
    Window w;
    w.load(greySet(dir / "stacked.idx", 2, 28, 84));
    QVERIFY(w.form->CheckBoxOldRGB->isEnabled());
    for (int i = 0; i < clicks; ++i) w.form->CheckBoxOldRGB->click();
    QCOMPARE(w.form->imageSet().Channels, channels);
    QCOMPARE(w.form->imageSet().SizeY, sizeY);
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), int(sizeY));
}

void GridWindowTest::oldRgbIsDisabledForOtherSignatures() {
    const auto dir = freshDir("grid_old_rgb_other");
    Window w;
    // This load enables the box. Without it, a box that was disabled from the start would pass
    // even if loading the second set left it untouched.
    w.load(greySet(dir / "stacked.idx", 2, 28, 84));
    w.load(writeFile(dir / "rgb.idx", idxBytes(0x804, {1, 3, 2, 2}, Bytes(12, 1))));
    QVERIFY(!w.form->CheckBoxOldRGB->isEnabled());
}

void GridWindowTest::sampleSetsShowHeldAndStreamed() {
    const auto samples = std::filesystem::path(TESSELO_SAMPLES);
    if (!std::filesystem::exists(samples / "train-images.idx"))
        QSKIP("the sample sets are not unpacked; run scripts/setup.sh");
    Window w;
    for (const char* name : {"t10k-images.idx", "train-images.idx"}) {
        const Bytes file = readFile(samples / name);
        w.load((samples / name).string());
        // The two sets cover both paths: the 10000 test images, 7,840,000 bytes, are held in
        // memory, while the training set is streamed from its file.
        QCOMPARE(w.form->imageSet().Streaming, std::string(name) == "train-images.idx");
        const QImage pixels = w.gridPixels();
        for (const int i : {0, 1, 31}) {  // cells in the first two rows of 30 columns
            const QPoint corner = w.cellCorner(i % 30, i / 30);
            for (const QPoint p : {QPoint(14, 14), QPoint(10, 20), QPoint(27, 27)}) {
                // The expected byte is found from the layout: a 16-byte header, 784 bytes per
                // image, 28 per line. Image 31 at (14, 14) is byte 16 + 24304 + 392 + 14 = 24726.
                const std::uint8_t byte = file[16 + i * 784 + p.y() * 28 + p.x()];
                QCOMPARE(pixels.pixel(corner + p) & 0xFFFFFF, byte * 0x010101u);
            }
        }
    }
}

void GridWindowTest::keysMoveTheCurrentCellAndScroll() {
    const auto dir = freshDir("grid_keys");
    Window w;
    w.load(sparseSet(dir / "sixty.idx", 60000));
    DrawGrid* grid = w.form->DrawGrid1;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->Col(), 1);
    QCOMPARE(text(w.form->Edit1), std::string("1"));
    QTest::keyClick(grid, Qt::Key_PageDown);
    QVERIFY(grid->Row() > 1);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End goes to the last cell, and Edit1 shows its index, 1999 * 30 + 29 = 59999. The
    // scroll bar counts rows, not pixels, so its value equals the top row.
    QCOMPARE(grid->Row(), 1999);
    QCOMPARE(grid->Col(), 29);
    QCOMPARE(text(w.form->Edit1), std::string("59999"));
    QVERIFY(grid->TopRow() > 1900);
    QCOMPARE(grid->verticalScrollBar()->value(), grid->TopRow());
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid->Row(), 0);
    QCOMPARE(grid->TopRow(), 0);
    // Ctrl+Home has scrolled back to the top, so row 2 is in view for the click; 2 * 30 + 3 = 63.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, w.cellCorner(3, 2) + QPoint(5, 5));
    QCOMPARE(text(w.form->Edit1), std::string("63"));
}

void GridWindowTest::aStreamedFileCutWhileOpenPaintsBlack() {
    const auto dir = freshDir("grid_cut");
    const auto path = dir / "set.idx";
    writeFile(path,
              idxBytes(0x803, {14000, 28, 28}, Bytes(14000 * 784, 0x55)));  // 10,976,000 bytes
    Window w;
    w.load(path.string());
    QVERIFY(w.form->imageSet().Streaming);
    // The cut comes after the load, so the set still counts 14000 images. Five whole images and
    // ten bytes of the sixth are left, 3946 bytes with the header.
    std::filesystem::resize_file(path, 16 + 5 * 784 + 10);
    w.form->DrawGrid1->Repaint();
    QCOMPARE(w.cellPixel(4, 0, 27, 27), 0x555555u);
    // Pixel 9 of image 5 is the last byte left and pixel 10 the first one lost. Lost pixels must
    // be 0 and not leftovers of an earlier read.
    QCOMPARE(w.cellPixel(5, 0, 9, 0), 0x555555u);
    QCOMPARE(w.cellPixel(5, 0, 10, 0), 0u);
    QCOMPARE(w.cellPixel(6, 0, 5, 5), 0u);
    QVERIFY(w.log->errors.empty());
    QVERIFY(w.log->messages.empty());
}

void GridWindowTest::imagesTooLargeToShowAreReportedOnce() {
    const auto dir = freshDir("grid_too_large");
    const auto path = dir / "huge.idx";
    writeFile(path, idxBytes(0x803, {1, 65535, 65535}, {}));
    // The file is 4,294,836,241 bytes long, nearly all of it a hole. The ull suffix makes the
    // product 64 bits wide, as 65535 * 65535 does not fit an int.
    std::filesystem::resize_file(path, 16 + 65535ull * 65535);
    Window w;
    w.load(path.string());
    QVERIFY(w.form->imageSet().Streaming);
    w.form->DrawGrid1->Repaint();
    QTRY_COMPARE(w.log->errors.size(), std::size_t{1});
    QVERIFY(w.log->errors[0].find("too large to show") != std::string::npos);
    w.form->DrawGrid1->Repaint();
    // Nor after the switches that change the cell size: once per load is enough.
    w.form->RadioGroupScale->item(2)->click();
    w.form->CheckBoxRGBCombine->click();
    w.form->CheckBoxOldRGB->click();
    w.form->CheckBoxOldRGB->click();
    w.form->RadioGroupScale->item(0)->click();
    w.form->DrawGrid1->Repaint();
    // Delivering it now keeps the next check from passing merely because a second report is still
    // waiting.
    QCoreApplication::sendPostedEvents();  // a report of the paint would be posted
    QCOMPARE(w.log->errors.size(), std::size_t{1});
    w.load(path.string());  // a new load may say it again
    QTRY_COMPARE(w.log->errors.size(), std::size_t{2});
}

void GridWindowTest::aCellAsTallAsAnIntStillPaints() {
    // Accepted: one image of 1 x 4294967295. The row height is clamped to INT_MAX, and no sum
    // of it and the grid line may overflow.
    const auto dir = freshDir("grid_tall");
    const auto path = dir / "tall.idx";
    writeFile(path, idxBytes(0x803, {1, 0xFFFFFFFF, 1}, {}));
    std::filesystem::resize_file(path, 16 + 0xFFFFFFFFull);
    Window w;
    w.load(path.string());
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), INT_MAX);
    w.form->DrawGrid1->Repaint();
    QTest::keyClick(w.form->DrawGrid1, Qt::Key_PageDown);
    QTest::keyClick(w.form->DrawGrid1, Qt::Key_End, Qt::ControlModifier);
    w.form->DrawGrid1->Repaint();
    QTRY_COMPARE(w.log->errors.size(), std::size_t{1});  // too large to show, said once
    // Only the row is checked: the columns are one pixel wide here, so x = 3 is already past the
    // first.
    QCOMPARE(w.form->DrawGrid1->cellAt(QPoint(3, 3)).y(), 0);
}

void GridWindowTest::aMontageCellIsTheCellTheGridPaints_data() {
    QTest::addColumn<int>("scaleItem");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<bool>("labels");
    QTest::newRow("1x grey") << 0 << false << false;
    QTest::newRow("3x inverted") << 2 << true << false;
    QTest::newRow("2x with labels") << 1 << false << true;
}

void GridWindowTest::aMontageCellIsTheCellTheGridPaints() {
    QFETCH(int, scaleItem);
    QFETCH(bool, invert);
    QFETCH(bool, labels);
    const auto dir = freshDir("grid_montage");
    const std::string set =
        writeFile(dir / "set.idx", idxBytes(0x803, {7, 5, 6}, patternData(7, 30)));
    const std::string labelFile =
        writeFile(dir / "labels.idx", idxBytes(0x801, {7}, {9, 1, 0, 5, 3, 8, 2}));
    Window w;
    if (labels) {
        LabelsJob job;
        job.images = set;
        job.labels = labelFile;
        // The side file must exist and Statistic must be checked before the load, because the load
        // reads the file. The outcomes are compared as int, which QCOMPARE can print.
        QCOMPARE(int(writeLabelsSideFile(job).status().outcome), int(Outcome::Done));
        w.form->Statistic->click();
    }
    if (invert) w.form->CheckBoxInvertColors->click();
    w.load(set);
    w.form->RadioGroupScale->item(scaleItem)->click();

    MontageJob job;
    job.images = set;
    if (labels) job.labels = labelFile;
    // The montage takes its column count from the grid, so image i falls into the same column and
    // row in both.
    job.columns = w.form->DrawGrid1->ColCount();
    job.options = {.scale = scaleItem + 1, .invert = invert};
    const Result<Montage> composed = composeMontage(job, bitmapCanvas);
    QVERIFY(composed.ok());
    const Montage& montage = *composed;
    QCOMPARE(montage.drawn, 7u);
    const QImage grid = w.gridPixels();
    const int cols = w.form->DrawGrid1->ColCount();
    for (int i = 0; i < 7; ++i) {
        const QRect cell = w.form->DrawGrid1->cellRect(i % cols, i / cols);
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                // cellRect leaves out the one-pixel line between cells, which the sheet has as
                // well, hence the + 1: with 18-pixel cells, column 2 starts at x = 2 * 19 = 38.
                const std::uint32_t sheet = montage.sheet.pixel(
                    (i % cols) * (cell.width() + 1) + x, (i / cols) * (cell.height() + 1) + y);
                if ((grid.pixel(cell.topLeft() + QPoint(x, y)) & 0xFFFFFF) != sheet)
                    QFAIL(qPrintable(QString("image %1 differs at %2,%3").arg(i).arg(x).arg(y)));
            }
    }
}

// At 3x, the Fashion-MNIST names of labels 9 ("Ankle boot") and 8 ("Bag") on 6-pixel-wide
// images: the long one does not fit, so its cell is the grid's own, number and all; the short
// one stands under its image, and the number beside it is gone. The images are the grid's.
void GridWindowTest::classNamesStandUnderTheCellsWhereTheyFit() {
    const auto dir = freshDir("grid_montage_names");
    const std::string set =
        writeFile(dir / "set.idx", idxBytes(0x803, {2, 5, 6}, patternData(2, 30)));
    const std::string labelFile = writeFile(dir / "labels.idx", idxBytes(0x801, {2}, {9, 8}));
    LabelsJob labels{.images = set, .labels = labelFile};
    QCOMPARE(int(writeLabelsSideFile(labels).status().outcome), int(Outcome::Done));
    Window w;
    w.form->Statistic->click();
    w.load(set);
    w.form->RadioGroupScale->item(2)->click();

    MontageJob job{.images = set, .labels = labelFile, .columns = 2, .options = {.scale = 3}};
    Result<ClassNames> names = readClassNames("fashion-mnist");
    QVERIFY(names.ok());
    job.names = std::move(*names);
    job.caption = "Fashion-MNIST";
    const Result<Montage> composed = composeMontage(job, bitmapCanvas);
    QVERIFY(composed.ok());
    const Montage& montage = *composed;
    const QImage grid = w.gridPixels();
    const QRect cell = w.form->DrawGrid1->cellRect(0, 0);
    // Both images stand in one row with no line under it, so the height left over is the
    // caption's, and the cell pixels are counted from there.
    const int top = montage.sheet.Height() - cell.height();  // below the caption
    QVERIFY(top > 0);
    const auto sheetPixel = [&](int i, int x, int y) {
        return montage.sheet.pixel(i * (cell.width() + 1) + x, top + y);
    };
    const auto gridPixel = [&](int i, int x, int y) {
        return grid.pixel(w.form->DrawGrid1->cellRect(i, 0).topLeft() + QPoint(x, y)) & 0xFFFFFF;
    };
    bool nameDrawn = false, marginBlank = true;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            if (sheetPixel(0, x, y) != gridPixel(0, x, y)) QFAIL("the long name changed its cell");
            // A 6 x 5 image at 3x covers 18 x 15 pixels, and the rest of the cell is margin. The
            // grid puts the number to the right of the image, so in the sheet that strip must be
            // all white, while one coloured pixel below the image is enough to show the name.
            const bool image = x < 18 && y < 15;
            if (image && sheetPixel(1, x, y) != gridPixel(1, x, y)) QFAIL("an image changed");
            if (x >= 18 && y < 15 && sheetPixel(1, x, y) != kWhite) marginBlank = false;
            if (y >= 15 && sheetPixel(1, x, y) != kWhite) nameDrawn = true;
        }
    QVERIFY(marginBlank);
    QVERIFY(nameDrawn);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it. QTEST_MAIN supplies main and the QApplication that widgets need.
QTEST_MAIN(GridWindowTest)
#include "GridWindowTest.moc"
