// The grid widget: paints the visible cells and routes keys and clicks; the arithmetic is
// GridMetrics'.
#include "platform/DrawGrid.h"

#include "basics/Bitmap.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

namespace tesselo {
namespace {

const QColor kLineColour = QColor::fromRgb(kGridLine);
const QColor kCurrentColour(0x00, 0x78, 0xD7);

}  // namespace

// WA_OpaquePaintEvent tells Qt not to erase the viewport before a paint, so paintEvent has to fill
// the whole exposed area itself, or old pixels stay on screen.
DrawGrid::DrawGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    updateScrollBars();
}

// At least one column always remains, so colCount_ - 1 is a valid upper bound wherever a column is
// clamped. Pulling the current cell back inside does not run OnSelectCell.
void DrawGrid::setColCount(int count) {
    colCount_ = std::max(count, 1);
    clampCurrent();
    updateScrollBars();
}

void DrawGrid::setRowCount(int count) {
    rowCount_ = std::max(count, 1);
    clampCurrent();
    updateScrollBars();
}

void DrawGrid::setDefaultColWidth(int width) {
    colWidth_ = std::max(width, 0);
    updateScrollBars();
}

void DrawGrid::setDefaultRowHeight(int height) {
    rowHeight_ = std::max(height, 0);
    updateScrollBars();
}

// The scroll bar's value is itself the first visible row, in rows and not pixels; no second copy
// has to be kept in step.
int DrawGrid::TopRow() const {
    return verticalScrollBar()->value();
}
int DrawGrid::LeftCol() const {
    return horizontalScrollBar()->value();
}

// Callers may pass a cell outside the grid: Up in row 0 asks for row -1 and gets 0. OnSelectCell
// sees the clamped cell, runs before col_ and row_ change, and also runs when the cell is already
// the current one.
void DrawGrid::selectCell(int col, int row) {
    col = std::clamp(col, 0, colCount_ - 1);
    row = std::clamp(row, 0, rowCount_ - 1);
    if (OnSelectCell) OnSelectCell(col, row);
    col_ = col;
    row_ = row;
    ensureVisible();
    viewport()->update();
}

// Paints before it returns, while Invalidate only queues a paint that Qt may merge with others.
void DrawGrid::Repaint() {
    viewport()->repaint();
}
void DrawGrid::Invalidate() {
    viewport()->update();
}

// A snapshot: after a scroll, a resize or a new count, it has to be taken again.
GridMetrics DrawGrid::metrics() const {
    return {.colCount = colCount_,
            .rowCount = rowCount_,
            .colWidth = colWidth_,
            .rowHeight = rowHeight_,
            .viewWidth = viewport()->width(),
            .viewHeight = viewport()->height(),
            .leftCol = LeftCol(),
            .topRow = TopRow()};
}

QRect DrawGrid::cellRect(int col, int row) const {
    const CellBox box = metrics().cellBox(col, row);
    return {box.x, box.y, box.width, box.height};
}

// A point outside the cells gives (-1, -1), which mousePressEvent recognises by its negative x.
QPoint DrawGrid::cellAt(QPoint point) const {
    const auto cell = metrics().cellAt(point.x(), point.y());
    return cell ? QPoint(cell->col, cell->row) : QPoint(-1, -1);
}

// Needed after each change of counts, cell size or viewport size. Qt moves a value beyond the new
// range back into it, so a shrunken grid does not stay scrolled past its end.
void DrawGrid::updateScrollBars() {
    const GridMetrics m = metrics();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, m.maxTopRow());
    v->setPageStep(m.pageRows());
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, m.maxLeftCol());
    h->setPageStep(m.pageCols());
    h->setSingleStep(1);
    viewport()->update();
}

void DrawGrid::clampCurrent() {
    col_ = std::min(col_, colCount_ - 1);
    row_ = std::min(row_, rowCount_ - 1);
}

// Scrolls no further than needed. With top row 10 and 5 visible rows, row 17 gives 17 - 5 + 1 =
// 13, so rows 13 to 17 show; row 4 simply becomes the top row.
void DrawGrid::ensureVisible() {
    const GridMetrics m = metrics();
    QScrollBar* v = verticalScrollBar();
    if (row_ < v->value())
        v->setValue(row_);
    else if (row_ >= v->value() + m.visibleRows())
        v->setValue(row_ - m.visibleRows() + 1);
    QScrollBar* h = horizontalScrollBar();
    if (col_ < h->value())
        h->setValue(col_);
    else if (col_ >= h->value() + m.visibleCols())
        h->setValue(col_ - m.visibleCols() + 1);
}

void DrawGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const GridMetrics m = metrics();
    // Beyond the last column and row the grid shows its background; cells fill their own.
    painter.fillRect(QRect(QPoint(m.cellsRight(), area.top()), area.bottomRight()), Qt::white);
    painter.fillRect(QRect(QPoint(area.left(), m.cellsBottom()), area.bottomRight()), Qt::white);
    // The order matters: lines go over whatever the pictures spilled, and the current cell's frame
    // goes over the lines.
    paintCells(painter, m, area);
    paintLines(painter, m, area);
    paintCurrent(painter);
}

void DrawGrid::paintCells(QPainter& painter, const GridMetrics& m, const QRect& area) {
    const CellSpan cols = m.colsIn(area.left(), area.right());
    const CellSpan rows = m.rowsIn(area.top(), area.bottom());
    for (int row = rows.first; row <= rows.last; ++row)
        for (int col = cols.first; col <= cols.last; ++col) paintCell(painter, col, row);
}

void DrawGrid::paintCell(QPainter& painter, int col, int row) {
    const QRect cell = cellRect(col, row);
    // OnDrawCell returns the rectangle it painted; cutting it to the cell keeps the white strips
    // below from reaching into neighbours. Without a handler the whole cell turns white.
    const QRect drawn =
        OnDrawCell ? OnDrawCell(col, row, cell, painter).intersected(cell) : QRect();
    if (drawn.isEmpty()) {
        painter.fillRect(cell, Qt::white);
        return;
    }
    // What the picture left of the cell (and any spill from the cells before) turns white.
    if (drawn.right() < cell.right())
        painter.fillRect(
            QRect(drawn.right() + 1, cell.top(), cell.right() - drawn.right(), cell.height()),
            Qt::white);
    // The right strip has the cell's full height, so this one needs only the picture's width. A 20
    // by 20 picture in a 28 by 28 cell leaves strips of 8 by 28 and 20 by 8. This counts on the
    // picture starting at the cell's top left corner.
    if (drawn.bottom() < cell.bottom())
        painter.fillRect(
            QRect(cell.left(), drawn.bottom() + 1, drawn.width(), cell.bottom() - drawn.bottom()),
            Qt::white);
}

void DrawGrid::paintLines(QPainter& painter, const GridMetrics& m, const QRect& area) {
    // One-pixel rectangles: the raster engine fills them far faster than it strokes lines.
    const int right = std::min(area.right(), m.cellsRight() - 1);
    const int bottom = std::min(area.bottom(), m.cellsBottom() - 1);
    // The first line follows the first column, the others come one pitch apart: for width 28 and
    // pitch 29, at 28, 57 and 86. The 64-bit counter cannot overflow when the last step passes
    // `right`.
    for (std::int64_t x = colWidth_; x <= right; x += m.pitchX())
        painter.fillRect(static_cast<int>(x), 0, 1, bottom + 1, kLineColour);
    for (std::int64_t y = rowHeight_; y <= bottom; y += m.pitchY())
        painter.fillRect(0, static_cast<int>(y), right + 1, 1, kLineColour);
}

void DrawGrid::paintCurrent(QPainter& painter) {
    // A one-pixel pen draws one pixel beyond a rectangle's right and bottom edges, so the frame
    // surrounds the cell without covering it: a cell over x 29 to 56 gets its sides at 28 and 57.
    const QRect rect = cellRect(col_, row_).adjusted(-1, -1, 0, 0);
    painter.setPen(QPen(kCurrentColour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

void DrawGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The deltas count rows and columns, not pixels, so the viewport is repainted instead of shifted.
void DrawGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

void DrawGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint cell = cellAt(event->position().toPoint());
    // A click beyond the cells leaves the current cell as it is but still takes the focus.
    if (cell.x() >= 0) selectCell(cell.x(), cell.y());
    setFocus(Qt::MouseFocusReason);
}

// True means the key is used up, even when the clamp in selectCell leaves the cell where it was at
// an edge.
bool DrawGrid::moveByKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
        case Qt::Key_Up:
            selectCell(col_, row_ - 1);
            return true;
        case Qt::Key_Down:
            selectCell(col_, row_ + 1);
            return true;
        case Qt::Key_Left:
            selectCell(col_ - 1, row_);
            return true;
        case Qt::Key_Right:
            selectCell(col_ + 1, row_);
            return true;
        case Qt::Key_PageUp:
            selectCell(col_, row_ - metrics().visibleRows());
            return true;
        case Qt::Key_PageDown:
            // The sum is made in 64 bits, since a row near the int limit plus a page could
            // overflow before selectCell clamps it.
            selectCell(col_, static_cast<int>(std::min<std::int64_t>(
                                 std::int64_t{row_} + metrics().visibleRows(), rowCount_ - 1)));
            return true;
        case Qt::Key_Home:
            selectCell(0, ctrl ? 0 : row_);
            return true;
        case Qt::Key_End:
            selectCell(colCount_ - 1, ctrl ? rowCount_ - 1 : row_);
            return true;
        default:
            return false;
    }
}

void DrawGrid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // This runs before the grid's own movement, so a handler can set the key to 0 and keep the
    // cell from moving.
    if (OnKeyDown) OnKeyDown(key, event->modifiers());
    if (key == 0) return;  // the handler took the key
    // Only keys that moveByKey does not know reach the base class, which would otherwise scroll on
    // the arrow keys as well.
    if (!moveByKey(key, event->modifiers())) QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace tesselo
