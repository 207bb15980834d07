// The selection options added to a parser and read back into a Selection.
#include "cli/SelectionOptions.h"

#include "cli/Cli.h"

namespace tesselo::cli {

void SelectionOptions::addTo(QCommandLineParser& parser) const {
    parser.addOption(range);
    parser.addOption(classes);
    if (!withIndices_) return;
    parser.addOption(indices);
    parser.addOption(drop);
}

Selection SelectionOptions::read(const QCommandLineParser& parser) const {
    Selection s;
    const auto take = [&parser](const QCommandLineOption& o, std::optional<std::string>& to) {
        if (parser.isSet(o)) to = path(parser.value(o));
    };
    take(range, s.range);
    take(classes, s.classes);
    if (!withIndices_) return s;
    take(indices, s.indicesFile);
    take(drop, s.dropFile);
    return s;
}

}  // namespace tesselo::cli
