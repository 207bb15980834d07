// The options that choose images (--range, --class, --indices, --drop), shared by the
// commands that take them.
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
                               "class names too, a comma in a name written \\, and a "
                               "backslash \\\\.",
                               "K,..."};
    QCommandLineOption indices{
        "indices", "Only the image numbers in FILE, one a line, ascending, each once.", "FILE"};
    QCommandLineOption drop{
        "drop", "Not the image numbers in FILE, one a line, ascending, each once.", "FILE"};

    // Export takes a range and classes; subset also image numbers.
    explicit SelectionOptions(bool withIndices) : withIndices_(withIndices) {}
    void addTo(QCommandLineParser& parser) const;
    // The options as typed values; a malformed range or class list is a usage error, whose
    // text `error` gets.
    // Classes may be given by name when `names` are known.
    std::optional<Selection> read(const QCommandLineParser& parser, std::string& error,
                                  const ClassNames* names = nullptr) const;

  private:
    bool withIndices_;
};

}  // namespace tesselo::cli
