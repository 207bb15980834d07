// Any text as a class names file: at most 256 classes, names without a control byte (no line
// end, tab or NUL to break a CSV or side file), and the same names when parsed twice.
#include "csv/CsvFields.h"
#include "sets/ClassNames.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tesselo::Result<tesselo::ClassNames> names = tesselo::parseClassNames(text);
    if (!names.ok()) {
        if (names.error().message.empty()) std::abort();
        return 0;
    }
    if (names->names.size() > 256) std::abort();
    for (const std::string& name : names->names)
        if (tesselo::controlByte(name)) std::abort();
    const tesselo::Result<tesselo::ClassNames> again = tesselo::parseClassNames(text);
    if (!again.ok() || again->names != names->names) std::abort();
    return 0;
}
