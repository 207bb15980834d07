// A grid of equal cells painted by a callback, with 1-pixel grid lines, a current cell,
// and scrolling by whole rows and columns. Only the visible cells are painted.
#pragma once

#include "display/GridMetrics.h"

#include <QAbstractScrollArea>
#include <QRect>

#include <functional>

class QPainter;

namespace tesselo {

class DrawGrid : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit DrawGrid(QWidget* parent = nullptr);

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    int DefaultColWidth() const { return colWidth_; }
    int DefaultRowHeight() const { return rowHeight_; }
    // Counts below 1 become 1.
    void setColCount(int count);
    void setRowCount(int count);
    void setDefaultColWidth(int width);
    void setDefaultRowHeight(int height);

    int Row() const { return row_; }
    int Col() const { return col_; }
    int TopRow() const;
    int LeftCol() const;
    // Moves the current cell as a click would: the select-cell callback runs first.
    void selectCell(int col, int row);

    void Repaint();     // paints now
    void Invalidate();  // paints on the next cycle

    // Rectangle of a cell in the viewport, grid lines excluded.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point, or (-1, -1).
    QPoint cellAt(QPoint point) const;

    // Paints one cell and returns the rectangle it painted (empty when it painted nothing);
    // the grid shows its white background in the rest of the cell.
    std::function<QRect(int col, int row, const QRect& rect, QPainter& canvas)> OnDrawCell;
    std::function<void(int col, int row)> OnSelectCell;
    std::function<void(int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    GridMetrics metrics() const;
    void updateScrollBars();
    void clampCurrent();
    void ensureVisible();
    void paintCells(QPainter& painter, const GridMetrics& m, const QRect& area);
    void paintCell(QPainter& painter, int col, int row);
    void paintLines(QPainter& painter, const GridMetrics& m, const QRect& area);
    void paintCurrent(QPainter& painter);
    bool moveByKey(int key, Qt::KeyboardModifiers modifiers);

    int colCount_ = 5;
    int rowCount_ = 5;
    int colWidth_ = 64;
    int rowHeight_ = 24;
    int row_ = 0;
    int col_ = 0;
};

}  // namespace tesselo
