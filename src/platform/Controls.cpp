// The form's simple controls over Qt widgets, each running its handler when set from code.
#include "platform/Controls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tesselo {
namespace {

void run(const Handler& handler) {
    if (handler) handler();
}

}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
}

void Panel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The first size a hidden panel gets is its layout, not a change by the user.
    if (event->oldSize().isValid()) run(OnResize);
}

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    connect(this, &QPushButton::clicked, this, [this] { run(OnClick); });
}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::toggled, this, [this] { run(OnClick); });
}

Edit::Edit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { run(OnChange); });
}

LabeledEdit::LabeledEdit(const QString& caption, int labelWidth, QWidget* parent)
    : Edit(QString(), parent), label_(new QLabel(caption, parent)), labelWidth_(labelWidth) {
    label_->setBuddy(this);
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
    Edit::moveEvent(event);
    // Like a caption label, it grows to its text when the font is wider than planned.
    label_->setGeometry(x(), y() - 16, std::max(labelWidth_, label_->sizeHint().width()), 13);
}

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(0);
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) run(OnClick);
    });
}

int RadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

QAbstractButton* RadioGroup::item(int index) const {
    return group_->button(index);
}

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(button);
    }
}

Memo::Memo(const QString& firstLine, QWidget* parent) : QPlainTextEdit(firstLine, parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStops();
}

// Tab stops every 8 average characters, as a text field's are; Qt's 80 pixels would push
// the value of a numbered line out of a narrow memo.
void Memo::setTabStops() {
    setTabStopDistance(8 * fontMetrics().averageCharWidth());
}

void Memo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) setTabStops();
}

void Memo::Clear() {
    clear();
    empty_ = true;
}

void Memo::Add(const std::string& line) {
    // Lines are shown byte for byte, one character per byte.
    const QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    // Appending to an empty document would merge an empty first line with the next one.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!empty_) cursor.insertBlock();
    cursor.insertText(text);
    empty_ = false;
}

std::vector<std::string> Memo::Lines() const {
    const QString text = toPlainText();
    if (text.isEmpty() && empty_) return {};
    std::vector<std::string> lines;
    for (const QString& line : text.split(QChar('\n')))
        lines.push_back(line.toLatin1().toStdString());
    return lines;
}

}  // namespace tesselo
