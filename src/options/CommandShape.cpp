// CLI11 set up the house way, and the help text laid out as a table: each option, its
// value's name in angle brackets, its help wrapped at 79 columns.
#include "options/CommandShape.h"

#include "basics/Text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace tesselo::cli {
namespace {

constexpr std::size_t kWidth = 79;

// `text` wrapped at word boundaries into lines of at most kWidth, each after `indent`
// spaces, the first line's indent already written.
std::string wrapped(const std::string& text, std::size_t indent) {
    std::istringstream words(text);
    std::string out, word;
    std::size_t column = indent;
    bool first = true;
    while (words >> word) {
        if (!first && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    return out;
}

std::string optionNames(const CLI::Option& option) {
    std::string out;
    for (const std::string& s : option.get_snames()) out += (out.empty() ? "-" : ", -") + s;
    for (const std::string& l : option.get_lnames()) out += (out.empty() ? "--" : ", --") + l;
    if (!option.get_type_name().empty()) out += " <" + option.get_type_name() + ">";
    return out;
}

bool many(const CLI::Option& option) {
    return option.get_items_expected_max() > 1;
}

std::string usageWord(const CLI::Option& option) {
    const std::string word = option.get_name() + (many(option) ? "..." : "");
    return option.get_required() ? word : "[" + word + "]";
}

// The rows of a table: the left column, then the help beside it.
std::string table(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::size_t left = 0;
    for (const auto& row : rows) left = std::max(left, row.first.size());
    left = std::min<std::size_t>(left, 30);
    std::string out;
    for (const auto& [names, help] : rows) {
        out += "  " + names;
        if (names.size() > left)
            out += "\n" + std::string(left + 4, ' ');
        else
            out += std::string(left + 2 - names.size(), ' ');
        out += wrapped(help, left + 4) + "\n";
    }
    return out;
}

// The option's name as the user wrote it most likely: its long name, else its short one.
std::string nameOf(const std::string& names) {
    const std::size_t last = names.rfind(',');
    return last == std::string::npos ? names : names.substr(last + 1);
}

// A bound past 2^31 - 1 is no bound a user meets, and not said.
std::string rule(std::uint64_t low, std::uint64_t high) {
    if (high >= std::uint64_t{std::numeric_limits<std::int32_t>::max()})
        return "takes a whole number from " + std::to_string(low);
    return "takes " + std::to_string(low) + " to " + std::to_string(high);
}

std::string decimalText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// CLI11's parser, telling what it could not place as it classified it: an option it does not
// know, or an argument past the last one (after "--", even one that starts with a dash).
class Parser : public CLI::App {
  public:
    using CLI::App::App;

    std::optional<std::string> unknownOption() const {
        for (const auto& [kind, word] : missing_)
            if (kind == CLI::detail::Classifier::SHORT || kind == CLI::detail::Classifier::LONG)
                return word;
        return std::nullopt;
    }
};

// The option that `word` ("--labels", "-k") names, if `app` has it and it takes a value.
const CLI::Option* valueOption(const CLI::App& app, const std::string& word) {
    for (const CLI::Option* option : app.get_options()) {
        const bool named = word.starts_with("--") ? option->check_lname(word.substr(2))
                                                  : option->check_sname(word.substr(1));
        if (named && !option->get_positional() && option->get_items_expected_max() > 0)
            return option;
    }
    return nullptr;
}

// The arguments as CLI11 reads them rightly: an option that takes a value, written with "="
// ("--labels=", "-k=5"), becomes the option and its value, so that an empty value stays
// empty instead of taking the next argument, and a short option's value loses the "=".
// `help` tells whether -h or --help is among the options; `unfinished` is the option that
// ends the arguments without its value.
std::vector<std::string> split(const CLI::App& app, const std::vector<std::string>& arguments,
                               bool& help, std::string& unfinished) {
    std::vector<std::string> out;
    bool valueNext = false, positionalOnly = false;
    for (const std::string& argument : arguments) {
        const bool taken = valueNext || positionalOnly;
        valueNext = false;
        if (taken || argument.size() < 2 || argument.front() != '-') {
            out.push_back(argument);
            continue;
        }
        positionalOnly = argument == "--";
        help = help || argument == "-h" || argument == "--help";
        const std::size_t end = argument.starts_with("--") ? argument.find('=') : 2;
        const std::string name = argument.substr(0, end);
        if (!valueOption(app, name)) {
            out.push_back(argument);
        } else if (end >= argument.size()) {
            out.push_back(argument);
            valueNext = true;
            unfinished = argument;
        } else if (argument[end] == '=') {
            out.push_back(name);
            out.push_back(argument.substr(end + 1));
        } else {
            out.push_back(argument);  // "-k5"
        }
    }
    if (!valueNext) unfinished.clear();
    return out;
}

}  // namespace

std::unique_ptr<CLI::App> parserFor(const Command& command) {
    auto app = std::make_unique<Parser>(command.description, "tesselo-cli " + command.name);
    app->set_help_flag("-h,--help", "Shows this help.");
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    return app;
}

std::string helpText(const CLI::App& app, const Command& command, const std::string& trailer) {
    std::string usage = "Usage: tesselo-cli " + command.name + " [options]";
    std::vector<std::pair<std::string, std::string>> options, arguments;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional()) {
            usage += " " + usageWord(*option);
            arguments.emplace_back(option->get_name(), option->get_description());
        } else {
            options.emplace_back(optionNames(*option), option->get_description());
        }
    }
    std::string out = usage + "\n" + wrapped(command.description, 0) + "\n\n" + trailer +
                      "\n\nOptions:\n" + table(options);
    if (!arguments.empty()) out += "\nArguments:\n" + table(arguments);
    return out;
}

void parseArguments(CLI::App& app, const std::vector<std::string>& arguments) {
    bool help = false;
    std::string unfinished;
    std::vector<std::string> given = split(app, arguments, help, unfinished);
    if (help) throw CLI::CallForHelp();
    if (!unfinished.empty()) throw CLI::ArgumentMismatch::TypedAtLeast(unfinished, 1, "value");
    std::reverse(given.begin(), given.end());  // CLI11 takes them from the back
    app.parse(given);
}

std::string parseProblem(const CLI::App& app, const CLI::ParseError& error) {
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const auto* parser = dynamic_cast<const Parser*>(&app);
        if (const auto option = parser ? parser->unknownOption() : std::nullopt) {
            const std::string word = option->substr(option->find_first_not_of('-'));
            return "Unknown option '" + word.substr(0, word.find('=')) + "'.";
        }
        return "too many arguments";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        const std::string what = error.what();
        const std::size_t colon = what.find(':');
        if (what.starts_with("-") && colon != std::string::npos)
            return "Missing value after '" + what.substr(0, colon) + "'.";
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        // Only a switch converts its value: "Could not convert: --json = maybe".
        const std::string what = error.what();
        const std::size_t dash = what.find('-'), equals = what.find(" = ");
        if (dash != std::string::npos && equals != std::string::npos && dash < equals)
            return "Unexpected value after '" + what.substr(dash, equals - dash) + "'.";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error))
        for (const CLI::Option* option : app.get_options())
            if (option->get_positional() && option->get_required() && option->count() == 0)
                return "too few arguments";
    return error.what();
}

CLI::Option* addArgument(CLI::App& app, const std::string& name, std::string& to,
                         const std::string& help) {
    return app.add_option(name, to, help)->required();
}

CLI::Option* addOptionalArgument(CLI::App& app, const std::string& name,
                                 std::optional<std::string>& to, const std::string& help) {
    return app.add_option_function<std::string>(
        name, [&to](const std::string& value) { to = value; }, help);
}

CLI::Option* addArguments(CLI::App& app, const std::string& name, std::vector<std::string>& to,
                          const std::string& help) {
    return app.add_option(name, to, help)
        ->required()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* addValue(CLI::App& app, const std::string& names, std::optional<std::string>& to,
                      const std::string& metavar, const std::string& help) {
    return app
        .add_option_function<std::string>(
            names, [&to](const std::string& value) { to = value; }, help)
        ->type_name(metavar);
}

CLI::Option* addValue(CLI::App& app, const std::string& names, std::string& to,
                      const std::string& metavar, const std::string& help) {
    return app.add_option(names, to, help)->type_name(metavar);
}

CLI::Option* addFlag(CLI::App& app, const std::string& names, bool& to, const std::string& help) {
    return app.add_flag(names, to, help);
}

CLI::Option* addNumber(CLI::App& app, const std::string& names, std::uint64_t low,
                       std::uint64_t high, std::function<void(std::uint64_t)> to,
                       const std::string& metavar, const std::string& help) {
    const std::string problem = nameOf(names) + " " + rule(low, high);
    return app
        .add_option_function<std::string>(
            names,
            [problem, low, high, to](const std::string& text) {
                const auto n = wholeNumber<std::uint64_t>(text);
                if (!n || *n < low || *n > high) throw CLI::ValidationError(problem);
                to(*n);
            },
            help)
        ->type_name(metavar);
}

CLI::Option* addDecimal(CLI::App& app, const std::string& names, double& to, double low,
                        double high, const std::string& metavar, const std::string& help) {
    const std::string problem =
        nameOf(names) + " takes " + decimalText(low) + " to " + decimalText(high);
    return app
        .add_option_function<std::string>(
            names,
            [problem, low, high, &to](const std::string& text) {
                const auto n = decimalNumber(text);
                if (!n || !(*n >= low && *n <= high)) throw CLI::ValidationError(problem);
                to = *n;
            },
            help)
        ->type_name(metavar);
}

CLI::Option* addLabels(CLI::App& app, std::optional<std::string>& to) {
    return addValue(app, "--labels", to, "LABELS",
                    "The labels of IMAGES: a 0x801 label file or QMNIST's extended one, plain, "
                    ".gz or .xz.");
}

CLI::Option* addNames(CLI::App& app, std::optional<std::string>& to, const std::string& use) {
    return addValue(app, "--names", to, "SOURCE",
                    "Class names: a text file (line k names class k), an EMNIST mapping file, "
                    "or the built-in digits or fashion-mnist (./digits names a file). " +
                        use);
}

CLI::Option* addForce(CLI::App& app, bool& to, const std::string& replaces,
                      const std::string& also) {
    return addFlag(app, "--force", to,
                   "Replaces an existing " + replaces +
                       "; anything else in the way is refused, naming it. An output is never "
                       "one of the inputs, with or without --force." +
                       (also.empty() ? "" : " " + also));
}

CLI::Option* addQuiet(CLI::App& app, bool& to) {
    return addFlag(app, "--quiet", to, "No progress line on a terminal.");
}

CLI::Option* addTranspose(CLI::App& app, bool& to) {
    return addFlag(app, "--transpose", to,
                   "Turns each image so that its rows become columns, as EMNIST's files need.");
}

}  // namespace tesselo::cli
