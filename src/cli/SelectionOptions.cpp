// The selection options added to a parser and read back, as typed values, into a Selection.
#include "cli/SelectionOptions.h"

#include "cli/Cli.h"
#include "options/OptionText.h"

#include "basics/Text.h"

namespace tesselo::cli {
namespace {

// Why `refused`, an item of --class, is no class, with what would be one.
std::string classProblem(const std::string& refused, const ClassNames* names) {
    if (wholeNumber<std::uint64_t>(refused))
        return std::string("classes are numbers 0 to 255") + (names ? " or class names" : "");
    if (!names)
        return "\"" + refused +
               "\" is no class number (0 to 255); to give classes by name, add --names";
    return "\"" + refused +
           "\" is no class number (0 to 255) and no class's name; the named "
           "classes are " +
           names->listed();
}

}  // namespace

void SelectionOptions::addTo(QCommandLineParser& parser) const {
    parser.addOption(range);
    parser.addOption(classes);
    parser.addOption(indices);
    parser.addOption(drop);
    parser.addOption(column);
}

std::optional<Selection> SelectionOptions::read(const QCommandLineParser& parser,
                                                std::string& error, const ClassNames* names) const {
    Selection s;
    if (parser.isSet(range) && !(s.range = parseRange(parser.value(range).toStdString()))) {
        error = "--range " + parser.value(range).toStdString() + ": expected A:B, image numbers";
        return std::nullopt;
    }
    if (parser.isSet(classes)) {
        const std::string text = path(parser.value(classes));
        std::string refused;
        if (!(s.classes = parseClasses(text, names, &refused))) {
            error = "--class " + text + ": " + classProblem(refused, names);
            return std::nullopt;
        }
    }
    if (parser.isSet(indices)) s.indicesFile = path(parser.value(indices));
    if (parser.isSet(drop)) s.dropFile = path(parser.value(drop));
    if (parser.isSet(column)) {
        if (!s.indicesFile && !s.dropFile) {
            error = "--column needs --indices or --drop";
            return std::nullopt;
        }
        s.column = path(parser.value(column));  // matched as the bytes given
    }
    return s;
}

}  // namespace tesselo::cli
