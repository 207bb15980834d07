// The selection options declared on a command and read back, as typed values, into a
// Selection.
#include "cli/SelectionOptions.h"

#include "cli/Cli.h"
#include "options/OptionText.h"

namespace tesselo::cli {

// Declares the options that choose images and later converts them into a Selection. The fields
// hold raw text from setup until read, which must run after parsing; a command can therefore read
// its class names in between and pass them in. Lists of images are handed on as file paths and are
// not opened here.
void SelectionOptions::setup(CLI::App& app) {
    addValue(app, "--range", range, "A:B",
             "Images A up to, not including, B (either may be left out).");
    addValue(app, "--class", classes, "K,...",
             "Only images of these labels (needs --labels); with --names, class names too, "
             "matched ignoring case and in their folder form (T-shirt_top), a comma in a name "
             "written \\, and a backslash \\\\; a number is a label number.");
    addValues(app, "--indices", indices, "FILE",
              "Only the images FILE lists, in its order (each once): a plain list, one number a "
              "line, or a CSV, whose first line is a header when it does not start with a "
              "number. Given again, the images of every list, each once, ascending.");
    addValues(app, "--drop", drop, "FILE",
              "Not the images FILE lists, in any order, repeats allowed: a plain list or a CSV, "
              "as for --indices. Given again, the images of every list.");
    addValue(app, "--column", column, "NAME",
             "The column of the --indices and --drop CSVs that holds the image numbers, by its "
             "header's name (default: the first column).");
}

Result<Selection> SelectionOptions::read(const ClassNames* names) const {
    Selection s;
    // Assigns and tests in one step: the parsed range is kept in s.range, and an empty result
    // means malformed text. "5" fails for want of a colon, while ":100" is accepted.
    if (range && !(s.range = parseRange(*range)))
        return {Outcome::Usage, "--range " + *range + ": expected A:B, image numbers"};
    if (classes) {
        // The names may be null. The parser's own message is appended, so the user sees which
        // option failed and why.
        const Result<std::bitset<256>> chosen = parseClasses(*classes, names);
        if (!chosen.ok())
            return {Outcome::Usage, "--class " + *classes + ": " + chosen.error().message};
        s.classes = *chosen;
    }
    s.indicesFiles = indices;
    s.dropFiles = drop;
    if (column) {
        // A column only has meaning for the list files, so without one it is refused instead of
        // being silently ignored. The check needs both lists to have been copied above.
        if (s.indicesFiles.empty() && s.dropFiles.empty())
            return {Outcome::Usage, "--column needs --indices or --drop"};
        s.column = *column;  // matched as the bytes given
    }
    return s;
}

}  // namespace tesselo::cli
