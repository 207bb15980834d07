// The main window: the layout built control by control, and each handler a few lines that
// read the controls, call a subsystem and write back.
#include "app/Unit1.h"

#include "app/StartupArguments.h"
#include "basics/StrToInt.h"
#include "canvas/BitmapCanvas.h"
#include "canvas/QtImage.h"
#include "clipboard/Clipboard.h"
#include "display/CellRenderer.h"
#include "display/RenderCell.h"
#include "editing/ImageEdits.h"
#include "idx/IdxReader.h"
#include "idx/IdxWriter.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tesselo {
namespace {

// Returns the widget with its own type, so creation, placing and assignment fit in one expression.
// The coordinates are relative to the parent.
template <class W>
W* place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// An explicit hide lasts when the parent is shown later. Enabling is separate: Copy and Delete are
// hidden but enabled, while Edit, Refresh and Paste are also disabled.
template <class W>
W* hidden(W* widget, bool enabled = true) {
    widget->setVisible(false);
    widget->setEnabled(enabled);
    return widget;
}

}  // namespace

// The order matters: the controls must exist before the tab order and the handlers use their
// pointers, and a start-up file is loaded last because LoadIdxFile writes to the controls and the
// grid.
TForm1::TForm1(const std::vector<std::string>& params, std::optional<Dialogs> dialogs,
               QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs ? std::move(*dialogs) : systemDialogs(this, "IDX files (*.idx)")) {
    setObjectName("Form1");
    setWindowTitle("Form1");
    QFont font;
    // The form's face where it exists, else one of its width.
    font.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
    // A size in pixels keeps the text in step with the fixed pixel layout whatever the screen's
    // DPI.
    font.setPixelSize(11);
    setFont(font);
    move(103, 39);
    resize(1120, 715);
    buildTopPanel();
    buildGridPanel();
    setTabOrder();
    wireHandlers();
    // EditClick calls this after the image editor has started; as an assignable member it can be
    // replaced.
    Terminate = [] { QCoreApplication::exit(0); };
    if (const auto file = startupFile(params)) {
        // Asked for by the setting, the set opens as if the user had checked "Try to load
        // statistic" and chosen it with Load: the side file's name comes from the dialog's.
        if (loadStatisticAtStartup()) {
            Statistic->setChecked(true);
            OpenDialog1.FileName = *file;
        }
        // The result is not needed: a refused file has already been reported by LoadIdxFile, and
        // the window stays open.
        LoadIdxFile(*file);
    }
}

void TForm1::buildTopPanel() {
    // clang-format off: one control a line, as the layout lists them
    Panel1 = place(new Panel(this), "Panel1", 0, 0, 1120, 175);
    // With the height fixed, extra window height goes to Panel2 and the coordinates inside this
    // panel stay valid.
    Panel1->setFixedHeight(175);
    Image1 = place(new ImageBox(Panel1), "Image1", 8, 8, 128, 128);
    Image2 = place(new ImageBox(Panel1), "Image2", 144, 8, 128, 128);
    Image3 = place(new ImageBox(Panel1), "Image3", 280, 8, 48, 48);
    Load = place(new Button("Load", Panel1), "Load", 431, 96, 75, 25);
    LabeledEdit1 =
        place(new LabeledEdit("Number of images", 85, Panel1), "LabeledEdit1", 424, 16, 121, 21);
    Save = place(new Button("Save", Panel1), "Save", 512, 96, 75, 25);
    LabeledEditSizex =
        place(new LabeledEdit("X size", 28, Panel1), "LabeledEditSizex", 552, 16, 121, 21);
    LabeledEditSizey =
        place(new LabeledEdit("Y size", 28, Panel1), "LabeledEditSizey", 552, 56, 121, 21);
    LabeledEdit2 = hidden(place(new LabeledEdit("Connected Components", 114, Panel1),
                                "LabeledEdit2", 512, 148, 121, 21));
    // The label is a widget of its own, so it is hidden separately from the edit.
    LabeledEdit2->EditLabel()->setVisible(false);
    Edit = hidden(place(new Button("Edit", Panel1), "Edit", 416, 144, 75, 25), false);
    Refresh = hidden(place(new Button("Refresh", Panel1), "Refresh", 328, 144, 75, 25), false);
    Paste = hidden(place(new Button("Paste", Panel1), "Paste", 232, 144, 75, 25), false);
    Copy = hidden(place(new Button("Copy", Panel1), "Copy", 135, 144, 75, 25));
    UpDown1 = place(new UpDown(Panel1), "UpDown1", 490, 56, 16, 21);
    // The qualified name is needed because inside this class Edit means the button member, which
    // hides the type.
    Edit1 = place(new tesselo::Edit("Edit1", Panel1), "Edit1", 424, 56, 65, 21);
    Delete = hidden(place(new Button("Delete", Panel1), "Delete", 38, 145, 75, 25));
    Statistic =
        place(new CheckBox("Try to load statistic", Panel1), "Statistic", 920, 132, 121, 17);
    magnifier = hidden(place(new CheckBox("", Panel1), "magnifier", 16, 142, 16, 17));
    CheckBoxRGBCombine =
        place(new CheckBox("RGB combine", Panel1), "CheckBoxRGBCombine", 920, 86, 97, 17);
    CheckBoxInvertColors =
        place(new CheckBox("Invert colors", Panel1), "CheckBoxInvertColors", 920, 109, 97, 17);
    RadioGroupScale =
        place(new RadioGroup("Scale", {"1x", "2x", "3x", "4x", "5x", "6x"}, 2, Panel1),
              "RadioGroupScale", 920, 0, 81, 80);
    // Index 0 is "1x"; displayOptions adds 1 to get the scale.
    RadioGroupScale->setItemIndex(0);
    CheckBoxLoadInfo =
        place(new CheckBox("Try to load info", Panel1), "CheckBoxLoadInfo", 920, 152, 121, 17);
    CheckBoxOldRGB = place(new CheckBox("Old RGB", Panel1), "CheckBoxOldRGB", 1011, 87, 97, 17);
    Memo2 = place(new Memo("Memo2", Panel1), "Memo2", 696, 16, 209, 110);
    // clang-format on
}

void TForm1::buildGridPanel() {
    Panel2 = place(new Panel(this), "Panel2", 0, 175, 1120, 540);
    DrawGrid1 = place(new DrawGrid(Panel2), "DrawGrid1", 1, 1, 925, 538);
    // These counts and sizes serve a window without a set; SetUpGrid replaces the cell size and
    // fits the columns after a load.
    DrawGrid1->setColCount(20);
    DrawGrid1->setRowCount(40);
    DrawGrid1->setDefaultColWidth(28);
    DrawGrid1->setDefaultRowHeight(28);
    Memo1 = place(new Memo("Memo1", Panel2), "Memo1", 926, 1, 193, 538);
    // The memo keeps its width and the grid takes the rest: 1120 less 2 for the frame and 193 for
    // the memo leaves 925, the width placed above.
    Memo1->setFixedWidth(193);

    auto* gridRow = new QHBoxLayout(Panel2);
    gridRow->setContentsMargins(0, 0, 0, 0);  // the panel's 1-pixel frame is the margin
    gridRow->setSpacing(0);
    gridRow->addWidget(DrawGrid1, 1);
    gridRow->addWidget(Memo1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    column->addWidget(Panel2, 1);
}

void TForm1::setTabOrder() {
    const QList<QWidget*> order{Load,
                                LabeledEdit1,
                                Save,
                                LabeledEditSizex,
                                LabeledEditSizey,
                                LabeledEdit2,
                                Edit,
                                Refresh,
                                Copy,
                                Paste,
                                UpDown1,
                                Edit1,
                                Delete,
                                Statistic,
                                magnifier,
                                CheckBoxRGBCombine,
                                CheckBoxInvertColors,
                                RadioGroupScale,
                                CheckBoxLoadInfo,
                                CheckBoxOldRGB,
                                Memo2,
                                DrawGrid1,
                                Memo1};
    // Each call links one pair, so the pairs must run in list order to form one chain. The
    // qualifier is needed because this method hides Qt's static function of the same name.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Wraps a method so that an exception it throws, such as EConvertError from Edit1Change, is shown
// through dialogs_ instead of escaping into Qt's event loop. The result holds this, so it must not
// be called after the form is gone.
Handler TForm1::on(void (TForm1::*handler)()) {
    return [this, handler] { guarded(dialogs_, [&] { (this->*handler)(); }); };
}

void TForm1::wireHandlers() {
    Load->OnClick = on(&TForm1::LoadClick);
    Save->OnClick = on(&TForm1::SaveClick);
    Edit->OnClick = on(&TForm1::EditClick);
    Refresh->OnClick = on(&TForm1::RefreshClick);
    Paste->OnClick = on(&TForm1::PasteClick);
    Copy->OnClick = on(&TForm1::CopyClick);
    Delete->OnClick = on(&TForm1::DeleteClick);
    Edit1->OnChange = on(&TForm1::Edit1Change);
    CheckBoxRGBCombine->OnClick = on(&TForm1::CheckBoxRGBCombineClick);
    // Inverting shares the handler of RGB combine: it recomputes the row height from the current
    // options and repaints, which serves both boxes.
    CheckBoxInvertColors->OnClick = on(&TForm1::CheckBoxRGBCombineClick);
    CheckBoxOldRGB->OnClick = on(&TForm1::CheckBoxOldRGBClick);
    RadioGroupScale->OnClick = on(&TForm1::RadioGroupScaleClick);
    Panel2->OnResize = on(&TForm1::Panel2Resize);
    DrawGrid1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        guarded(dialogs_, [&] { DrawGrid1KeyDown(key); });
    };
    DrawGrid1->OnSelectCell = [this](int col, int row) {
        guarded(dialogs_, [&] { DrawGrid1SelectCell(col, row); });
    };
    // An error while painting is shown after the paint, once, not from inside it.
    DrawGrid1->OnDrawCell = [this](int col, int row, const QRect& rect, QPainter& canvas) {
        // Stays null if drawing throws, the same answer DrawGrid1DrawCell gives for a cell without
        // an image.
        QRect drawn;
        const auto later = [this](const std::string& message) { reportFromPaint(message); };
        guardedWith(later, [&] { drawn = DrawGrid1DrawCell(col, row, rect, canvas); });
        return drawn;
    };
}

void TForm1::reportFromPaint(const std::string& message) {
    // Every cell of a set fails alike, and each scale or plane switch would say it anew.
    if (paintErrorShown_) return;
    // Set before the message is queued, so further cells failing in the same paint add nothing.
    // LoadIdxFile clears it once a new set is accepted.
    paintErrorShown_ = true;
    // A zero delay runs the box when control is back in the event loop. The message is copied into
    // the lambda, and passing this as context drops the call if the form is destroyed first.
    QTimer::singleShot(0, this, [this, message] { dialogs_.showException(message); });
}

// Built from the controls at each call, so there is no stored copy to keep in step with them.
DisplayOptions TForm1::displayOptions() const {
    return {.scale = RadioGroupScale->ItemIndex() + 1,
            .statistic = Statistic->isChecked(),
            .info = CheckBoxLoadInfo->isChecked(),
            .rgbCombine = CheckBoxRGBCombine->isChecked(),
            .invert = CheckBoxInvertColors->isChecked()};
}

// The answer depends on the column count, so the same cell can stand for another image after
// fitColumns. It is not checked against NumImages here.
std::uint32_t TForm1::currentImageIndex() const {
    return cellImageIndex(DrawGrid1->Row(), DrawGrid1->Col(), DrawGrid1->ColCount());
}

// ---- Opening, saving and the header report ------------------------------------------

void TForm1::LoadClick() {
    const auto chosen = dialogs_.openFile();
    if (!chosen) return;
    // Stored before the load because readSideFile derives the side file's name from it, not from
    // LoadIdxFile's argument.
    OpenDialog1.FileName = *chosen;
    if (!hasIdxExtension(*chosen)) return;
    LoadIdxFile(*chosen);
}

// Returns 0 for an accepted set and 1 for a refusal. A file that cannot be opened changes nothing;
// a refused header may still replace the signature, byte order and report, while geometry and
// storage wait until the header has passed.
int TForm1::LoadIdxFile(const std::string& fileName) {
    IdxLoad load = readIdxFile(fileName);
    if (!load.opening.ok()) {
        dialogs_.messageBox(load.opening.message, "Error");
        return 1;
    }
    const IdxHeader& header = load.header;
    if (header.signatureRead()) {
        Set.Signature = header.Signature;
        Set.SwapBytes = header.SwapBytes;
    }
    showHeaderReport(header);
    // In the IDX format 0x803 means unsigned bytes in three dimensions: images, rows and columns.
    // The box is usable for that signature alone.
    if (header.sizesRead()) CheckBoxOldRGB->setEnabled(header.Signature == 0x803);
    // Too many dimensions are told by the report alone.
    if (header.tooManyDimensions()) return 1;
    if (!header.result.ok()) {
        dialogs_.messageBox(header.result.message, "Error");
        return 1;
    }
    applyGeometry(Set, header.geometry);
    if (header.checkRgbCombine) CheckBoxRGBCombine->setChecked(true);
    adoptStorage(Set, load);
    // Both flags allow one message per set. They are cleared before the side files are read and
    // the grid is painted, so a new set can report its own trouble.
    paintErrorShown_ = false;
    sideFileRefused_ = false;
    showSetFields();
    // Cleared first because LoadStatisticFile appends its lines to whatever the memo holds.
    Memo1->Clear();
    if (Statistic->isChecked()) LoadStatisticFile();
    if (CheckBoxLoadInfo->isChecked()) LoadInfoFile();
    setWindowTitle(QString::fromStdString("Tesselo - " + fileName));
    // Comes after the side files, since it repaints and the cells may show their records.
    SetUpGrid();
    // Said after the load, so the box's own event loop sees a complete set.
    if (!load.data.ok()) dialogs_.messageBox(load.data.message, "Error");
    return 0;
}

void TForm1::showHeaderReport(const IdxHeader& header) {
    Memo2->Clear();
    for (const std::string& line : header.report) Memo2->Add(line);
}

void TForm1::showSetFields() {
    // The field shows the last index: 59999 for 60000 images. For 0 images the unsigned
    // subtraction wraps and it shows 4294967295.
    Edit1->setText(std::to_string(static_cast<std::uint32_t>(Set.NumImages - 1)));
    LabeledEdit1->setText(std::to_string(Set.NumImages));
    LabeledEditSizex->setText(std::to_string(Set.SizeX));
    LabeledEditSizey->setText(std::to_string(Set.SizeY));
}

void TForm1::SaveClick() {
    // Saving needs the images held in memory; a set without ImageData returns before the dialog
    // opens.
    if (!Set.ImageData) return;
    const auto name = dialogs_.saveFile();
    if (!name) return;
    const Result<void> result = writeIdxFile(*name, Set);
    if (!result.ok()) dialogs_.messageBox(result.message, "Error");
}

void TForm1::DrawGrid1KeyDown(int& key) {
    // The Delete button is hidden, so this key is how the user reaches DeleteClick.
    if (key == Qt::Key_Delete) DeleteClick();
}

// ---- The grid ----------------------------------------------------------------------

void TForm1::SetUpGrid() {
    // The cell size must be set before fitColumns, which divides up the grid by its default column
    // width.
    const CellSize cell = loadedCellSize(Set, displayOptions());
    DrawGrid1->setDefaultColWidth(cell.width);
    DrawGrid1->setDefaultRowHeight(cell.height);
    fitColumns(5);
    DrawGrid1->Repaint();
    // 3ull makes the product 64 bits wide, so a huge size cannot wrap before it is capped at Qt's
    // largest widget size. A 28-pixel image gets an 84-pixel preview.
    const QSize preview(
        static_cast<int>(std::min<std::uint64_t>(3ull * Set.SizeX, QWIDGETSIZE_MAX)),
        static_cast<int>(std::min<std::uint64_t>(3ull * Set.SizeY, QWIDGETSIZE_MAX)));
    Image1->resize(preview);
    Image2->resize(preview);
}

void TForm1::fitColumns(int multiple) {
    const auto cols = fittingColumns(DrawGrid1->width(), DrawGrid1->DefaultColWidth(), multiple);
    // Without a fitting count the grid keeps its present columns and rows.
    if (!cols) return;
    DrawGrid1->setColCount(*cols);
    // Reads the column count back from the grid, so the rows match the columns really in force;
    // this must follow setColCount.
    DrawGrid1->setRowCount(ceilingRows(Set.NumImages, DrawGrid1->ColCount()));
}

void TForm1::Panel2Resize() {
    // A resize leaves the cell size alone and changes just how many columns and rows there are.
    fitColumns(2);
    DrawGrid1->Invalidate();
}

void TForm1::CheckBoxRGBCombineClick() {
    // Only the height is set; the column width stays, so the columns need no new fit.
    DrawGrid1->setDefaultRowHeight(combinedRowHeight(Set, displayOptions()));
    DrawGrid1->Invalidate();
}

void TForm1::CheckBoxOldRGBClick() {
    // This changes the set itself, not just how it is shown, so it must run before oldRgbRowHeight
    // reads the set. False means nothing changed and no repaint is needed.
    if (!applyOldRgb(Set, CheckBoxOldRGB->isChecked())) return;
    DrawGrid1->setDefaultRowHeight(oldRgbRowHeight(Set, displayOptions()));
    DrawGrid1->Invalidate();
}

void TForm1::RadioGroupScaleClick() {
    // Scaling changes the width too, so unlike the two handlers above this one fits the columns
    // again.
    const CellSize cell = scaledCellSize(Set, displayOptions());
    DrawGrid1->setDefaultColWidth(cell.width);
    DrawGrid1->setDefaultRowHeight(cell.height);
    fitColumns(5);
    DrawGrid1->Repaint();
}

QRect TForm1::DrawGrid1DrawCell(int ACol, int ARow, const QRect& Rect, QPainter& canvas) {
    const std::uint32_t i = cellImageIndex(ARow, ACol, DrawGrid1->ColCount());
    // Asking first turns an image too large to show into one message instead of an exception from
    // renderCell. Cells past the last image skip the question.
    if (Set.hasStorage() && i < Set.NumImages)
        if (Result<void> r = drawable(Set.shape(), displayOptions()); !r.ok()) {
            reportFromPaint(r.message);
            return {};
        }
    std::optional<Bitmap> cell = renderCell(Set, i, displayOptions(), bitmapCanvas);
    if (!cell) return {};
    canvas.drawImage(Rect.topLeft(), wrapAsQImage(*cell));
    // Reports the area the bitmap covers, which can differ from the cell's Rect.
    return {Rect.topLeft(), QSize(cell->Width(), cell->Height())};
}

// ---- Side files --------------------------------------------------------------------

void TForm1::LoadStatisticFile() {
    Set.StatLines = readSideFile();
    const std::vector<std::string> values = statisticValueLines(Set.StatLines);
    // Record lookups take the lines and this count together, so the two must be replaced together.
    Set.StatCount = static_cast<std::int32_t>(values.size());
    for (const std::string& line : values) Memo1->Add(line);
}

void TForm1::LoadInfoFile() {
    // Info and statistic come from the same side file; with both boxes checked it is read twice,
    // each time into its own list.
    Set.InfoLines = readSideFile();
}

std::vector<std::string> TForm1::readSideFile() {
    const std::string name = SideFileName(OpenDialog1.FileName);
    // A missing side file is no side file; one refused for its size is said.
    Result<std::vector<std::string>> read = ReadTextLines(name);
    if (read.ok()) return std::move(*read);
    // Only a Problems outcome is told, and once per set; other failures, such as a missing file,
    // quietly give an empty list.
    if (read.error().outcome != Outcome::Problems || sideFileRefused_) return {};
    // Read as statistic and as info file, it is refused once.
    sideFileRefused_ = true;
    // The shift by 20 turns bytes into MB, so the text follows the constant.
    dialogs_.messageBox("The side file \"" + name + "\" is larger than " +
                            std::to_string(kMaxSideFileBytes >> 20) +
                            " MB and was not read; the images are shown without it.",
                        "Error");
    return {};
}

void TForm1::DrawGrid1SelectCell(int ACol, int ARow) {
    // Uses the cell passed in rather than currentImageIndex, so it does not matter whether the
    // grid has already moved its own Row and Col.
    const std::uint32_t idx = cellImageIndex(ARow, ACol, DrawGrid1->ColCount());
    Edit1->setText(std::to_string(idx));
    // Returns before the clear, so the memo keeps its text while the box is unchecked.
    if (!Statistic->isChecked()) return;
    Memo1->Clear();
    for (const std::string& line : statisticListing(Set.StatLines, Set.StatCount, idx))
        Memo1->Add(line);
}

// ---- Editing, previews and the clipboard -------------------------------------------

void TForm1::Edit1Change() {
    if (!Set.ImageData) return;
    Image1->fillRect(Image1->rect(), Qt::white);
    Image2->fillRect(Image2->rect(), Qt::white);
    // The number itself is not used; the call is there to raise the error for text such as "12a".
    // It comes last, so the previews are blanked either way.
    StrToInt(Edit1->Text());
}

void TForm1::DeleteClick() {
    if (!deleteImage(Set, currentImageIndex())) return;
    LabeledEdit1->setText(std::to_string(Set.NumImages));
    // Called directly to blank the previews, since this method does not change the text of Edit1.
    Edit1Change();
    DrawGrid1->Invalidate();
}

void TForm1::PasteClick() {
    // Lets pasteImage read Image3 pixel by pixel without knowing the widget.
    const auto colourAt = [this](int x, int y) { return Image3->pixelColour(x, y); };
    if (!pasteImage(Set, currentImageIndex(), colourAt)) return;
    DrawGrid1->Invalidate();
}

void TForm1::FormCreate() {
    // With no picture on the clipboard, Image3 stays as it was built.
    if (const auto picture = clipboardImage()) Image3->draw(0, 0, *picture);
}

void TForm1::RefreshClick() {
    const auto picture = clipboardImage();
    // Leaving before the resize keeps the old picture and size when the clipboard holds no image.
    if (!picture) return;
    // Image3 gets one pixel per image pixel, not three like the previews, so the coordinates
    // PasteClick reads are those of the image. The cap also keeps the value within int.
    Image3->resize(static_cast<int>(std::min<std::uint32_t>(Set.SizeX, QWIDGETSIZE_MAX)),
                   static_cast<int>(std::min<std::uint32_t>(Set.SizeY, QWIDGETSIZE_MAX)));
    Image3->draw(0, 0, *picture);
}

void TForm1::CopyClick() {
    // Before any set was held in memory the preview has no picture: nothing to copy.
    if (Image1->hasPicture()) putImageOnClipboard(Image1->Picture());
    // Reads the clipboard back, so Image3 shows the picture just copied, or whatever was there if
    // nothing was copied.
    RefreshClick();
}

void TForm1::EditClick() {
    // The program ends only if the editor started; otherwise the window stays open.
    if (startImageEditor(imageEditorPath())) Terminate();
}

}  // namespace tesselo
