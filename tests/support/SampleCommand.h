// A command with every kind of option the command line declares: arguments, an optional
// argument, value options, whole numbers (bounded and not), a decimal and a switch. The
// command-line tests and its fuzz target parse into it.
#pragma once

#include "options/CommandShape.h"
#include "options/SharedOptions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesselo::cli {

struct SampleOptions {
    std::string images;
    std::optional<std::string> other;
    std::optional<std::string> out;
    std::optional<std::string> labels;
    std::uint32_t k = 5;
    std::uint32_t count = 50;
    double near = 0;
    bool force = false;
};

inline void setupSample(CLI::App& app, SampleOptions& o) {
    addArgument(app, "IMAGES", o.images, "The set.");
    addOptionalArgument(app, "OTHER", o.other, "A second set.");
    addValue(app, "-o,--output", o.out, "OUT", "Where it goes.");
    addLabels(app, o.labels);
    addNumber(app, "-k", o.k, 1u, 100u, "K", "Neighbours.");
    addNumber(app, "--count", o.count, 1u, UINT32_MAX, "N", "At most.");
    addDecimal(app, "--near", o.near, 0.0, 255.0, "R", "How near.");
    addForce(app, o.force, "OUT");
}

inline int runSample(SampleOptions&) {
    return 0;
}

inline const Command kSample =
    commandOf<SampleOptions>("sample", "a sample", "Does a sample.", setupSample, runSample);

}  // namespace tesselo::cli
