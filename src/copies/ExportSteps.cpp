// Usage and output problems are found before a byte of the set is read.
#include "copies/ExportSteps.h"

namespace tesselo {

Result<ChosenImages> planAndChoose(const SetInputs& inputs, OutputPlan plan) {
    plan.addInput(inputs.images);
    if (inputs.labels) plan.addInput(*inputs.labels);
    if (inputs.names) plan.addInput(*inputs.names);
    for (const std::string& file : inputs.selection.files()) plan.addInput(file);
    if (Result<void> r = plan.check(); !r.ok()) return r;
    return openChosen(inputs.images, inputs.labels, inputs.selection);
}

}  // namespace tesselo
