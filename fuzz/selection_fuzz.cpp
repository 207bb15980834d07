// Selections fed any text: the --range and --class text, and a list of image numbers to
// keep; what is chosen is inside the set, each image once, ascending unless the list said
// otherwise, and counted right.
#include "fuzz/TempFile.h"
#include "options/OptionText.h"
#include "sets/Selection.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t count = data[0] * 16u + data[1];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    using namespace tesselo;
    Selection selection;
    selection.range = cli::parseRange(text);
    if (const Result<std::bitset<256>> classes = cli::parseClasses(text); classes.ok())
        selection.classes = *classes;
    selection.indicesFiles = {fuzzFile(data + 2, size - 2)};
    const std::vector<std::uint8_t> labels(count, 3);
    for (const bool withList : {false, true}) {
        Selection s = selection;
        if (!withList) s.indicesFiles.clear();
        const Result<Choice> chosen = chooseImages(s, count, labels);
        if (!chosen.ok()) continue;
        const Choice& choice = *chosen;
        std::vector<bool> seen(count);
        std::uint64_t taken = 0;
        std::int64_t last = -1;
        choice.forEach([&](std::uint32_t i) {
            if (i >= count || seen[i]) std::abort();
            if (choice.ascending() && static_cast<std::int64_t>(i) <= last) std::abort();
            seen[i] = true;
            last = i;
            ++taken;
            return true;
        });
        if (taken != choice.size() || taken == 0) std::abort();
    }
    return 0;
}
