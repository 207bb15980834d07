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

// A value an option cannot take, in our words: thrown from the option's callback, out of
// CLI11's parse to parseArguments, which says it as it is.
class ValueProblem : public CLI::ValidationError {
  public:
    explicit ValueProblem(const std::string& problem)
        : CLI::ValidationError(problem), problem_(problem) {}
    const std::string& problem() const { return problem_; }

  private:
    std::string problem_;
};

// The option `name` ("--labels", "-k") names, if `app` has it.
const CLI::Option* optionNamed(const CLI::App& app, const std::string& name) {
    for (const CLI::Option* option : app.get_options()) {
        const bool named = name.starts_with("--") ? option->check_lname(name.substr(2))
                                                  : option->check_sname(name.substr(1));
        if (named && !option->get_positional()) return option;
    }
    return nullptr;
}

bool takesValue(const CLI::Option& option) {
    return option.get_items_expected_max() > 0;
}

// The first letter of an option's name: not a dash, "!", a space or a line break.
bool startsName(char c) {
    return c != '-' && c != '!' && c != ' ' && c != '\n';
}

// Whether `word` names an option: "--name" (its value may follow "="), or "-x" followed by
// its value or nothing. A dash and a digit is a negative number, an argument, unless an
// option has that digit for its name.
bool isOptionWord(const CLI::App& app, const std::string& word) {
    if (word.starts_with("--")) return word.size() > 2 && startsName(word[2]);
    if (word.size() < 2 || word[0] != '-' || !startsName(word[1])) return false;
    return word[1] < '0' || word[1] > '9' || optionNamed(app, word.substr(0, 2));
}

// The arguments sorted as we read them: the options the command has with their values, in
// order, then the arguments, in order.
struct Words {
    std::vector<std::string> options;
    std::vector<std::string> arguments;
    bool help = false;                   // -h or --help is among the options
    std::optional<std::string> unknown;  // the first option the command does not have
    std::string unfinished;              // the option that ends the words without its value
};

// An option word into `words`: an option that takes a value, written with "=" ("--labels=",
// "-k=5"), becomes the option and its value, so that an empty value stays empty instead of
// taking the next word, and a short option's value loses the "="; "-k5" stays as it is, the
// option and its value. True when the option's value is the next word.
bool sortOption(const CLI::App& app, const std::string& word, Words& words) {
    const std::size_t end = word.starts_with("--") ? word.find('=') : 2;
    const std::string name = word.substr(0, end);
    const CLI::Option* option = optionNamed(app, name);
    if (!option) {
        if (!words.unknown) words.unknown = word;
    } else if (!takesValue(*option) || (end < word.size() && word[end] != '=')) {
        words.options.push_back(word);  // a switch, or "-k5"
    } else if (end < word.size()) {
        words.options.push_back(name);
        words.options.push_back(word.substr(end + 1));
    } else {
        words.options.push_back(word);
        return true;
    }
    return false;
}

Words sorted(const CLI::App& app, const std::vector<std::string>& given) {
    Words words;
    bool valueNext = false, argumentsOnly = false;
    for (const std::string& word : given) {
        if (valueNext) {
            words.options.push_back(word);
            valueNext = false;
        } else if (argumentsOnly || !isOptionWord(app, word)) {
            if (word == "--" && !argumentsOnly)
                argumentsOnly = true;
            else
                words.arguments.push_back(word);
        } else if (word == "-h" || word == "--help") {
            words.help = true;
        } else if ((valueNext = sortOption(app, word, words))) {
            words.unfinished = word;
        }
    }
    if (!valueNext) words.unfinished.clear();
    return words;
}

// The switch whose value is no truth value ("--json=maybe"), the first as CLI11 converts them.
std::string switchWithBadValue(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional() || takesValue(*option) || option->count() == 0) continue;
        try {
            (void)option->as<bool>();
        } catch (const CLI::ConversionError&) {
            return option->get_name();
        }
    }
    return "a switch";
}

// An option given more than once that takes one value: the last would silently win, so it is
// a usage error naming it; empty when there is none. Lists (--drop) may be given again.
std::string givenTwice(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options())
        if (!option->get_positional() && option->count() > 1 &&
            option->get_multi_option_policy() != CLI::MultiOptionPolicy::TakeAll)
            return option->get_name() + " is given " + std::to_string(option->count()) +
                   " times; give it once";
    return {};
}

std::string unknownOption(const std::string& word) {
    const std::string name = word.substr(word.find_first_not_of('-'));
    return "Unknown option '" + name.substr(0, name.find('=')) + "'.";
}

// CLI11's parse of the sorted words, in argv's order, the arguments after "--" so that none
// is read as an option; what goes wrong said in our words from the kind of error it reports.
ParseOutcome parseWords(CLI::App& app, const Words& words) {
    std::vector<const char*> argv{"tesselo-cli"};
    for (const std::string& word : words.options) argv.push_back(word.c_str());
    argv.push_back("--");
    for (const std::string& word : words.arguments) argv.push_back(word.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        return {.help = true, .problem = {}};  // "--help=x"
    } catch (const ValueProblem& problem) {
        return {.problem = problem.problem()};
    } catch (const CLI::ConversionError&) {
        return {.problem = "Unexpected value after '" + switchWithBadValue(app) + "'."};
    } catch (const CLI::RequiredError&) {
        return {.problem = "too few arguments"};
    } catch (const CLI::ExtrasError&) {
        return {.problem = words.unknown ? unknownOption(*words.unknown) : "too many arguments"};
    } catch (const CLI::ParseError&) {  // none other is met with the options declared here
        return {.problem = "the arguments cannot be read"};
    }
    if (words.unknown) return {.problem = unknownOption(*words.unknown)};
    return {.problem = givenTwice(app)};
}

}  // namespace

std::unique_ptr<CLI::App> parserFor(const Command& command) {
    auto app = std::make_unique<CLI::App>(command.description, "tesselo-cli " + command.name);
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

ParseOutcome parseArguments(CLI::App& app, const std::vector<std::string>& arguments) {
    const Words words = sorted(app, arguments);
    if (words.help) return {.help = true, .problem = {}};
    if (!words.unfinished.empty())
        return {.problem = "Missing value after '" + words.unfinished + "'."};
    return parseWords(app, words);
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

CLI::Option* addValues(CLI::App& app, const std::string& names, std::vector<std::string>& to,
                       const std::string& metavar, const std::string& help) {
    return app.add_option(names, to, help)
        ->type_name(metavar)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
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
                if (!n || *n < low || *n > high) throw ValueProblem(problem);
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
                if (!n || !(*n >= low && *n <= high)) throw ValueProblem(problem);
                to = *n;
            },
            help)
        ->type_name(metavar);
}

}  // namespace tesselo::cli
