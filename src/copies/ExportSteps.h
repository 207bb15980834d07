// The steps every job that writes chosen images shares: the plan checked with the set's
// inputs and the outputs, then the set opened with its labels and the images chosen.
#pragma once

#include "files/OutputPlan.h"
#include "sets/ChosenImages.h"

#include <optional>
#include <string>

namespace tesselo {

struct SetInputs {
    const std::string& images;
    const std::optional<std::string>& labels;
    const Selection& selection;
    const std::optional<std::string>& names;  // the class names file, an input too
};

// Adds the set's files to the plan of the outputs as inputs, checks the plan, then opens and
// chooses.
Result<ChosenImages> planAndChoose(const SetInputs& inputs, OutputPlan plan);

}  // namespace tesselo
