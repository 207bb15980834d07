// The line reader and the statistic and info records fed any text.
#include "basics/TextCanvas.h"
#include "sidefiles/Info.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Takes the place of a real canvas, so the drawing routines run without pixels; positions are
// ignored and the length of each text is checked.
class CheckingCanvas : public tesselo::TextCanvas {
  public:
    void TextOut(int, int, std::string_view text) override {
        if (text.size() > 11) std::abort();  // a word of 9 or a 32-bit number
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = tesselo::splitTextLines(text);
    for (const std::string& line : lines)
        if (line.size() > 998) std::abort();

    const auto values = tesselo::statisticValueLines(lines);
    const auto count = static_cast<std::int32_t>(values.size());
    CheckingCanvas canvas;
    // The indices do not depend on count, so lookups past the last record run too; 0xFFFFFFFF is
    // the largest value the type holds.
    for (std::uint32_t i : {0u, 1u, 2u, 7u, 0xFFFFFFFFu}) {
        const auto record = tesselo::ReadStatisticRecord(lines, count, i);
        // A missing record becomes a null pointer, so drawing is tried with and without one.
        tesselo::DrawStatisticTexts(canvas, 6, record ? &*record : nullptr,
                                    {0xFFFFFFFF, 0xFFFFFFFF, 3, false});
        // The listing is dropped; running it is the test.
        tesselo::statisticListing(lines, count, i);
        const tesselo::InfoLookup info = tesselo::ReadInfoRecord(lines, i);
        tesselo::DrawInfoTexts(canvas, 6, info.record ? &*info.record : nullptr);
    }
    return 0;
}
