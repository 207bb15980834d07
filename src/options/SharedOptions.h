// The options several commands share, each declared once with its one help text and its
// bounds: the labels, class names, --force, --quiet and --transpose.
#pragma once

#include "options/CommandShape.h"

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

}  // namespace tesselo::cli
