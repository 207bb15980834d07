// One cell from set to finished bitmap, without a window: empty and abandoned cells, the
// drawing order of the texts, and texts that stand in the margin.
#include "display/RenderCell.h"

#include "display/CellRenderer.h"

#include "support/Fixtures.h"
#include "support/OpenSet.h"
#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Records what every canvas made for a cell writes, in order.
struct Recorder {
    std::vector<WrittenText> written;
    CanvasFor canvasFor() {
        return [this](Bitmap&) {
            auto canvas = std::make_unique<ForwardingCanvas>(written);
            return std::unique_ptr<TextCanvas>(std::move(canvas));
        };
    }
    struct ForwardingCanvas : TextCanvas {
        explicit ForwardingCanvas(std::vector<WrittenText>& to) : to_(to) {}
        void TextOut(int x, int y, std::string_view text) override {
            to_.push_back({x, y, std::string(text)});
        }
        std::vector<WrittenText>& to_;
    };
};

// Three grey images of 4 x 3, image i filled with 10 * (i + 1).
ImageSet threeImages(const std::string& name) {
    Bytes data;
    for (int i = 0; i < 3; ++i)
        data.insert(data.end(), 12, static_cast<std::uint8_t>(10 * (i + 1)));
    return openSet(writeFile(freshDir(name) / "set.idx", idxBytes(0x803, {3, 3, 4}, data)));
}

// Records of four lines: first line, label line, two value lines.
const std::vector<std::string> kStatistic{"title", "index=0\tlabel=5", "7\t-\t0.5", "3\t-\t0.25",
                                          "",      "index=1\tlabel=6", "8\t-\t0.5", "4\t-\t0.25"};
const std::vector<std::string> kInfo{"Parameters=1", "1,2", "unread", "cat", "dog", "eel"};

}  // namespace

TEST(RenderCell, EmptyCellsGiveNothing) {
    Recorder recorder;
    ImageSet none;
    EXPECT_FALSE(renderCell(none, 0, {}, recorder.canvasFor()));
    ImageSet set = threeImages("render_empty");
    EXPECT_TRUE(renderCell(set, 2, {}, recorder.canvasFor()));
    EXPECT_FALSE(renderCell(set, 3, {}, recorder.canvasFor()));
    EXPECT_FALSE(renderCell(set, 0xFFFFFFFF, {}, recorder.canvasFor()));
}

TEST(RenderCell, AnInfoCountOutOfRangeAbandonsEveryCell) {
    Recorder recorder;
    ImageSet set = threeImages("render_abandon");
    set.StatLines = kStatistic;
    set.StatCount = 2;
    for (const char* count : {"Parameters=11", "Parameters=-1"}) {
        set.InfoLines = {count, "1,2", "", "cat"};
        EXPECT_FALSE(renderCell(set, 0, {.statistic = true, .info = true}, recorder.canvasFor()))
            << count;
        // Unchecked, the info file is not consulted and the cell is drawn.
        EXPECT_TRUE(renderCell(set, 0, {.statistic = true}, recorder.canvasFor())) << count;
    }
}

TEST(RenderCell, ImageThenStatisticThenInfoTexts) {
    Recorder recorder;
    ImageSet set = threeImages("render_order");
    set.StatLines = kStatistic;
    set.StatCount = 2;
    set.InfoLines = kInfo;
    const auto cell =
        renderCell(set, 1, {.scale = 2, .statistic = true, .info = true}, recorder.canvasFor());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->Width(), 2 * 4 + 12);
    EXPECT_EQ(cell->Height(), 2 * 3 + 12);
    EXPECT_EQ(cell->pixel(0, 0), 20 * 0x010101u);  // image 1, not image 0
    // Label at the top of the right margin, the integers along the bottom of the image,
    // then the info word at its scaled position.
    const std::vector<WrittenText> expected{
        {10, 0, "6"}, {-8, 4, "8"}, {10, 4, "4"}, {2, 4, "dog"}};
    EXPECT_EQ(recorder.written, expected);
}

TEST(RenderCell, UncheckedSideFilesWriteNothing) {
    Recorder recorder;
    ImageSet set = threeImages("render_unchecked");
    set.StatLines = kStatistic;
    set.StatCount = 2;
    set.InfoLines = kInfo;
    const auto cell = renderCell(set, 0, {}, recorder.canvasFor());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->Width(), 4);
    EXPECT_TRUE(recorder.written.empty());
}

TEST(RenderCell, TooLargeImagesGiveNoCellAndNothingIsRead) {
    ImageSet set;
    set.ImageData.emplace(1);
    set.NumImages = 1;
    set.SizeX = 65535;
    set.SizeY = 65535;
    set.Channels = 1;
    Recorder recorder;
    // One byte held for an image of 4 GB: a read of it would run far past the buffer.
    EXPECT_FALSE(renderCell(set, 0, {}, recorder.canvasFor()).has_value());
    EXPECT_TRUE(recorder.written.empty());
    EXPECT_FALSE(drawable(set.shape(), {}).ok());
}
