// A 32-bit bitmap: one word per pixel, red x 0x10000 + green x 0x100 + blue, top byte 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace tesselo {

class Bitmap {
  public:
    Bitmap() = default;
    // The pixels are left unset; callers write every pixel they show.
    Bitmap(int width, int height)
        : width_(width < 0 ? 0 : width),
          height_(height < 0 ? 0 : height),
          pixels_(std::make_unique_for_overwrite<std::uint32_t[]>(
              static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t* ScanLine(int y) { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* ScanLine(int y) const {
        return pixels_.get() + static_cast<std::size_t>(y) * width_;
    }
    std::uint32_t pixel(int x, int y) const { return ScanLine(y)[x]; }
    std::uint32_t* data() { return pixels_.get(); }
    const std::uint32_t* data() const { return pixels_.get(); }

    // Fills the rectangle [x0, x1) x [y0, y1), cut to the bitmap.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t colour);
    // Copies `from` with its top left at (x, y), cut to a box of `width` x `height` there
    // (as the grid cuts a cell bitmap to its cell) and to this bitmap.
    void draw(const Bitmap& from, int x, int y, int width, int height);

  private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<std::uint32_t[]> pixels_;
};

inline void Bitmap::fill(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    x0 = x0 < 0 ? 0 : x0, y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > width_ ? width_ : x1, y1 = y1 > height_ ? height_ : y1;
    for (int y = y0; y < y1; ++y) std::fill(ScanLine(y) + x0, ScanLine(y) + x1, colour);
}

inline void Bitmap::draw(const Bitmap& from, int x, int y, int width, int height) {
    const int w = std::min({from.Width(), width, width_ - x});
    const int h = std::min({from.Height(), height, height_ - y});
    if (x < 0 || y < 0 || w <= 0) return;
    for (int row = 0; row < h; ++row)
        std::copy(from.ScanLine(row), from.ScanLine(row) + w, ScanLine(y + row) + x);
}

inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
// The 1-pixel lines between the cells of the image grid.
inline constexpr std::uint32_t kGridLine = 0x00C0C0C0;

}  // namespace tesselo
