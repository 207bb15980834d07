// Side files in the real window: statistic texts and listings, info words, missing files.
#include "support/WindowHarness.h"

#include "cache/ViewerCache.h"
#include "labelling/LabelsSideFile.h"
#include "sets/LabelsFile.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"

#include <sys/stat.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Whether a region of the grid holds pixels of both colours, as a text on its background does.
bool holdsText(const QImage& pixels, const QRect& region) {
    // Greys from 64 to 192 count as neither dark nor light, so an image of one even grey does not
    // pass as text, while black glyphs on white do. QRect's bottom and right are its last line and
    // column, so both loops include them.
    bool dark = false, light = false;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const int v = qGray(pixels.pixel(x, y));
            dark |= v < 64;
            light |= v > 192;
        }
    return dark && light;
}

// Three records, each a header with index and label followed by two lines, with an empty line
// between them. The file begins with a title line, and the third record has the label -1.
const char* kStatistic =
    "title\n"
    "index=0\tlabel=5\n5\t-\t0.5\n3\t-\t0.25\n"
    "\n"
    "index=1\tlabel=8\n7\t-\t1.5\n2\t-\t2.5\n"
    "\n"
    "index=2\tlabel=-1\n1\t-\t0\n4\t-\t0\n";

}  // namespace

// A side file stands beside its set with the same stem and the ending .txt, and the boxes
// Statistic and CheckBoxLoadInfo decide at the load whether it is read. The palette and the
// environment belong to the whole process, so a change to them must be undone for the tests that
// follow.
class SideFilesWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void statisticFileLabelsTheCellsAndListsRecords();
    void recordsAreReadableInTheMemoAndTextsTakeThePaletteColour();
    void infoFileWritesWordsAtTheirPositions();
    void infoWordsFarOutsideTheCellDrawNothing_data();
    void infoWordsFarOutsideTheCellDrawNothing();
    void infoCountOutsideTheRangeLeavesCellsEmpty();
    void aMissingSideFileChangesNothing();
    void sideFilesThatAreNotPlainFilesAreSkipped();
    void aSideFileTooLargeIsRefusedOnceAndTheSetLoads();
    void theLabelsCommandsSideFileLabelsEveryCell();
    void aDownloadOpenedInOneStepShowsEveryLabel();
    void theStartUpSettingChecksStatisticOnlyWhenOne();
    void classNamesAreListedWithTheLabel();
};

void SideFilesWindowTest::statisticFileLabelsTheCellsAndListsRecords() {
    const auto dir = freshDir("side_statistic");
    const std::string set = greySet(dir / "set.idx", 3, 28, 28);
    writeText(dir / "set.txt", kStatistic);
    Window w;
    w.form->Statistic->click();
    w.load(set);
    // Two lines follow each header, hence 2. Right after the load the memo shows those of record 0
    // as they stand in the file.
    QCOMPARE(w.form->imageSet().StatCount, 2);
    QCOMPARE(lines(w.form->Memo1), (std::vector<std::string>{"5\t-\t0.5", "3\t-\t0.25"}));
    // The margin for the texts adds 12 pixels in both directions: 28 + 12 = 40.
    QCOMPARE(w.form->DrawGrid1->DefaultColWidth(), 40);
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 40);
    const QImage pixels = w.gridPixels();
    const QPoint cell = w.cellCorner(1, 0);
    QVERIFY(holdsText(pixels, QRect(cell + QPoint(30, 0), QSize(9, 10))));  // label at (W + 2, 0)
    QVERIFY(!holdsText(pixels, QRect(cell + QPoint(2, 2), QSize(9, 9))));   // the image itself

    w.form->DrawGrid1->selectCell(2, 0);
    QCOMPARE(text(w.form->Edit1), std::string("2"));
    // Selecting a cell lists more than the load does: the line before the record, here an empty
    // one, then the header, then the record's lines numbered from 0.
    QCOMPARE(lines(w.form->Memo1),
             (std::vector<std::string>{"", "index=2\tlabel=-1", "0\t1\t-\t0", "1\t4\t-\t0"}));
    w.form->DrawGrid1->selectCell(4, 0);  // past the last image: the index still shows
    QCOMPARE(text(w.form->Edit1), std::string("4"));
    QVERIFY(lines(w.form->Memo1).empty());
}

void SideFilesWindowTest::recordsAreReadableInTheMemoAndTextsTakeThePaletteColour() {
    const auto dir = freshDir("side_looks");
    const std::string set = greySet(dir / "set.idx", 3, 28, 28);
    writeText(dir / "set.txt", kStatistic);
    const QPalette original = QApplication::palette();
    QPalette red = original;
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    QApplication::setPalette(red);
    Window w;
    w.form->Statistic->click();
    w.load(set);
    const int eight = 8 * w.form->Memo1->fontMetrics().averageCharWidth();
    QCOMPARE(w.form->Memo1->tabStopDistance(), qreal(eight));
    // "0<TAB>5" puts its value at the first tab stop, inside the 193-pixel memo.
    QVERIFY(eight < w.form->Memo1->viewport()->width() / 2);

    const QImage pixels = w.gridPixels();
    const QRect label(w.cellCorner(0, 0) + QPoint(30, 0), QSize(9, 12));
    bool reddish = false;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            // Smoothed glyph edges blend with the background, so a nearly pure red is accepted,
            // and one such pixel is enough.
            reddish |= c.red() > 200 && c.green() < 100 && c.blue() < 100;
        }
    // The palette goes back before the check, because a failing QVERIFY returns from the test at
    // once.
    QApplication::setPalette(original);
    QVERIFY(reddish);
}

void SideFilesWindowTest::infoFileWritesWordsAtTheirPositions() {
    const auto dir = freshDir("side_info");
    Bytes grey(2 * 28 * 28, 128);
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {2, 28, 28}, grey));
    // One word per image, at x = 2 and y = 14. The line after the position is skipped, and then
    // come the words, WWW for image 0 and MMM for image 1.
    writeText(dir / "set.txt", "Parameters=1\n2,14\nnot read\nWWW\nMMM\n");
    Window w;
    w.form->CheckBoxLoadInfo->click();
    w.load(set);
    QCOMPARE(w.form->DrawGrid1->DefaultColWidth(), 40);
    // The info margin only widens the cell, to 40 by 28, whereas Statistic makes it 40 by 40.
    QCOMPARE(w.form->DrawGrid1->DefaultRowHeight(), 28);
    const QImage pixels = w.gridPixels();
    const QPoint cell = w.cellCorner(0, 0);
    // The image is 128 everywhere, neither dark nor light to holdsText, so both colours must come
    // from the word and its background.
    QVERIFY(holdsText(pixels, QRect(cell + QPoint(2, 14), QSize(14, 10))));
    QCOMPARE(pixels.pixel(cell + QPoint(1, 1)) & 0xFFFFFF, 0x808080u);  // the image around it
}

void SideFilesWindowTest::infoWordsFarOutsideTheCellDrawNothing_data() {
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("scaleItem");
    QTest::newRow("x at INT_MAX") << "2147483647,0" << 0;
    QTest::newRow("y at INT_MAX") << "0,2147483647" << 0;
    // Doubled, 1073741820 is 2147483640, just 7 short of INT_MAX, so the scaled value still fits
    // an int but adding more than 7 to it does not.
    QTest::newRow("x past INT_MAX at scale 2") << "1073741820,0" << 1;
    QTest::newRow("x at INT_MIN") << "-2147483648,0" << 5;
}

void SideFilesWindowTest::infoWordsFarOutsideTheCellDrawNothing() {
    QFETCH(QString, position);
    QFETCH(int, scaleItem);
    const auto dir = freshDir("side_info_far");
    Bytes grey(2 * 28 * 28, 128);
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {2, 28, 28}, grey));
    writeText(dir / "set.txt", "Parameters=1\n" + position.toStdString() + "\n\nWWW\nMMM\n");
    Window w;
    w.form->CheckBoxLoadInfo->click();
    w.load(set);
    w.form->RadioGroupScale->item(scaleItem)->click();
    const QImage pixels = w.gridPixels();
    // At 6x the image has a side of 28 * 6 = 168, so the outer probes stand at 167. A position
    // that wrapped round could bring the word back into view over the grey.
    const int side = 28 * (scaleItem + 1);
    for (const QPoint at : {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1)})
        QCOMPARE(pixels.pixel(w.cellCorner(0, 0) + at) & 0xFFFFFF, 0x808080u);
    QVERIFY(w.log->errors.empty());
}

void SideFilesWindowTest::infoCountOutsideTheRangeLeavesCellsEmpty() {
    const auto dir = freshDir("side_info_abandon");
    const std::string set = greySet(dir / "set.idx", 2, 28, 28);
    // A count of 11 is refused, and the cells then stay white instead of showing their images
    // without words.
    writeText(dir / "set.txt", "Parameters=11\n1,1\n\nw\nw\n");
    Window w;
    w.form->CheckBoxLoadInfo->click();
    w.load(set);
    QCOMPARE(w.cellPixel(0, 0, 5, 5), 0xFFFFFFu);
    w.form->CheckBoxLoadInfo->click();  // cleared: the images come back at the next paint
    w.form->DrawGrid1->Repaint();
    QCOMPARE(w.cellPixel(0, 0, 5, 5), 10u * 0x010101u);
}

void SideFilesWindowTest::aMissingSideFileChangesNothing() {
    const auto dir = freshDir("side_missing");
    Window w;
    w.form->Statistic->click();
    w.form->CheckBoxLoadInfo->click();
    w.load(greySet(dir / "set.idx", 2, 28, 28));
    QVERIFY(w.log->messages.empty());
    QVERIFY(lines(w.form->Memo1).empty());
    QCOMPARE(w.form->imageSet().StatCount, 0);
    QCOMPARE(w.cellPixel(0, 0, 5, 5), 10u * 0x010101u);
    // The image ends at x = 27, so x = 34 lies in the margin to its right, where a label would
    // stand.
    QCOMPARE(w.cellPixel(0, 0, 34, 2), 0xFFFFFFu);  // the margin stays white
}

void SideFilesWindowTest::sideFilesThatAreNotPlainFilesAreSkipped() {
    const auto dir = freshDir("side_kinds");
    const std::string pipeSet = greySet(dir / "pipe.idx", 2, 28, 28);
    ::mkfifo((dir / "pipe.txt").c_str(), 0600);  // opening it for reading would wait for ever
    const std::string zeroSet = greySet(dir / "zero.idx", 2, 28, 28);
    // Reading /dev/zero never comes to an end. The file is a link to it, so the kind of the target
    // counts, not that of the link.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
    Window w;
    w.form->Statistic->click();
    w.form->CheckBoxLoadInfo->click();
    for (const std::string& set : {pipeSet, zeroSet}) {
        w.load(set);
        QVERIFY(w.log->messages.empty());
        QVERIFY(w.log->errors.empty());
        // LabeledEdit1 shows the number of images, which proves that the set itself was loaded
        // although its side file was passed over.
        QCOMPARE(text(w.form->LabeledEdit1), std::string("2"));
        QVERIFY(w.form->imageSet().StatLines.empty());
    }
}

void SideFilesWindowTest::aSideFileTooLargeIsRefusedOnceAndTheSetLoads() {
    const auto dir = freshDir("side_huge");
    const std::string set = greySet(dir / "set.idx", 2, 28, 28);
    writeText(dir / "set.txt", "");
    // One byte above the limit is enough to be refused. resize_file needs an existing file, hence
    // the empty text written first.
    std::filesystem::resize_file(dir / "set.txt", kMaxSideFileBytes + 1);  // sparse
    Window w;
    w.form->Statistic->click();
    w.form->CheckBoxLoadInfo->click();
    w.load(set);
    QCOMPARE(w.log->messages.size(), std::size_t{1});  // read as both files, refused once
    QVERIFY(w.log->messages[0].first.find("larger than 256 MB") != std::string::npos);
    QCOMPARE(text(w.form->LabeledEdit1), std::string("2"));
    QCOMPARE(w.cellPixel(0, 0, 5, 5), 10u * 0x010101u);
    w.load(set);
    QCOMPARE(w.log->messages.size(), std::size_t{2});  // once per load
}

void SideFilesWindowTest::theLabelsCommandsSideFileLabelsEveryCell() {
    const auto sample = std::filesystem::path(TESSELO_SAMPLES) / "t10k-images.idx";
    const auto labels =
        std::filesystem::path("/usr/share/datasets/fashion-mnist") / "t10k-labels-idx1-ubyte.gz";
    if (!std::filesystem::exists(sample) || !std::filesystem::exists(labels))
        QSKIP("the Fashion-MNIST test set is not there; run scripts/setup.sh");
    const auto dir = freshDir("side_labels_command");
    // The set is copied because the command writes its text file beside the images, which would
    // otherwise be among the shared samples.
    std::filesystem::copy_file(sample, dir / "t10k.idx");
    LabelsJob job;
    job.images = (dir / "t10k.idx").string();
    job.labels = labels.string();
    QCOMPARE(int(writeLabelsSideFile(job).status().outcome), int(Outcome::Done));
    // The expected labels are read straight from the compressed file, not from the text the
    // command wrote, so a mistake in that text shows.
    const Result<LabelFile> read = readLabelFile(labels.string());
    QVERIFY(read.ok());
    const std::vector<std::uint8_t>& expected = read->labels;

    Window w;
    w.form->Statistic->click();
    w.load(job.images);
    // The command writes headers with no lines after them, so a record has 0 lines and nothing is
    // listed until a cell is selected.
    QCOMPARE(w.form->imageSet().StatCount, 0);
    QVERIFY(lines(w.form->Memo1).empty());
    for (const int col : {0, 7, 19}) {
        w.form->DrawGrid1->selectCell(col, 2);
        // The index follows from the grid's own column count: with 20 columns, cell (7, 2) would
        // be image 47.
        const int i = 2 * w.form->DrawGrid1->ColCount() + col;
        QCOMPARE(lines(w.form->Memo1),
                 (std::vector<std::string>{
                     "", "index=" + std::to_string(i) + "\tlabel=" + std::to_string(expected[i])}));
        // The label stands at the top of the cell's right margin.
        const QRect label(w.cellCorner(col, 2) + QPoint(30, 0), QSize(9, 10));
        QVERIFY(holdsText(w.gridPixels(), label));
    }
}

// What `tesselo-cli open` does with the Fashion-MNIST download: the viewer started on the
// cached set with TESSELO_LOAD_STATISTIC=1 shows every image with its label.
void SideFilesWindowTest::aDownloadOpenedInOneStepShowsEveryLabel() {
    const std::filesystem::path downloads = "/usr/share/datasets/fashion-mnist";
    const auto images = downloads / "t10k-images-idx3-ubyte.gz";
    if (!std::filesystem::exists(images))
        QSKIP("Debian's dataset-fashion-mnist is not installed; run scripts/setup.sh");
    const auto cache = freshDir("side_open_download");
    // The job names only the images. The labels have to be found beside them, which the comparison
    // of the paths below confirms.
    const Result<ViewerSet> prepared =
        prepareForViewer({.images = images.string(), .cacheRoot = cache.string()});
    QVERIFY(prepared.ok());
    const ViewerSet& set = *prepared;
    QCOMPARE(set.labels.value_or(""), (downloads / "t10k-labels-idx1-ubyte.gz").string());
    const Result<LabelFile> read = readLabelFile(*set.labels);
    QVERIFY(read.ok());
    const std::vector<std::uint8_t>& expected = read->labels;
    QCOMPARE(expected.size(), std::size_t{10000});

    qputenv("TESSELO_LOAD_STATISTIC", "1");
    // The setting is read while the window starts, so it is set just before and removed straight
    // after, or later windows in this process would inherit it.
    Window w({set.idx});
    qunsetenv("TESSELO_LOAD_STATISTIC");
    QVERIFY(w.form->Statistic->isChecked());
    QCOMPARE(w.form->imageSet().NumImages, 10000u);
    const auto& held = *w.form->imageSet().ImageData;
    const Bytes original = readFile(std::string(TESSELO_SAMPLES) + "/t10k-images.idx");
    // The held bytes have no header, so the comparison starts at byte 16 of the file. It is left
    // out when reading the sample gave nothing.
    if (!original.empty())
        QVERIFY(std::equal(held.bytes().begin(), held.bytes().end(), original.begin() + 16));
    const int columns = w.form->DrawGrid1->ColCount();
    for (const int i : {1, 37, 5000, 9999, 0}) {
        w.form->DrawGrid1->selectCell(i % columns, i / columns);
        // The line before a record is listed with it: for the first, the file's title.
        const std::string before = i == 0 ? "labels from t10k-labels-idx1-ubyte.gz" : "";
        QCOMPARE(lines(w.form->Memo1),
                 (std::vector<std::string>{before, "index=" + std::to_string(i) +
                                                       "\tlabel=" + std::to_string(expected[i])}));
    }
    // With the selection moved to column 3 of the second row, the picture is checked as well as
    // the listing: the label stands 2 pixels to the right of the 28-pixel image.
    w.form->DrawGrid1->selectCell(3, 1);
    const QRect label(w.cellCorner(3, 1) + QPoint(30, 0), QSize(9, 10));
    QVERIFY(holdsText(w.gridPixels(), label));
}

void SideFilesWindowTest::theStartUpSettingChecksStatisticOnlyWhenOne() {
    const auto dir = freshDir("side_startup_setting");
    const std::string set = greySet(dir / "set.idx", 3);
    writeText(dir / "set.txt", kStatistic);
    for (const char* value : {"1", "0", "yes", ""}) {
        // A value with nothing before its terminator removes the variable, so the loop also covers
        // a setting that is absent.
        if (*value)
            qputenv("TESSELO_LOAD_STATISTIC", value);
        else
            qunsetenv("TESSELO_LOAD_STATISTIC");
        Window w({set});
        const bool on = std::string(value) == "1";
        QCOMPARE(w.form->Statistic->isChecked(), on);
        // While the box is off the text is not read at all, although the file lies beside the set.
        QCOMPARE(w.form->imageSet().StatLines.empty(), !on);
    }
    qunsetenv("TESSELO_LOAD_STATISTIC");
    qputenv("TESSELO_LOAD_STATISTIC", "1");
    Window noFile;  // without a set to open the window starts as always
    qunsetenv("TESSELO_LOAD_STATISTIC");
    QVERIFY(!noFile.form->Statistic->isChecked());
}

// `open --names`: the name follows the label in the record, which the cell still draws as a
// number and the listing shows whole.
void SideFilesWindowTest::classNamesAreListedWithTheLabel() {
    const auto dir = freshDir("side_names");
    const std::string images = greySet(dir / "shoes-images.idx", 3);
    // The label file is paired with the images by its name, shoes-labels beside shoes-images; the
    // job does not mention it.
    writeFile(dir / "shoes-labels.idx", idxBytes(0x801, {3}, {7, 9, 5}));
    OpenJob job{.images = images, .cacheRoot = (dir / "cache").string()};
    job.names = "fashion-mnist";
    const Result<ViewerSet> prepared = prepareForViewer(job);
    QVERIFY(prepared.ok());
    const ViewerSet& set = *prepared;
    qputenv("TESSELO_LOAD_STATISTIC", "1");
    Window w({set.idx});
    qunsetenv("TESSELO_LOAD_STATISTIC");
    w.form->DrawGrid1->selectCell(1, 0);
    QCOMPARE(lines(w.form->Memo1), (std::vector<std::string>{"", "index=1\tlabel=9\tAnkle boot"}));
    // The name is a further field after a tab. Image 2 is looked up with 0 lines per record, and
    // its label must still come out as the 5 written above.
    const auto record = ReadStatisticRecord(w.form->imageSet().StatLines, 0, 2);
    QVERIFY(record && record->label == 5);  // the label still reads as a number
}

// The moc output is included after the class because a Q_OBJECT class in a source file has no
// header for moc to serve.
QTEST_MAIN(SideFilesWindowTest)
#include "SideFilesWindowTest.moc"
