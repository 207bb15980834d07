// The real window under the offscreen platform: its controls, start-up, opening and saving
// files, the header report and the handlers' error display.
#include "support/WindowHarness.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Writes a grey set of count images, each 3 rows of 4 pixels, and returns its path. Several tests
// below rely on those sizes.
std::string smallSet(const std::filesystem::path& dir, std::uint32_t count,
                     const char* name = "set.idx") {
    return greySet(dir / name, count);
}

}  // namespace

// QtTest runs the private slots as tests, so a new test must be declared here to run at all. A
// slot ending in _data is not a test itself: it fills the table for the slot of the same name,
// which then runs once per row.
class WindowTest : public QObject {
    Q_OBJECT
  private slots:
    void controlsStandWhereTheLayoutPutsThem_data();
    void controlsStandWhereTheLayoutPutsThem();
    void theScaleAndTheGridStartAsTheLayoutSetsThem();
    void startsEmptyUnlessGivenOneIdxArgument();
    void loadAcceptsIdxNamesInAnyCaseOnly();
    void reportsTheHeaderAndFillsTheFields();
    void unknownSignatureKeepsThePreviousSet();
    void tooManyDimensionsOnlyReports();
    void zeroImagesReportsTheIndexAndFinishesTheLoad();
    void aFileCutBeforeItsImagesSaysHowManyItHolds();
    void missingFileIsReported();
    void onlyRegularFilesAreOpened();
    void theFileDialogsFollowTheirRules();
    void hostileHeadersAreRefusedAndTheSetKept_data();
    void hostileHeadersAreRefusedAndTheSetKept();
    void handlerErrorsAreShownAndTheProgramGoesOn();
    void saveWritesTheHeldSetAndIgnoresStreamedOnes();
    void saveFailureIsReported();
};

void WindowTest::controlsStandWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    // The values are streamed in the order of the addColumn calls and must have exactly those
    // types, hence the explicit QString conversions.
    const auto row = [](const char* name, const char* parent, QRect geometry, const char* caption,
                        bool visible, bool enabled) {
        QTest::newRow(name) << QString(parent) << geometry << QString(caption) << visible
                            << enabled;
    };
    // Geometry is relative to the parent. The two panels fill the form, 175 + 540 = 715 pixels
    // high, and in Panel2 the grid ends at 1 + 925 = 926, where Memo1 begins.
    row("Panel1", "Form1", {0, 0, 1120, 175}, "", true, true);
    row("Image1", "Panel1", {8, 8, 128, 128}, "", true, true);
    row("Image2", "Panel1", {144, 8, 128, 128}, "", true, true);
    row("Image3", "Panel1", {280, 8, 48, 48}, "", true, true);
    row("Load", "Panel1", {431, 96, 75, 25}, "Load", true, true);
    row("LabeledEdit1", "Panel1", {424, 16, 121, 21}, "Number of images", true, true);
    row("Save", "Panel1", {512, 96, 75, 25}, "Save", true, true);
    row("LabeledEditSizex", "Panel1", {552, 16, 121, 21}, "X size", true, true);
    row("LabeledEditSizey", "Panel1", {552, 56, 121, 21}, "Y size", true, true);
    // Visible and enabled are separate columns because they vary separately: this field is hidden
    // yet enabled, while the Edit button is hidden and disabled.
    row("LabeledEdit2", "Panel1", {512, 148, 121, 21}, "Connected Components", false, true);
    row("Edit", "Panel1", {416, 144, 75, 25}, "Edit", false, false);
    row("Refresh", "Panel1", {328, 144, 75, 25}, "Refresh", false, false);
    row("Paste", "Panel1", {232, 144, 75, 25}, "Paste", false, false);
    row("Copy", "Panel1", {135, 144, 75, 25}, "Copy", false, true);
    row("UpDown1", "Panel1", {490, 56, 16, 21}, "", true, true);
    row("Edit1", "Panel1", {424, 56, 65, 21}, "Edit1", true, true);
    row("Delete", "Panel1", {38, 145, 75, 25}, "Delete", false, true);
    row("Statistic", "Panel1", {920, 132, 121, 17}, "Try to load statistic", true, true);
    row("magnifier", "Panel1", {16, 142, 16, 17}, "", false, true);
    row("CheckBoxRGBCombine", "Panel1", {920, 86, 97, 17}, "RGB combine", true, true);
    row("CheckBoxInvertColors", "Panel1", {920, 109, 97, 17}, "Invert colors", true, true);
    row("RadioGroupScale", "Panel1", {920, 0, 81, 80}, "Scale", true, true);
    row("CheckBoxLoadInfo", "Panel1", {920, 152, 121, 17}, "Try to load info", true, true);
    row("CheckBoxOldRGB", "Panel1", {1011, 87, 97, 17}, "Old RGB", true, true);
    row("Memo2", "Panel1", {696, 16, 209, 110}, "Memo2", true, true);
    row("Panel2", "Form1", {0, 175, 1120, 540}, "", true, true);
    row("DrawGrid1", "Panel2", {1, 1, 925, 538}, "", true, true);
    row("Memo1", "Panel2", {926, 1, 193, 538}, "Memo1", true, true);
}

void WindowTest::controlsStandWhereTheLayoutPutsThem() {
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    Window w;
    QCOMPARE(w.form->size(), QSize(1120, 715));
    QCOMPARE(w.form->windowTitle(), QString("Form1"));
    // The row's name doubles as the object name to look up, so a renamed control fails at the
    // QVERIFY below rather than being skipped.
    auto* widget = w.form->findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    // isHidden reads the widget's own flag. isVisible would also depend on whether the form and
    // the panels are shown.
    QCOMPARE(!widget->isHidden(), visible);
    // isEnabled takes the ancestors into account, so a true here also needs the panel and the form
    // to be enabled.
    QCOMPARE(widget->isEnabled(), enabled);
    // What counts as a caption depends on the control. A LabeledEdit is asked for its label before
    // the QLineEdit branch could give its content. Panels, images and the grid match no branch and
    // leave this empty, which is what their rows expect.
    QString shown;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        shown = button->text();
    else if (auto* labeled = dynamic_cast<LabeledEdit*>(widget))
        shown = labeled->EditLabel()->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        shown = edit->text();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        shown = memo->toPlainText();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        shown = group->title();
    QCOMPARE(shown, caption);
}

void WindowTest::theScaleAndTheGridStartAsTheLayoutSetsThem() {
    Window w;
    // Index 0 is the entry "1x", as the loop below shows: entry i reads i + 1, up to "6x".
    QCOMPARE(w.form->RadioGroupScale->ItemIndex(), 0);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(w.form->RadioGroupScale->item(i)->text(), QString("%1x").arg(i + 1));
    QCOMPARE(w.form->DrawGrid1->ColCount(), 20);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 40);
}

void WindowTest::startsEmptyUnlessGivenOneIdxArgument() {
    const auto dir = freshDir("window_command_line");
    // The upper-case extension checks the rule ignoring case through the real window, and the
    // title must show the path as it was given.
    const std::string upper = smallSet(dir, 3, "SET.IDX");
    {
        Window w({upper});
        QCOMPARE(w.form->windowTitle().toStdString(), "Tesselo - " + upper);
        QCOMPARE(text(w.form->LabeledEdit1), std::string("3"));
        QCOMPARE(w.form->imageSet().NumImages, 3u);
    }
    {
        // A set of 0 images at start-up: the index "4294967295" is refused, the load goes on.
        Window w({writeFile(dir / "empty.idx", idxBytes(0x803, {0, 5, 5}, {}))});
        // The index field gets the image count minus one. For 0 images that wraps to 4294967295,
        // which does not fit a signed 32-bit integer.
        QCOMPARE(w.log->errors,
                 std::vector<std::string>{"'4294967295' is not a valid integer value"});
        QCOMPARE(text(w.form->LabeledEdit1), std::string("0"));
        QVERIFY(w.form->windowTitle().endsWith("empty.idx"));
    }
    // No argument, a last extension of .gz, and two arguments that would each be accepted alone.
    const std::vector<std::vector<std::string>> ignored{{}, {upper + ".gz"}, {upper, upper}};
    for (const auto& params : ignored) {
        Window w(params);
        // A load would change the title, fill Memo2 and Edit1 and clear Memo1. Finding the
        // layout's own texts in all of them shows that none was begun.
        QCOMPARE(w.form->windowTitle(), QString("Form1"));
        QCOMPARE(lines(w.form->Memo2), std::vector<std::string>{"Memo2"});
        QCOMPARE(lines(w.form->Memo1), std::vector<std::string>{"Memo1"});
        QCOMPARE(text(w.form->Edit1), std::string("Edit1"));
        QVERIFY(w.log->messages.empty());
    }
}

void WindowTest::loadAcceptsIdxNamesInAnyCaseOnly() {
    const auto dir = freshDir("window_load_names");
    const std::string mixed = smallSet(dir, 2, "Mixed.IdX");
    // The content is a valid set of one 1x1 image, so the name is the one reason left for turning
    // it down.
    const std::string other = writeFile(dir / "set.bin", idxBytes(0x803, {1, 1, 1}, {1}));
    Window w;
    w.load(other);
    // The dialog was shown and answered. The answer was then dropped without a message.
    QCOMPARE(w.log->opens, 1);
    QCOMPARE(w.form->windowTitle(), QString("Form1"));
    QVERIFY(w.log->messages.empty());
    w.load(mixed);
    QCOMPARE(w.form->windowTitle().toStdString(), "Tesselo - " + mixed);
    // The answer is queued before the click, because the click handler asks for it at once. A
    // cancelled dialog must leave the loaded set and its title alone.
    w.log->openAnswers.push_back(std::nullopt);  // cancelled
    w.form->Load->click();
    QCOMPARE(w.form->windowTitle().toStdString(), "Tesselo - " + mixed);
}

void WindowTest::reportsTheHeaderAndFillsTheFields() {
    const auto dir = freshDir("window_report");
    Window w;
    w.load(smallSet(dir, 7));
    // 2051 is 0x803 in decimal. Its low byte, 3, is the number of sizes that follow: image count,
    // rows, columns. The report's wording is compared letter for letter.
    QCOMPARE(lines(w.form->Memo2), (std::vector<std::string>{"Signature: 2051", "Dimmensions: 3",
                                                             "Dim 0: 7", "Dim 1: 3", "Dim 2: 4"}));
    // The field holds the last index, counted from 0: 7 images give 6.
    QCOMPARE(text(w.form->Edit1), std::string("6"));
    QCOMPARE(text(w.form->LabeledEdit1), std::string("7"));
    // X is the last size, the columns, and Y the one before it, so the two fields stand in the
    // opposite order to the file's sizes.
    QCOMPARE(text(w.form->LabeledEditSizex), std::string("4"));
    QCOMPARE(text(w.form->LabeledEditSizey), std::string("3"));
    QVERIFY(w.form->Memo1->toPlainText().isEmpty());
    QVERIFY(w.form->CheckBoxOldRGB->isEnabled());
    QVERIFY(!w.form->CheckBoxRGBCombine->isChecked());
    QVERIFY(w.log->errors.empty());
    // Image1 and Image2 took the set's size three times over.
    QCOMPARE(w.form->Image1->size(), QSize(12, 9));
    // 4 columns by 3 rows, times three, make 12 by 9.
    QCOMPARE(w.form->Image2->size(), QSize(12, 9));

    // 0x804 brings a fourth size. 2 images of 3 channels of 2x2 pixels take 2 * 3 * 2 * 2 = 24
    // bytes, and the second size becomes Channels.
    w.load(writeFile(dir / "rgb.idx", idxBytes(0x804, {2, 3, 2, 2}, Bytes(24, 5))));
    QVERIFY(!w.form->CheckBoxOldRGB->isEnabled());
    QVERIFY(w.form->CheckBoxRGBCombine->isChecked());
    QCOMPARE(w.form->imageSet().Channels, 3u);
}

void WindowTest::unknownSignatureKeepsThePreviousSet() {
    const auto dir = freshDir("window_unknown");
    Window w;
    const std::string good = smallSet(dir, 3);
    w.load(good);
    // Taken before the rejected load, so that the last check can show that the grid still draws
    // the old images.
    const QImage before = w.gridPixels();
    // A complete file whose signature the window does not display. The final false selects the
    // byte order that SwapBytes reports below.
    w.load(writeFile(dir / "labels.idx", idxBytes(0x801, {3}, {1, 2, 3}, false)));
    QCOMPARE(w.log->messages.size(), std::size_t{1});
    // The message gives the signature in hexadecimal, 801, and the report gives the same value in
    // decimal, 2049.
    QCOMPARE(w.log->messages[0].first, std::string("This is an uncknown signature: 801 !"));
    QCOMPARE(w.log->messages[0].second, std::string("Error"));
    QCOMPARE(lines(w.form->Memo2),
             (std::vector<std::string>{"Signature: 2049", "Dimmensions: 1", "Dim 0: 3"}));
    QCOMPARE(w.form->windowTitle().toStdString(), "Tesselo - " + good);
    QCOMPARE(text(w.form->LabeledEdit1), std::string("3"));
    QVERIFY(!w.form->CheckBoxOldRGB->isEnabled());
    // After the rejection the set is a mixture: the number of images and of dimensions still
    // describe the kept set, while Signature and SwapBytes come from the rejected file. Code that
    // reads them together must allow for that.
    const ImageSet& set = w.form->imageSet();
    QCOMPARE(set.NumImages, 3u);
    QCOMPARE(set.NumDims, 3u);
    QCOMPARE(set.Signature, 0x801u);
    QCOMPARE(set.SwapBytes, false);  // taken from the rejected file
    QCOMPARE(w.gridPixels(), before);
}

void WindowTest::tooManyDimensionsOnlyReports() {
    const auto dir = freshDir("window_dims");
    Window w;
    // A colour set comes first because it disables Old RGB. The check after the second load then
    // shows that the refused file does not enable it again.
    w.load(writeFile(dir / "rgb.idx", idxBytes(0x804, {2, 3, 2, 2}, Bytes(24, 5))));
    QVERIFY(!w.form->CheckBoxOldRGB->isEnabled());
    // The low byte of 0x807 announces seven sizes, and seven follow, so the number of dimensions
    // alone causes the refusal.
    w.load(writeFile(dir / "seven.idx", idxBytes(0x807, {1, 1, 1, 1, 1, 1, 1}, {})));
    QVERIFY(w.log->messages.empty());
    // The refusal appears as the last line of the report and not in a message box, unlike an
    // unknown signature.
    QCOMPARE(lines(w.form->Memo2).back(), std::string("Too many (7) dimmensions!"));
    QVERIFY(!w.form->CheckBoxOldRGB->isEnabled());  // left as it was
    QCOMPARE(w.form->imageSet().NumImages, 2u);
}

void WindowTest::zeroImagesReportsTheIndexAndFinishesTheLoad() {
    const auto dir = freshDir("window_zero");
    Window w;
    // The header is consistent: 0 images need no bytes after it, so no complaint about a cut file
    // is expected, just the index error.
    const std::string empty = writeFile(dir / "empty.idx", idxBytes(0x803, {0, 28, 28}, {}));
    w.load(empty);
    QCOMPARE(w.log->errors, std::vector<std::string>{"'4294967295' is not a valid integer value"});
    // 0 - 1 wraps to 4294967295 in 32 unsigned bits. StrToInt stops at 2147483647 and throws, and
    // the refused text stays in the field.
    QCOMPARE(text(w.form->Edit1), std::string("4294967295"));
    QCOMPARE(text(w.form->LabeledEdit1), std::string("0"));
    QCOMPARE(text(w.form->LabeledEditSizex), std::string("28"));
    QCOMPARE(w.form->windowTitle().toStdString(), "Tesselo - " + empty);
    // The fields and the title are filled and the grid is set up in spite of the error: columns as
    // wide as an image, and one row even with nothing to draw.
    QCOMPARE(w.form->DrawGrid1->DefaultColWidth(), 28);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 1);
}

void WindowTest::aFileCutBeforeItsImagesSaysHowManyItHolds() {
    const auto dir = freshDir("window_cut");
    struct Case {
        const char* name;
        std::uint32_t announced;
        // Counts the bytes after the header, where an image takes 3 * 4 = 12.
        std::size_t bytes;
        const char* says;
    };
    // 29 bytes hold two images and 5 bytes of a third. 900000 * 12 bytes end exactly between two
    // images, so a cut on an image boundary must be noticed too. 7 bytes are less than one image.
    const Case cases[] = {
        {"held, cut in image 3", 5, 2 * 12 + 5, "it holds 2 whole images of 5"},
        {"streamed, cut after image 900000", 1000000, 900000 * 12,
         "900000 whole images of 1000000"},
        {"no whole image", 5, 7, "it holds 0 whole images of 5"},
    };
    Window w;
    for (const Case& c : cases) {
        // One window serves all the cases, so both logs are emptied on each turn. After the loop
        // the error log therefore holds what the last case left, the one without a whole image.
        w.log->messages.clear();
        w.log->errors.clear();
        const std::string cut =
            writeFile(dir / "cut.idx", idxBytes(0x803, {c.announced, 3, 4}, Bytes(c.bytes, 1)));
        w.load(cut);
        // A failed QVERIFY2 returns from the test, so the next line cannot index an empty list.
        // The case name is passed along because the line number is the same for every case.
        QVERIFY2(w.log->messages.size() == 1, c.name);
        QVERIFY2(w.log->messages[0].first.find(c.says) != std::string::npos, c.name);
        QCOMPARE(w.form->windowTitle().toStdString(), "Tesselo - " + cut);  // the load went on
    }
    // The field rule still holds for 0 images: its own message comes too.
    QCOMPARE(w.log->errors, std::vector<std::string>{"'4294967295' is not a valid integer value"});
}

void WindowTest::missingFileIsReported() {
    const auto dir = freshDir("window_missing");
    Window w;
    const std::string absent = (dir / "absent.idx").string();
    w.load(absent);
    QCOMPARE(w.log->messages.size(), std::size_t{1});
    // The message must contain the full path, so that the user can tell which file was meant.
    QVERIFY(w.log->messages[0].first.find(absent) != std::string::npos);
    QCOMPARE(w.log->messages[0].second, std::string("Error"));
    QCOMPARE(w.form->windowTitle(), QString("Form1"));
}

void WindowTest::onlyRegularFilesAreOpened() {
    const auto dir = freshDir("window_file_kinds");
    ::mkfifo((dir / "pipe.idx").c_str(), 0600);
    // The link is not the device itself, so the check has to look at what the name leads to.
    // Reading /dev/zero never reaches an end, and opening a pipe without a writer blocks, so both
    // must be refused before any reading.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.idx");
    std::filesystem::create_directory(dir / "folder.idx");
    Window w;
    // A good set goes first, so that each refusal can be seen to leave its 3 images in place.
    w.load(smallSet(dir, 3));
    // All three names end in .idx, so they pass the name rule and are refused for the kind of file
    // they lead to.
    for (const char* name : {"pipe.idx", "zero.idx", "folder.idx"}) {
        w.log->messages.clear();
        w.load((dir / name).string());
        QCOMPARE(w.log->messages.size(), std::size_t{1});
        QCOMPARE(w.log->messages[0].second, std::string("Error"));
        QVERIFY2(w.log->messages[0].first.find(name) != std::string::npos, name);
        QCOMPARE(w.form->imageSet().NumImages, 3u);
    }
}

void WindowTest::theFileDialogsFollowTheirRules() {
    const auto dir = freshDir("window_dialogs");
    QFileDialog open;
    // Qt's own dialog can be given a name and accepted from code. A native one would belong to the
    // platform.
    open.setOption(QFileDialog::DontUseNativeDialog);
    configureOpenDialog(open, "IDX files (*.idx)");
    QCOMPARE(open.nameFilters(), QStringList{"IDX files (*.idx)"});
    QCOMPARE(open.defaultSuffix(), QString("idx"));
    QCOMPARE(open.acceptMode(), QFileDialog::AcceptOpen);
    // A typed name that does not exist is taken, with ".idx" added.
    open.setDirectory(QString::fromStdString(dir.string()));
    // Neither t10k nor t10k.idx exists in the folder, so a dialog limited to existing files would
    // not accept this.
    open.selectFile("t10k");
    // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
    // QFileDialog's own checks still run.
    static_cast<QDialog&>(open).accept();  // as the Open button does
    QCOMPARE(open.result(), int(QDialog::Accepted));
    QCOMPARE(open.selectedFiles(),
             QStringList{QString::fromStdString((dir / "t10k.idx").string())});

    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    configureSaveDialog(save);
    QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save.nameFilters(), QStringList{"All Files (*)"});
    QVERIFY(save.defaultSuffix().isEmpty());
    // Without this option accept() would stop at a question box when the file exists, and the test
    // would wait for an answer.
    QVERIFY(save.testOption(QFileDialog::DontConfirmOverwrite));
    // The file has to exist for the overwrite rule to come into play.
    writeFile(dir / "taken", {1});
    save.setDirectory(QString::fromStdString(dir.string()));
    save.selectFile("taken");
    static_cast<QDialog&>(save).accept();  // no question before replacing, no extension added
    QCOMPARE(save.result(), int(QDialog::Accepted));
    QCOMPARE(save.selectedFiles(), QStringList{QString::fromStdString((dir / "taken").string())});
}

void WindowTest::hostileHeadersAreRefusedAndTheSetKept_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("boxed");  // refused with a message box; else only the report says why
    // Bytes travel through the table as a QByteArray with an explicit length, so the zero bytes in
    // the headers do not cut them short. The test turns them back into Bytes before writing the
    // file.
    const auto row = [](const char* name, const Bytes& bytes, bool boxed) {
        QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size()))
                            << boxed;
    };
    // The first three rows are too short for the four bytes of a signature.
    row("empty file", {}, true);
    row("one byte", {0}, true);
    row("three bytes", {0, 0, 8}, true);
    // 0x803 announces three sizes, and the file ends after two.
    row("header cut in its sizes", idxBytes(0x803, {3, 4}, {}), true);
    // The low byte 0xFF announces 255 sizes. As with seven, the report alone says so.
    row("255 dimensions", idxBytes(0x8FF, {}, {}), false);
    row("sizes of 0xFFFFFFFF", idxBytes(0x803, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {}), true);
    // The last three sizes multiply to just under 2^96. A product kept in 64 bits would wrap to a
    // smaller number and could pass a size check.
    row("image size past 64 bits", idxBytes(0x805, {1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {}),
        true);
    // The two leading sizes multiply to just under 2^64, although each image is a single byte.
    row("count past 32 bits", idxBytes(0x805, {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 1}, {}), true);
    // An image without columns is refused, whereas a set of 0 images is loaded.
    row("x size 0", idxBytes(0x803, {3, 4, 0}, {}), true);
}

void WindowTest::hostileHeadersAreRefusedAndTheSetKept() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, boxed);
    const auto dir = freshDir("window_hostile");
    Window w;
    w.load(smallSet(dir, 3, "good.idx"));
    // Emptied after the good load, so that the count below belongs to the bad file.
    w.log->messages.clear();
    w.load(writeFile(dir / "bad.idx", Bytes(bytes.begin(), bytes.end())));
    QCOMPARE(w.log->messages.size(), boxed ? 1u : 0u);
    if (boxed) QCOMPARE(w.log->messages[0].second, std::string("Error"));
    QCOMPARE(text(w.form->LabeledEdit1), std::string("3"));
    QCOMPARE(w.form->imageSet().NumImages, 3u);
    // The pixels must survive as well as the counts: a refused header may not release the data
    // already held.
    QVERIFY(w.form->imageSet().ImageData.has_value());
}

void WindowTest::handlerErrorsAreShownAndTheProgramGoesOn() {
    const auto dir = freshDir("window_errors");
    Window w;
    // The same kind of text is an error once a set is open, as the lines below show.
    w.form->Edit1->setText("abc");  // no set yet: nothing is checked
    QVERIFY(w.log->errors.empty());
    w.load(smallSet(dir, 3));
    w.form->Edit1->setText("");
    // Each key is a change of its own. "7" converts and gives no error although the set has 3
    // images, and "7x" fails, so with the emptied field there are two errors and not three.
    QTest::keyClicks(w.form->Edit1, "7x");
    QCOMPARE(w.log->errors, (std::vector<std::string>{"'' is not a valid integer value",
                                                      "'7x' is not a valid integer value"}));
    // The mask drops the alpha byte and leaves red, green and blue, here white.
    QCOMPARE(w.form->Image1->Picture().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    w.load(smallSet(dir, 5, "other.idx"));  // the program goes on
    QCOMPARE(text(w.form->LabeledEdit1), std::string("5"));
}

void WindowTest::saveWritesTheHeldSetAndIgnoresStreamedOnes() {
    const auto dir = freshDir("window_save");
    Window w;
    // The log's saves counts the dialogs shown, so 0 means that the user was not even asked.
    w.form->Save->click();  // nothing open: no dialog
    QCOMPARE(w.log->saves, 0);
    const std::string in = smallSet(dir, 3);
    w.load(in);
    const std::string out = (dir / "saved.idx").string();
    w.log->saveAnswers.push_back(out);
    w.form->Save->click();
    QCOMPARE(w.log->saves, 1);
    QVERIFY(w.log->messages.empty());
    // The saved file equals the source byte for byte, header and byte order included.
    QCOMPARE(readFile(out), readFile(in));

    // 11 * 1000 * 1000 = 11000000 bytes, enough for the set to be streamed from its file instead
    // of held in memory.
    w.load(writeFile(dir / "big.idx", idxBytes(0x803, {11, 1000, 1000}, Bytes(11000000, 1))));
    QVERIFY(w.form->imageSet().Streaming);
    w.form->Save->click();
    // Still 1 from the earlier save: a streamed set brings up no dialog.
    QCOMPARE(w.log->saves, 1);
}

void WindowTest::saveFailureIsReported() {
    const auto dir = freshDir("window_save_fails");
    Window w;
    w.load(smallSet(dir, 3));
    // The parent folders do not exist, so the path cannot be created and the failure comes from
    // writing, after the dialog has been answered.
    w.log->saveAnswers.push_back((dir / "no" / "such" / "folder.idx").string());
    w.form->Save->click();
    QCOMPARE(w.log->messages.size(), std::size_t{1});
    QCOMPARE(w.log->messages[0].second, std::string("Error"));
    QVERIFY(w.log->messages[0].first.find("Could not save") != std::string::npos);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
