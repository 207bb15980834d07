// The CSVs of knn, written from its findings a piece at a time: every image's neighbours and
// distances, the suspects, and the vote per image for labels --values.
#pragma once

#include "basics/TextOut.h"
#include "knn/Predictions.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tesselo {

// How an image of the neighbours' set is named in the outputs: its number there, or in the
// file it came from.
using NumberOf = std::function<std::uint32_t(std::uint32_t)>;

// `index,neighbour_1..K,rms_1..K`.
void writeNeighboursCsv(const NeighbourTable& table, std::uint32_t imageBytes,
                        const NumberOf& number, const TextOut& out);
// `index,label,predicted,agree,nearest,rms`, in the suspects' order; with class `names`, then
// `name,predicted_name` (at the end, so that the columns before stay where readers find them).
void writeSuspectsCsv(const std::vector<Suspect>& suspects, std::uint32_t imageBytes,
                      const NumberOf& number, const ClassNames* names, const TextOut& out);
// `predicted,agree`, a row an image.
void writeVotesCsv(const std::vector<Prediction>& predictions, const TextOut& out);

}  // namespace tesselo
