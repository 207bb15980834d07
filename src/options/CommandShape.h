// The shape of every command of tesselo-cli: an options struct, a setup that declares the
// command's options on a CLI11 parser bound to the struct's fields, and a run that takes the
// filled struct. Here too: numbers read by the one whole-number parser, the help text, and a
// parse problem in the user's words, all through CLI11's public interface.
#pragma once

#include <CLI/App.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesselo::cli {

struct Command {
    std::string name;
    std::string summary;      // its line in `tesselo-cli --help`
    std::string description;  // what its --help says first
    // Declares the options on `app`, bound to a fresh options struct; gives the run over that
    // struct, to be called once the arguments are parsed into it.
    std::function<std::function<int()>(CLI::App&)> setup;
};

template <class Options>
Command commandOf(std::string name, std::string summary, std::string description,
                  void (*setup)(CLI::App&, Options&), int (*run)(Options&)) {
    return {std::move(name), std::move(summary), std::move(description),
            [setup, run](CLI::App& app) -> std::function<int()> {
                auto options = std::make_shared<Options>();
                setup(app, *options);
                return [options, run] { return run(*options); };
            }};
}

// A parser set up as every command's: -h and --help; an option given twice keeps the last.
std::unique_ptr<CLI::App> parserFor(const Command& command);

// How a parse ended: the options are filled, or the help was asked for, or `problem` says
// in words what is wrong ("too few arguments", "Unknown option 'x'.", "-k takes 1 to 100").
struct ParseOutcome {
    bool help = false;
    std::string problem;
};

// Parses `arguments`, those after the command's name in order, into the options set up on
// `app`. -h or --help among the options asks for the help, whatever else is wrong. "--name="
// gives an empty value; "-k=5" is "-k 5"; after "--" every word is an argument.
ParseOutcome parseArguments(CLI::App& app, const std::vector<std::string>& arguments);

// What `tesselo-cli NAME --help` prints: usage, description, `trailer`, options, arguments.
std::string helpText(const CLI::App& app, const Command& command, const std::string& trailer);

// Arguments in order: `name` is their metavariable in the usage line.
CLI::Option* addArgument(CLI::App& app, const std::string& name, std::string& to,
                         const std::string& help);
CLI::Option* addOptionalArgument(CLI::App& app, const std::string& name,
                                 std::optional<std::string>& to, const std::string& help);
CLI::Option* addArguments(CLI::App& app, const std::string& name, std::vector<std::string>& to,
                          const std::string& help);

// An option with a value ("-o,--output"), left as it is when not given.
CLI::Option* addValue(CLI::App& app, const std::string& names, std::optional<std::string>& to,
                      const std::string& metavar, const std::string& help);
CLI::Option* addValue(CLI::App& app, const std::string& names, std::string& to,
                      const std::string& metavar, const std::string& help);
// An option that may be given again, each value kept in order (any other option given twice
// is a usage error).
CLI::Option* addValues(CLI::App& app, const std::string& names, std::vector<std::string>& to,
                       const std::string& metavar, const std::string& help);
CLI::Option* addFlag(CLI::App& app, const std::string& names, bool& to, const std::string& help);

// A whole number from `low` to `high`, read exactly; anything else is a usage error naming
// the option: "-k takes 1 to 100", "--count takes a whole number from 1" (a bound of 2^31 - 1
// or more is not said).
CLI::Option* addNumber(CLI::App& app, const std::string& names, std::uint64_t low,
                       std::uint64_t high, std::function<void(std::uint64_t)> to,
                       const std::string& metavar, const std::string& help);

template <class T>
CLI::Option* addNumber(CLI::App& app, const std::string& names, T& to, T low, T high,
                       const std::string& metavar, const std::string& help) {
    return addNumber(
        app, names, static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high),
        [&to](std::uint64_t n) { to = static_cast<T>(n); }, metavar, help);
}

// A decimal number from `low` to `high`: "--near takes 0 to 255" otherwise.
CLI::Option* addDecimal(CLI::App& app, const std::string& names, double& to, double low,
                        double high, const std::string& metavar, const std::string& help);

}  // namespace tesselo::cli
