// The options several commands share, each declared once with its one help text and its
// bounds: the labels, class names, --force, --quiet, --transpose, and a finder's sheet
// (--other-labels, --montage, --count, --scale).
#pragma once

#include "options/CommandShape.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tesselo::cli {

// The options several commands share, each with its one help text; `use` says what the
// command does with the class names, `replaces` what --force may replace and `also` what
// else it allows.
CLI::Option* addLabels(CLI::App& app, std::optional<std::string>& to);
CLI::Option* addNames(CLI::App& app, std::optional<std::string>& to, const std::string& use);
CLI::Option* addForce(CLI::App& app, bool& to, const std::string& replaces,
                      const std::string& also = "");
CLI::Option* addQuiet(CLI::App& app, bool& to);
CLI::Option* addTranspose(CLI::App& app, bool& to);

// The labels of a second set, OTHER; `help` says which labels the command takes.
CLI::Option* addOtherLabels(CLI::App& app, std::optional<std::string>& to, const std::string& help);
// A sheet of what a command found; `help` says what it draws.
CLI::Option* addMontage(CLI::App& app, std::optional<std::string>& to, const std::string& help);
// How many a sheet draws at most, from 1 to `most`; `help` says of what, and the default.
CLI::Option* addCount(CLI::App& app, std::uint32_t& to, const std::string& help,
                      std::uint32_t most = std::numeric_limits<std::uint32_t>::max());
// A sheet's scale, 1 to 6; `help` says the default.
CLI::Option* addScale(CLI::App& app, int& to,
                      const std::string& help = "The montage's scale, 1 to 6 (default 2).");

}  // namespace tesselo::cli
