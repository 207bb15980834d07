// All numbers: as they are. Any word: every folder name is a class name.
#include "import/ClassFolders.h"

#include "import/Manifest.h"

#include <set>

namespace tesselo {

// Turns the folder name of each picture into a label and collects the class names by label.
// Without a given list, and when every non-empty name is a number, those numbers are the labels;
// otherwise names are looked up in the given list or in the sorted distinct folder names. An empty
// name leaves its picture unlabelled, while a name that finds no label fails the whole call.
Result<FolderClasses> classesOfFolders(const std::vector<std::string>& folders,
                                       const ClassNames* given) {
    FolderClasses out;
    std::vector<std::optional<std::uint8_t>>& labels = out.labels;
    std::vector<std::string>& names = out.names;
    labels.assign(folders.size(), std::nullopt);
    std::set<std::string> distinct;  // ordered as bytes
    bool words = given != nullptr;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        distinct.insert(folder);
        // A single word switches every folder to names: "3" and "cat" become entries 0 and 1, so
        // "3" no longer means label 3.
        words = words || !labelNamed(folder);
    }
    if (!words) {
        for (std::size_t k = 0; k < folders.size(); ++k)
            if (!folders[k].empty()) labels[k] = labelNamed(folders[k]);
        for (const std::string& folder : distinct) {
            const std::uint8_t label = *labelNamed(folder);
            // Folders "2" and "5" give six names, of which 0, 1, 3 and 4 stay empty.
            if (names.size() <= label) names.resize(label + 1u);
            names[label] = folder;
        }
        return out;
    }
    if (given) {
        names = given->names;
    } else {
        if (distinct.size() > 256)
            return {Outcome::Problems,
                    std::to_string(distinct.size()) + " class folders; labels are 0 to 255"};
        names.assign(distinct.begin(), distinct.end());
    }
    ClassNames byName{names};
    for (std::size_t k = 0; k < folders.size(); ++k) {
        if (folders[k].empty()) continue;
        auto label = byName.labelOfFolder(folders[k]);
        // Export names an unnamed class's folder by its number.
        if (const auto number = labelNamed(folders[k]); !label && number && !byName.of(*number))
            label = *number;
        // The length of a given list is not limited above, so the label is checked before it is
        // narrowed to a byte.
        if (!label || *label > 255)
            return {Outcome::Problems,
                    "the folder \"" + folders[k] + "\" is not among the class names"};
        labels[k] = static_cast<std::uint8_t>(*label);
    }
    return out;
}

}  // namespace tesselo
