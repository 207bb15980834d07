// Any arguments (the input split at NUL bytes) parsed for a command with every kind of
// option: the parse ends in values within their bounds, in the help, or in a parse error
// said in words; no other exception escapes.
#include "options/CommandShape.h"
#include "tests/support/SampleCommand.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[k]);
    }
    using namespace tesselo::cli;
    const auto app = parserFor(kSample);
    SampleOptions o;
    setupSample(*app, o);
    const ParseOutcome parsed = parseArguments(*app, arguments);
    if (parsed.help) {
        if (helpText(*app, kSample, "").empty()) std::abort();
        return 0;
    }
    if (!parsed.problem.empty()) return 0;
    if (o.k < 1 || o.k > 100 || o.count < 1 || !(o.near >= 0 && o.near <= 255)) std::abort();
    return 0;
}
