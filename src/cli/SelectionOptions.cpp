// The selection options added to a parser and read back, as typed values, into a Selection.
#include "cli/SelectionOptions.h"

#include "cli/Cli.h"
#include "options/OptionText.h"

namespace tesselo::cli {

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
    if (parser.isSet(classes) && !(s.classes = parseClasses(path(parser.value(classes)), names))) {
        error = "--class " + path(parser.value(classes)) + ": classes are numbers 0 to 255" +
                (names ? " or class names" : "");
        return std::nullopt;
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
