// The options that choose images (--range, --class, --indices, --drop and their --column),
// shared by the commands that take them.
#pragma once

#include "sets/ClassNames.h"
#include "sets/Selection.h"

#include <QCommandLineParser>

#include <optional>
#include <string>

namespace tesselo::cli {

struct SelectionOptions {
    QCommandLineOption range{"range", "Images A up to, not including, B (either may be left out).",
                             "A:B"};
    QCommandLineOption classes{"class",
                               "Only images of these labels (needs --labels); with --names, "
                               "class names too, matched ignoring case and in their folder "
                               "form (T-shirt_top), a comma in a name written \\, and a "
                               "backslash \\\\.",
                               "K,..."};
    QCommandLineOption indices{"indices",
                               "Only the images FILE lists, in its order (each once): a plain "
                               "list, one number a line, or a CSV, whose first line is a header "
                               "when it does not start with a number.",
                               "FILE"};
    QCommandLineOption drop{"drop",
                            "Not the images FILE lists, in any order, repeats allowed: a plain "
                            "list or a CSV, as for --indices.",
                            "FILE"};
    QCommandLineOption column{"column",
                              "The column of the --indices and --drop CSVs that holds the image "
                              "numbers, by its header's name (default: the first column).",
                              "NAME"};

    void addTo(QCommandLineParser& parser) const;
    // The options as typed values; a malformed range or class list is a usage error, whose
    // text `error` gets.
    // Classes may be given by name when `names` are known.
    std::optional<Selection> read(const QCommandLineParser& parser, std::string& error,
                                  const ClassNames* names = nullptr) const;
};

}  // namespace tesselo::cli
