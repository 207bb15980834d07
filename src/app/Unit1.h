// The main window: every control of the form, the open image set, and the handlers that
// wire the controls to the subsystems.
#pragma once

#include "display/GridGeometry.h"
#include "idx/ImageSet.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/DrawGrid.h"
#include "platform/ImageBox.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

struct IdxHeader;

// What the open dialog remembers: the last file chosen in it.
struct FileDialogState {
    std::string FileName;
};

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // `params` are the command-line arguments after the program name. Without `dialogs`
    // the window uses Qt's own dialogs and message boxes.
    explicit TForm1(const std::vector<std::string>& params,
                    std::optional<Dialogs> dialogs = std::nullopt, QWidget* parent = nullptr);

    // The controls, named as in the form's layout.
    Panel* Panel1;
    ImageBox* Image1;
    ImageBox* Image2;
    ImageBox* Image3;
    Button* Load;
    LabeledEdit* LabeledEdit1;
    Button* Save;
    LabeledEdit* LabeledEditSizex;
    LabeledEdit* LabeledEditSizey;
    LabeledEdit* LabeledEdit2;
    Button* Edit;
    Button* Refresh;
    Button* Paste;
    Button* Copy;
    UpDown* UpDown1;
    tesselo::Edit* Edit1;
    Button* Delete;
    CheckBox* Statistic;
    CheckBox* magnifier;
    CheckBox* CheckBoxRGBCombine;
    CheckBox* CheckBoxInvertColors;
    RadioGroup* RadioGroupScale;
    CheckBox* CheckBoxLoadInfo;
    CheckBox* CheckBoxOldRGB;
    Memo* Memo2;
    Panel* Panel2;
    DrawGrid* DrawGrid1;
    Memo* Memo1;
    FileDialogState OpenDialog1;

    // Ends the program; replaced by tests.
    std::function<void()> Terminate;

    const ImageSet& imageSet() const { return Set; }

    // Opening a file: 0 when the set was loaded, 1 when the load stopped early.
    int LoadIdxFile(const std::string& fileName);
    void SetUpGrid();
    void LoadStatisticFile();
    void LoadInfoFile();

    // Handlers.
    void FormCreate();
    void LoadClick();
    void SaveClick();
    void DrawGrid1KeyDown(int& key);
    // Returns the rectangle painted: the cell bitmap, or nothing.
    QRect DrawGrid1DrawCell(int ACol, int ARow, const QRect& Rect, QPainter& canvas);
    void DrawGrid1SelectCell(int ACol, int ARow);
    void Panel2Resize();
    void CheckBoxRGBCombineClick();
    void CheckBoxOldRGBClick();
    void RadioGroupScaleClick();
    void Edit1Change();
    void DeleteClick();
    void PasteClick();
    void RefreshClick();
    void CopyClick();
    void EditClick();

  private:
    void buildTopPanel();
    void buildGridPanel();
    void setTabOrder();
    void wireHandlers();
    Handler on(void (TForm1::*handler)());
    void reportFromPaint(const std::string& message);
    std::vector<std::string> readSideFile();

    DisplayOptions displayOptions() const;
    void showHeaderReport(const IdxHeader& header);
    void showSetFields();
    void fitColumns(int multiple);
    std::uint32_t currentImageIndex() const;

    Dialogs dialogs_;
    ImageSet Set;
    bool paintErrorShown_ = false;  // an error of painting was shown since the load
    bool sideFileRefused_ = false;  // the side file of this load was too large
};

}  // namespace tesselo
