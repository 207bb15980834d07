// Lists and CSVs fed any text: rows come in the order of their lines, each with a cell at
// least and at most 4096, none holding a NUL byte, CR or LF; a list's numbers are
// images of the set, whichever column is read.
#include "csv/CsvRows.h"
#include "fuzz/TempFile.h"
#include "sets/ImageList.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint32_t count = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    using namespace tesselo;
    Result<CsvRows> rows = CsvRows::read(text);
    std::size_t last = 0;
    for (Result<std::optional<CsvRow>> row = rows.ok() ? rows->next() : std::optional<CsvRow>();
         row.ok() && *row; row = rows->next()) {
        if ((*row)->line <= last || (*row)->cells.empty() || (*row)->cells.size() > 4096)
            std::abort();
        for (const std::string& cell : (*row)->cells)
            if (cell.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
                std::abort();
        last = (*row)->line;
    }
    const std::string file = fuzzFile(data + 1, size - 1);
    std::optional<std::string> column;
    if (rows.ok() && !rows->header().empty()) column = rows->header().back();
    for (const auto& which : {std::optional<std::string>{}, column}) {
        readImageList(file, which, count, [count](std::uint32_t image) {
            if (image >= count) std::abort();
            return std::string();
        });
    }
    return 0;
}
