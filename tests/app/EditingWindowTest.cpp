// Editing in the real window: the Delete key, paste from the clipboard picture, the
// previews, Copy, Refresh and the external image editor.
#include "support/WindowHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

QImage filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Sends the key to the grid itself, so the test goes through the real key handling and acts on the
// selected cell.
void pressDelete(Window& w) {
    QTest::keyClick(w.form->DrawGrid1, Qt::Key_Delete);
}

}  // namespace

// Qt Test runs the private slots one after another in one process. Each slot makes its own window,
// but the clipboard is shared, so the slots that check it put a known content there first.
class EditingWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void deleteKeyRemovesTheSelectedImage();
    void deleteDoesNothingWithoutAHeldImage();
    void annotationsStayWithTheCellNumbers();
    void savingAfterDeletionsWritesTheRest();
    void oldRgbChangesOnlyTheDrawingNotTheStoredImages();
    void startupShowsTheClipboardPicture();
    void pasteStoresTheInvertedGreyOfThePicture();
    void refreshAndCopyExchangeWithTheClipboard();
    void imageEditorStartsOnlyWhenItExists();
};

// The three images are filled with 10, 20 and 30, so a pixel tells which image a cell shows.
// Deleting the first must move the others one cell forward and leave the third cell white.
void EditingWindowTest::deleteKeyRemovesTheSelectedImage() {
    const auto dir = freshDir("edit_delete");
    Window w;
    w.load(greySet(dir / "set.idx", 3, 160, 2));  // 5 columns
    pressDelete(w);
    QCOMPARE(text(w.form->LabeledEdit1), std::string("2"));
    QCOMPARE(w.form->imageSet().NumImages, 2u);
    // Painting happens later than the key press, so this comparison retries until the new picture
    // is there. The factor repeats the grey value in all three colour bytes: 20 becomes 0x141414.
    QTRY_COMPARE(w.cellPixel(0, 0, 1, 1), 20u * 0x010101u);
    QCOMPARE(w.cellPixel(1, 0, 1, 1), 30u * 0x010101u);
    QCOMPARE(w.cellPixel(2, 0, 1, 1), 0xFFFFFFu);
    QCOMPARE(w.form->DrawGrid1->RowCount(), 1);
    QVERIFY(w.log->errors.empty());  // Edit1 still holds "2"

    // Two images are left, so cell 1 holds the last one. Once it is deleted the same cell is
    // vacant, and another Delete must change nothing.
    w.form->DrawGrid1->selectCell(1, 0);
    pressDelete(w);  // the last image: nothing moves
    QCOMPARE(w.form->imageSet().NumImages, 1u);
    pressDelete(w);  // now a vacant cell
    QCOMPARE(w.form->imageSet().NumImages, 1u);
    QCOMPARE(text(w.form->LabeledEdit1), std::string("1"));
}

void EditingWindowTest::deleteDoesNothingWithoutAHeldImage() {
    const auto dir = freshDir("edit_delete_nothing");
    Window w;
    pressDelete(w);
    QCOMPARE(w.form->imageSet().NumImages, 0u);
    QVERIFY(w.log->errors.empty());
    const auto big = dir / "big.idx";
    writeFile(big, idxBytes(0x803, {11, 1000, 1000}, {}));
    // Extends the file to its 16 header bytes and 11 images of 1,000,000 bytes without building
    // them in memory. Delete must leave the count of this large set at 11.
    std::filesystem::resize_file(big, 16 + 11000000);
    w.load(big.string());
    pressDelete(w);
    QCOMPARE(w.form->imageSet().NumImages, 11u);
    QCOMPARE(text(w.form->LabeledEdit1), std::string("11"));
}

void EditingWindowTest::annotationsStayWithTheCellNumbers() {
    const auto dir = freshDir("edit_annotations");
    const std::string set = greySet(dir / "set.idx", 3, 28, 28);
    // Records without values take two lines here, so the empty line that opens record 1 directly
    // follows the first label line and StatCount is 0. The text must be there before the set is
    // loaded.
    writeText(dir / "set.txt", "t\nindex=0\tlabel=1\n\nindex=1\tlabel=22\n\nindex=2\tlabel=333\n");
    Window w;
    w.form->Statistic->click();
    w.load(set);
    QCOMPARE(w.form->imageSet().StatCount, 0);
    // Takes a patch of the right margin: the image is 28 pixels wide and the label starts 2 pixels
    // beyond it, at 30.
    const auto labelOf = [&](int col) {
        return w.gridPixels().copy(QRect(w.cellCorner(col, 0) + QPoint(30, 0), QSize(10, 12)));
    };
    const QImage before = labelOf(0);
    pressDelete(w);
    // Waiting for the moved image first makes sure that the labels compared next come from the new
    // painting.
    QTRY_COMPARE(w.cellPixel(0, 0, 5, 5), 20u * 0x010101u);  // image 1 moved into cell 0
    QCOMPARE(labelOf(0), before);                            // with the label of record 0
    QVERIFY(labelOf(1) != before);                           // cell 1 keeps record 1's label
}

void EditingWindowTest::savingAfterDeletionsWritesTheRest() {
    const auto dir = freshDir("edit_save");
    Window w;
    w.load(greySet(dir / "set.idx", 4, 2, 2));
    w.form->DrawGrid1->selectCell(1, 0);
    pressDelete(w);
    w.log->saveAnswers.push_back((dir / "out.idx").string());
    w.form->Save->click();
    Bytes rest;
    // The images hold 10, 20, 30 and 40 in 4 bytes each. Deleting cell 1 takes out the 20s, and
    // the saved header must announce 3 images.
    for (const std::uint8_t v : {10, 30, 40}) rest.insert(rest.end(), 4, v);
    QCOMPARE(readFile(dir / "out.idx"), idxBytes(0x803, {3, 2, 2}, rest));
}

void EditingWindowTest::oldRgbChangesOnlyTheDrawingNotTheStoredImages() {
    // 28 rows is not a multiple of 3: "Old RGB" shows 3 planes of 9 rows, 756 of 784 bytes.
    const auto dir = freshDir("edit_old_rgb");
    // Patterned bytes, unlike a single grey, show up a shift of even one byte in the saved file.
    const Bytes data = patternData(3, 28 * 28);
    const std::string in = writeFile(dir / "set.idx", idxBytes(0x803, {3, 28, 28}, data));
    Window w;
    w.load(in);
    w.form->CheckBoxOldRGB->click();
    // 28 / 3 rounds down to 9 rows in a plane, and 3 x 9 x 28 gives the 756 bytes drawn.
    QCOMPARE(w.form->imageSet().SizeY, 9u);
    w.log->saveAnswers.push_back((dir / "whole.idx").string());
    w.form->Save->click();
    // Saving must still write all 784 bytes of an image, including the last row that the drawing
    // leaves out.
    QCOMPARE(readFile(dir / "whole.idx"), readFile(in));

    w.form->DrawGrid1->selectCell(0, 0);
    pressDelete(w);
    w.log->saveAnswers.push_back((dir / "deleted.idx").string());
    w.form->Save->click();
    // The deletion must also go by the stored size: what remains starts at byte 784, not at 756.
    QCOMPARE(readFile(dir / "deleted.idx"),
             idxBytes(0x803, {2, 28, 28}, Bytes(data.begin() + 784, data.end())));
}

void EditingWindowTest::startupShowsTheClipboardPicture() {
    QGuiApplication::clipboard()->setImage(filled(60, 60, Qt::red));
    {
        // The inner block destroys the first window before the clipboard changes, so the second
        // one starts from the text alone.
        Window w;
        w.form->FormCreate();
        QVERIFY(w.form->Image3->hasPicture());
        QCOMPARE(w.form->Image3->Picture().size(), QSize(48, 48));
        // The farthest corner shows that the picture fills the whole 48 x 48 area. The mask drops
        // the alpha byte.
        QCOMPARE(w.form->Image3->Picture().pixel(47, 47) & 0xFFFFFF, 0xFF0000u);
    }
    QGuiApplication::clipboard()->setText("no picture");
    Window w;
    w.form->FormCreate();
    QVERIFY(!w.form->Image3->hasPicture());
}

void EditingWindowTest::pasteStoresTheInvertedGreyOfThePicture() {
    const auto dir = freshDir("edit_paste");
    QGuiApplication::clipboard()->setImage(filled(48, 48, Qt::red));
    Window w;
    w.form->FormCreate();
    w.load(greySet(dir / "set.idx", 2, 56, 2));  // wider than the 48-pixel picture
    w.form->DrawGrid1->selectCell(1, 0);
    w.form->PasteClick();
    // An image takes 56 x 2 = 112 bytes, so image 1 starts there.
    const std::uint8_t* image = w.form->imageSet().ImageData->data() + 112;
    // Pure red gives a grey of 85, a third of 255, and its inverse is 255 - 85 = 170.
    QCOMPARE(int(image[0]), 170);
    QCOMPARE(int(image[47]), 170);
    // Column 47 is the last one the picture covers; from there to the image's width of 56 the
    // stored bytes become 0.
    QCOMPARE(int(image[48]), 0);  // outside the picture
    // Image 0 keeps its 10, so the paste reached the selected image only.
    QCOMPARE(int(w.form->imageSet().ImageData->data()[0]), 10);
    QTRY_COMPARE(w.cellPixel(1, 0, 1, 1), 170u * 0x010101u);
}

void EditingWindowTest::refreshAndCopyExchangeWithTheClipboard() {
    const auto dir = freshDir("edit_clipboard");
    QGuiApplication::clipboard()->setText("no picture");
    Window w;
    w.form->RefreshClick();
    QCOMPARE(w.form->Image3->size(), QSize(48, 48));
    QVERIFY(!w.form->Image3->hasPicture());

    w.form->CopyClick();  // no set held yet: nothing to copy
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());

    {  // a picture on the clipboard before any set: Image3 becomes 0 x 0 and holds nothing
        Window empty;
        QGuiApplication::clipboard()->setImage(filled(10, 10, Qt::black));
        empty.form->RefreshClick();
        QCOMPARE(empty.form->Image3->size(), QSize(0, 0));
        QVERIFY(empty.form->Image3->hasPicture());
        QCOMPARE(empty.form->Image3->pixelColour(0, 0), 0xFFFFFFFFu);
        // Takes the picture off again, so that the image found after the later Copy can only come
        // from that Copy.
        QGuiApplication::clipboard()->setText("no picture");
    }

    w.load(greySet(dir / "set.idx", 2, 20, 10));
    QVERIFY(w.form->Image1->hasPicture());  // made white by the load's change of Edit1
    w.form->CopyClick();
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
    // Copy also refreshes the preview, which takes the 20 x 10 size of the set's images.
    QCOMPARE(w.form->Image3->size(), QSize(20, 10));
    QCOMPARE(w.form->Image3->Picture().size(), QSize(20, 10));
    QCOMPARE(w.form->Image3->Picture().pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

void EditingWindowTest::imageEditorStartsOnlyWhenItExists() {
    Window w;
    int ended = 0;
    // Replaces the call that would end the program with a counter, so the test can see the request
    // and keep running.
    w.form->Terminate = [&] { ++ended; };
    // The editor's path comes from the environment. A path that does not exist must leave the
    // program running, while an existing program is started and the viewer asks to end.
    qputenv("TESSELO_IMAGE_EDITOR", "/nonexistent/editor");
    w.form->EditClick();
    QCOMPARE(ended, 0);
    qputenv("TESSELO_IMAGE_EDITOR", "/bin/true");
    w.form->EditClick();
    QCOMPARE(ended, 1);
    qunsetenv("TESSELO_IMAGE_EDITOR");
}

// The class with Q_OBJECT is defined in a source file, so the code that moc generates for it has
// to be included after it.
QTEST_MAIN(EditingWindowTest)
#include "EditingWindowTest.moc"
