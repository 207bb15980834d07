// Any arguments (the input split at NUL bytes) parsed for a command with every kind of
// option: the parse ends in values within their bounds, in the help, or in a parse error
// said in words; no other exception escapes.
#include "options/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tesselo::cli;

struct Options {
    std::string images;
    std::optional<std::string> other, out, labels;
    std::vector<std::string> more;
    std::uint32_t k = 5;
    double near = 0;
    bool force = false;
};

void setup(CLI::App& app, Options& o) {
    addArgument(app, "IMAGES", o.images, "The set.");
    addOptionalArgument(app, "OTHER", o.other, "A second set.");
    addValue(app, "-o,--output", o.out, "OUT", "Where it goes.");
    addLabels(app, o.labels);
    addNumber(app, "-k", o.k, 1u, 100u, "K", "Neighbours.");
    addDecimal(app, "--near", o.near, 0.0, 255.0, "R", "How near.");
    addForce(app, o.force, "OUT");
}

int run(Options&) {
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[k]);
    }
    static const Command command = commandOf<Options>("fuzz", "f", "Fuzzes.", setup, run);
    const auto app = parserFor(command);
    Options o;
    setup(*app, o);
    try {
        parseArguments(*app, arguments);
    } catch (const CLI::CallForHelp&) {
        if (helpText(*app, command, "").empty()) std::abort();
        return 0;
    } catch (const CLI::ParseError& error) {
        if (parseProblem(*app, error).empty()) std::abort();
        return 0;
    }
    if (o.k < 1 || o.k > 100 || !(o.near >= 0 && o.near <= 255)) std::abort();
    return 0;
}
