// The real main window with its dialogs answered by the test, shown offscreen.
#pragma once

#include "app/Unit1.h"
#include "support/FakeDialogs.h"
#include "support/Fixtures.h"

#include <QtTest>

#include <memory>

namespace tesselo::fixtures {

struct Window {
    std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
    std::unique_ptr<TForm1> form;

    explicit Window(const std::vector<std::string>& params = {}) {
        form = std::make_unique<TForm1>(params, fakeDialogs(log));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the window was not shown");
    }
    // Opens a file through the Load button and the open dialog.
    void load(const std::string& path) {
        log->openAnswers.push_back(path);
        form->Load->click();
    }
    QImage gridPixels() const { return form->DrawGrid1->viewport()->grab().toImage(); }
    std::uint32_t gridPixel(int x, int y) const { return gridPixels().pixel(x, y) & 0xFFFFFF; }
    // Top-left corner of a cell in the grid's viewport.
    QPoint cellCorner(int col, int row) const {
        return form->DrawGrid1->cellRect(col, row).topLeft();
    }
    std::uint32_t cellPixel(int col, int row, int dx = 0, int dy = 0) const {
        const QPoint at = cellCorner(col, row) + QPoint(dx, dy);
        return gridPixel(at.x(), at.y());
    }
};

inline std::string text(const QLineEdit* edit) {
    return edit->text().toStdString();
}
inline std::vector<std::string> lines(const Memo* memo) {
    return memo->Lines();
}

// `count` grey images of `x` by `y`, image i filled with 10 * (i + 1).
inline std::string greySet(const std::filesystem::path& path, std::uint32_t count,
                           std::uint32_t x = 4, std::uint32_t y = 3) {
    Bytes data;
    for (std::uint32_t i = 0; i < count; ++i)
        data.insert(data.end(), std::size_t{x} * y, static_cast<std::uint8_t>(10 * (i + 1)));
    return writeFile(path, idxBytes(0x803, {count, y, x}, data));
}

}  // namespace tesselo::fixtures
