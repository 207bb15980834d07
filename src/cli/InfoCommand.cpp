// tesselo-cli info FILE... [--json]: one block (or one JSON object) per file.
#include "basics/Text.h"
#include "cli/Cli.h"
#include "sets/ClassNames.h"
#include "sets/FileFacts.h"

#include <cstdio>

namespace tesselo::cli {
namespace {

// A JSON string is UTF-8: a byte of a file or class name that starts no whole character (a
// name in Latin-1, say) is written as U+FFFD, as decodeUtf8 reads it.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Works on whole code points rather than bytes, so a character of several bytes is never split
    // by the escaping.
    for (const char32_t c : decodeUtf8(text)) {
        // The quote and the backslash would end or bend the string, so each gets a backslash
        // before it: a\\b becomes a\\\\b.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            // Everything else goes back as plain UTF-8; JSON needs no escape for it, so an
            // accented letter stays readable.
            appendUtf8(out, c);
        }
    }
    return out + "\"";
}

// Show turns one item into finished JSON text, so the same loop serves numbers and strings. A
// comma is added once the text is longer than the opening bracket: 60000, 28, 28 gives
// [60000,28,28], and no items give [].
template <class T, class Show>
std::string jsonList(const T& items, Show show) {
    std::string out = "[";
    for (const auto& item : items) out += (out.size() > 1 ? "," : "") + show(item);
    return out + "]";
}

// Empty when the facts say nothing about the viewer; asJson tests for that first and leaves the
// whole key out.
std::string viewerWord(const FileFacts& f) {
    if (!f.viewerStreams) return "";
    return *f.viewerStreams ? "streamed" : "held";
}

// "classNames": the named classes by label, as "classCounts" gives the counts.
std::string namesJson(const ClassNames& names) {
    std::string out;
    // Labels without a name are skipped, so with 0 named cat and 2 named dog the result is
    // {\"0\":\"cat\",\"2\":\"dog\"}. A named class appears here even when no label uses it, so the
    // keys can differ from those of classCounts.
    for (std::uint32_t c = 0; c < names.names.size(); ++c)
        if (const auto name = names.of(c))
            out += (out.empty() ? "\"" : ",\"") + std::to_string(c) + "\":" + jsonString(*name);
    return ",\"classNames\":{" + out + "}";
}

// Builds one object on a single line, which keeps the output one object a line. Keys that do not
// apply to a file, such as viewer or classCounts, are left out, while an expected size that could
// not be counted is written as null.
std::string asJson(const FileFacts& f, const ClassNames* names) {
    const auto number = [](std::uint64_t n) { return std::to_string(n); };
    std::string out =
        "{\"file\":" + jsonString(f.file) +
        ",\"compression\":" + jsonString(std::string(compressionName(f.compression))) +
        ",\"byteOrder\":" + jsonString(f.swapBytes() ? "big" : "little") +
        ",\"signature\":" + number(f.signature()) +
        ",\"dimensions\":" + jsonList(f.dimensions(), number) +
        ",\"headerBytes\":" + number(f.headerBytes()) + ",\"dataBytes\":" + number(f.dataBytes) +
        ",\"expectedDataBytes\":" + (f.expectedDataBytes ? number(*f.expectedDataBytes) : "null") +
        ",\"wholeImages\":" + number(f.wholeItems);
    if (f.viewerStreams) out += ",\"viewer\":" + jsonString(viewerWord(f));
    if (f.classCounts) {
        // Only classes that occur are listed: counts of 3, 0 and 5 give {\"0\":3,\"2\":5}. The
        // names are added inside this branch, so a file without class counts never gains
        // classNames.
        std::string counts;
        for (std::size_t c = 0; c < f.classCounts->size(); ++c)
            if ((*f.classCounts)[c] > 0)
                counts += (counts.empty() ? "\"" : ",\"") + std::to_string(c) +
                          "\":" + number((*f.classCounts)[c]);
        out += ",\"classCounts\":{" + counts + "}";
        if (names) out += namesJson(*names);
    }
    return out + ",\"problems\":" + jsonList(f.problems, jsonString) + "}";
}

// " (name)" after a class's number, when it has a name.
std::string nameAfter(const ClassNames* names, std::uint32_t c) {
    // A null pointer means no names were given; both that and an unnamed class end as empty text,
    // which the caller can append without a test.
    const auto name = names ? names->of(c) : std::nullopt;
    return name ? " (" + *name + ")" : "";
}

// Gives the same facts as asJson for a reader: the file's name, then one indented line a fact.
// Lines that do not apply are left out, but the problems line is always there, with \"none\" when
// the list is empty.
std::string asText(const FileFacts& f, const ClassNames* names) {
    std::string dims;
    for (const std::uint32_t d : f.dimensions())
        dims += (dims.empty() ? "" : " x ") + std::to_string(d);
    const char* items = f.isLabels() ? "labels" : "images";  // a row a label when extended
    std::string out = f.file + "\n";
    const auto line = [&out](const std::string& key, const std::string& value) {
        out += "  " + key + ": " + value + "\n";
    };
    line("compression", std::string(compressionName(f.compression)));
    line("byte order", f.swapBytes() ? "big-endian" : "little-endian");
    line("signature", std::to_string(f.signature()) + " (" + hexNumber(f.signature()) + ")");
    line("dimensions", dims.empty() ? "none read" : dims);
    if (f.isExtendedLabels())
        line("kind", "QMNIST extended labels: a row of 8 integers a label, the class first");
    line("header bytes", std::to_string(f.headerBytes()));
    line("data bytes", std::to_string(f.dataBytes) + " present, " +
                           (f.expectedDataBytes ? std::to_string(*f.expectedDataBytes)
                                                : std::string("too many to count")) +
                           " announced");
    // An item size of 0 gives no unit to count whole items in, so the line is dropped.
    if (f.itemBytes > 0)
        line(std::string("whole ") + items,
             std::to_string(f.wholeItems) + " of " + std::to_string(f.announcedItems));
    // The sizes are unsigned, so each subtraction is made only after a comparison shows which one
    // is larger. With 7840 bytes announced and 7000 present, 840 are missing; equal sizes print
    // neither line.
    if (f.expectedDataBytes && f.dataBytes < *f.expectedDataBytes)
        line("missing bytes", std::to_string(*f.expectedDataBytes - f.dataBytes));
    if (f.expectedDataBytes && f.dataBytes > *f.expectedDataBytes)
        line("trailing bytes", std::to_string(f.dataBytes - *f.expectedDataBytes));
    // Compression is tested first because for a compressed file the way it is opened matters more
    // than the streamed or held answer.
    if (f.viewerStreams && f.compression != Compression::None)
        line("in the viewer", "compressed: the viewer opens it through `tesselo-cli open`");
    else if (f.viewerStreams)
        line("in the viewer", *f.viewerStreams ? "streamed from the file (over 10,000,000 bytes)"
                                               : "held in memory");
    if (f.classCounts) {
        std::string counts;
        for (std::size_t c = 0; c < f.classCounts->size(); ++c)
            if ((*f.classCounts)[c] > 0)
                counts += (counts.empty() ? "" : ", ") + std::to_string(c) +
                          nameAfter(names, static_cast<std::uint32_t>(c)) + ": " +
                          std::to_string((*f.classCounts)[c]);
        line("classes", counts.empty() ? "none" : counts);
    }
    line("problems", f.problems.empty() ? "none" : std::to_string(f.problems.size()));
    for (const std::string& problem : f.problems) out += "    - " + problem + "\n";
    return out;
}

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
    std::optional<std::string> names;
};

void setupInfo(CLI::App& app, InfoOptions& o) {
    addArguments(app, "FILE", o.files, "IDX files, plain, .gz or .xz.");
    addFlag(app, "--json", o.json,
            "One JSON object per file, one a line; a byte of a name that is no UTF-8 is "
            "written as U+FFFD.");
    addNames(app, o.names,
             "The counts of a label file name their classes; with --json, a label file's object "
             "gains \"classNames\", the named classes by label.");
}

int runInfo(InfoOptions& o) {
    // Read once for all the files; a names source that fails ends the command before any file is
    // looked at.
    Result<std::optional<ClassNames>> names = readNames(o.names);
    if (!names.ok()) return report(names.error());
    int exit = kDone;
    for (const std::string& file : o.files) {
        const Result<FileFacts> facts = inspect(file);
        if (!facts.ok()) {
            // A file that fails does not stop the others. Its code is kept even if later files
            // succeed, and a later failure replaces it. Problems listed in a file's facts leave
            // the exit code alone.
            exit = report(facts.error());
            continue;
        }
        // Null without --names; otherwise it points into the names above, which live as long as
        // the loop.
        const ClassNames* named = *names ? &**names : nullptr;
        printOut(o.json ? asJson(*facts, named) : asText(*facts, named));
    }
    return exit;
}

}  // namespace

Command infoCommand() {
    return commandOf<InfoOptions>(
        "info", "what a file holds: compression, byte order, header, data, classes",
        "Tells what each file holds.", setupInfo, runInfo);
}

}  // namespace tesselo::cli
