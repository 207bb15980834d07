// The form's simple controls. A control whose state is set from code runs its handler just
// as a user's change does: a check box's OnClick when it is checked or cleared, an edit's
// OnChange when its text changes, a radio group's OnClick when its item changes.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;

namespace tesselo {

using Handler = std::function<void()>;

class Panel : public QFrame {
    Q_OBJECT
  public:
    explicit Panel(QWidget* parent);
    Handler OnResize;  // runs when a shown panel changes size, after its children are placed

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

class Button : public QPushButton {
    Q_OBJECT
  public:
    Button(const QString& caption, QWidget* parent);
    Handler OnClick;
};

class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    CheckBox(const QString& caption, QWidget* parent);
    Handler OnClick;
};

class Edit : public QLineEdit {
    Q_OBJECT
  public:
    Edit(const QString& text, QWidget* parent);
    Handler OnChange;
    std::string Text() const { return text().toStdString(); }
    void setText(const std::string& value) { QLineEdit::setText(QString::fromStdString(value)); }
};

// An edit with a caption label standing above it.
class LabeledEdit : public Edit {
    Q_OBJECT
  public:
    LabeledEdit(const QString& caption, int labelWidth, QWidget* parent);
    QLabel* EditLabel() const { return label_; }

  protected:
    void moveEvent(QMoveEvent* event) override;

  private:
    QLabel* label_;
    int labelWidth_;
};

class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);
    int ItemIndex() const;
    void setItemIndex(int index);
    QAbstractButton* item(int index) const;
    Handler OnClick;

  private:
    QButtonGroup* group_;
};

// A pair of arrow buttons with no control of its own to step.
class UpDown : public QWidget {
    Q_OBJECT
  public:
    explicit UpDown(QWidget* parent);
};

class Memo : public QPlainTextEdit {
    Q_OBJECT
  public:
    Memo(const QString& firstLine, QWidget* parent);
    void Clear();
    void Add(const std::string& line);
    std::vector<std::string> Lines() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void setTabStops();
    bool empty_ = false;  // no line at all, as against one empty line
};

}  // namespace tesselo
