// The options several commands share: one declaration and one help text each.
#include "options/SharedOptions.h"

namespace tesselo::cli {

// Like the others here, it hands back the option it declared, so that a command can go on to set
// its own rules on it.
CLI::Option* addLabels(CLI::App& app, std::optional<std::string>& to) {
    return addValue(app, "--labels", to, "LABELS",
                    "The labels of IMAGES: a 0x801 label file or QMNIST's extended one, plain, "
                    ".gz or .xz.");
}

// `use` is joined on after a full stop and a space, so it has to be a whole sentence.
CLI::Option* addNames(CLI::App& app, std::optional<std::string>& to, const std::string& use) {
    return addValue(app, "--names", to, "SOURCE",
                    "Class names: a text file (line k names class k), an EMNIST mapping file, "
                    "or the built-in digits or fashion-mnist (./digits names a file). " +
                        use);
}

// `replaces` lands in the middle of a sentence, after "an existing", so it is a noun without an
// article or a full stop. `also` is a sentence of its own; when empty, its leading space is left
// out too.
CLI::Option* addForce(CLI::App& app, bool& to, const std::string& replaces,
                      const std::string& also) {
    return addFlag(app, "--force", to,
                   "Replaces an existing " + replaces +
                       "; anything else in the way is refused, naming it. An output is never "
                       "one of the inputs, with or without --force." +
                       (also.empty() ? "" : " " + also));
}

CLI::Option* addQuiet(CLI::App& app, bool& to) {
    return addFlag(app, "--quiet", to, "No progress line on a terminal.");
}

CLI::Option* addTranspose(CLI::App& app, bool& to) {
    return addFlag(app, "--transpose", to,
                   "Turns each image so that its rows become columns, as EMNIST's files need.");
}

CLI::Option* addOtherLabels(CLI::App& app, std::optional<std::string>& to,
                            const std::string& help) {
    return addValue(app, "--other-labels", to, "OTHER_LABELS", help);
}

CLI::Option* addMontage(CLI::App& app, std::optional<std::string>& to, const std::string& help) {
    return addValue(app, "--montage", to, "OUT.png", help);
}

// The lower bound is 1, so 0 is outside the range; `most` is the upper bound and belongs to it.
CLI::Option* addCount(CLI::App& app, std::uint32_t& to, const std::string& help,
                      std::uint32_t most) {
    return addNumber(app, "--count", to, 1u, most, "N", help);
}

// The default is only told in `help`, not set here: the value `to` holds beforehand has to agree
// with that text.
CLI::Option* addScale(CLI::App& app, int& to, const std::string& help) {
    return addNumber(app, "--scale", to, 1, 6, "S", help);
}

}  // namespace tesselo::cli
