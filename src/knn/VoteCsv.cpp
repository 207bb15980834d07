// Rows gathered into a megabyte of text before they are handed on: a table of 60,000 rows
// of 21 fields is written in a few pieces.
#include "knn/VoteCsv.h"

#include "csv/CsvFields.h"
#include "measure/SquaredDistance.h"

#include <string>
#include <utility>

namespace tesselo {
namespace {

// Hands `rows` lines of text made by `line`, after `header`, to `out`.
void writeLines(const TextOut& out, const std::string& header, std::size_t rows,
                const std::function<void(std::size_t, std::string&)>& line) {
    // The header shares the buffer with the first rows, so a table without rows still hands on its
    // header.
    std::string text = header;
    for (std::size_t r = 0; r < rows; ++r) {
        line(r, text);
        // Tested after a whole line is added, so a piece ends at a row's end and may pass
        // 1,048,576 bytes by part of a row. `std::exchange` hands the text over and leaves an
        // empty buffer for the next rows.
        if (text.size() > (1u << 20)) out(std::exchange(text, {}));
    }
    // Hands on what remains. This is an empty string when the last row has just filled a piece, so
    // `out` has to accept one.
    out(text);
}

}  // namespace

void writeNeighboursCsv(const NeighbourTable& table, std::uint32_t imageBytes,
                        const NumberOf& number, const TextOut& out) {
    std::string header = "index";
    // All the neighbours come before all the distances, the order `readNeighbourRows` demands: k =
    // 2 gives index,neighbour_1,neighbour_2,rms_1,rms_2.
    for (std::uint32_t n = 1; n <= table.k(); ++n) header += ",neighbour_" + std::to_string(n);
    for (std::uint32_t n = 1; n <= table.k(); ++n) header += ",rms_" + std::to_string(n);
    // Kept outside the lambda so that its storage is reused from row to row.
    std::vector<std::string> fields;
    writeLines(out, header + "\n", table.count(), [&](std::size_t i, std::string& text) {
        // `assign` drops the fields of the row before and starts again with the index alone.
        fields.assign(1, std::to_string(i));
        const auto row = table.of(static_cast<std::uint32_t>(i));
        for (const Neighbour& n : row) fields.push_back(std::to_string(number(n.index)));
        for (const Neighbour& n : row) fields.push_back(rmsText(n.squares, imageBytes));
        appendCsvRow(text, fields);
    });
}

void writeSuspectsCsv(const std::vector<Suspect>& suspects, std::uint32_t imageBytes,
                      const NumberOf& number, const ClassNames* names, const TextOut& out) {
    // Reads `names` without a test, so it may be called only when names were given. A class
    // without a name gives an empty field, which keeps the number of columns equal to the
    // header's.
    const auto nameOf = [names](std::uint32_t label) {
        return names->of(label).value_or(std::string());
    };
    std::vector<std::string> fields;
    writeLines(out,
               names ? "index,label,predicted,agree,nearest,rms,name,predicted_name\n"
                     : "index,label,predicted,agree,nearest,rms\n",
               suspects.size(), [&](std::size_t r, std::string& text) {
                   const Suspect& s = suspects[r];
                   fields = {std::to_string(s.index),
                             std::to_string(s.label),
                             std::to_string(s.prediction.predicted),
                             std::to_string(s.prediction.agree),
                             std::to_string(number(s.nearest.index)),
                             rmsText(s.nearest.squares, imageBytes)};
                   // Has to follow the same condition as the choice of header above, or the rows
                   // and the header would differ in length.
                   if (names) {
                       fields.push_back(nameOf(s.label));
                       fields.push_back(nameOf(s.prediction.predicted));
                   }
                   appendCsvRow(text, fields);
               });
}

// The rows carry no image number: a row's place in the file is what ties it to its image.
void writeVotesCsv(const std::vector<Prediction>& predictions, const TextOut& out) {
    writeLines(out, "predicted,agree\n", predictions.size(), [&](std::size_t i, std::string& text) {
        appendCsvRow(
            text, {std::to_string(predictions[i].predicted), std::to_string(predictions[i].agree)});
    });
}

}  // namespace tesselo
