// Statistic records as text, in the shape the viewer's reader takes.
#include "sidefiles/StatisticWriter.h"

#include <charconv>
#include <cmath>

namespace tesselo {

std::string valueLine(double value) {
    char real[64];
    const auto end = std::to_chars(real, real + sizeof real, value).ptr;
    return std::to_string(static_cast<std::int64_t>(std::trunc(value))) + "\t-\t" +
           std::string(real, end);
}

std::string statisticRecord(std::uint32_t index, std::uint8_t label, std::span<const double> values,
                            const std::string& title, const std::string& name) {
    std::string text = index == 0 ? title : std::string();
    text += "\nindex=" + std::to_string(index) + "\tlabel=" + std::to_string(label);
    // A line end in a name would end the label line.
    if (!name.empty()) text += "\t" + name.substr(0, name.find_first_of("\r\n"));
    text += "\n";
    for (const double value : values) text += valueLine(value) + "\n";
    return text;
}

}  // namespace tesselo
