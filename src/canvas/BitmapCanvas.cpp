// Texts drawn into a Bitmap with QPainter, through a QImage that shares its pixels.
#include "canvas/BitmapCanvas.h"

#include "canvas/QtImage.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QString>

#include <cstdint>

namespace tesselo {
namespace {

const QFont& textFont() {
    static const QFont font = [] {
        QFont f;
        f.setPointSize(8);
        return f;
    }();
    return font;
}

}  // namespace

int BitmapCanvas::TextWidth(std::string_view text) {
    const QString string = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    QImage image = wrapAsQImage(bitmap_);
    return QFontMetrics(textFont(), &image).horizontalAdvance(string);
}

void BitmapCanvas::TextOut(int x, int y, std::string_view text) {
    if (text.empty() || bitmap_.Width() == 0 || bitmap_.Height() == 0) return;
    // Bytes are shown as 8-bit text, one character per byte.
    const QString string = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    QImage image = wrapAsQImage(bitmap_);
    const QFontMetrics metrics(textFont(), &image);
    const int width = metrics.horizontalAdvance(string);
    const int height = metrics.height();
    // A text that misses the bitmap draws nothing; one that touches it has a box whose
    // corners fit an int, so the rectangle arithmetic below cannot overflow.
    if (x >= bitmap_.Width() || y >= bitmap_.Height() || std::int64_t{x} + width <= 0 ||
        std::int64_t{y} + height <= 0)
        return;
    const QRect box(x, y, width, height);
    {
        QPainter painter(&image);
        painter.setFont(textFont());
        painter.fillRect(box, Qt::white);
        painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, string);
    }
    // Painting sets the unused top byte; the bitmap keeps it 0.
    const QRect touched = box.intersected(QRect(0, 0, bitmap_.Width(), bitmap_.Height()));
    for (int row = touched.top(); row <= touched.bottom(); ++row)
        for (int col = touched.left(); col <= touched.right(); ++col)
            bitmap_.ScanLine(row)[col] &= 0x00FFFFFFu;
}

}  // namespace tesselo
