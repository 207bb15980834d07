// The values CSV fed any text: rows are whole, of one column count, and never past the
// images they are for.
#include "sets/ValuesCsv.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint64_t images = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const tesselo::ValuesCsv csv = tesselo::parseValuesCsv(text, images);
    if (csv.rows.size() > images) std::abort();
    for (const auto& row : csv.rows)
        if (row.size() != csv.rows.front().size() || row.size() > tesselo::kMaxValueColumns)
            std::abort();
    return 0;
}
