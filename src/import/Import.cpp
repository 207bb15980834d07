// Gathering the pictures with their labels, checking their sizes, then writing the images
// one by one: each picture is decoded twice (once to check, once to write) rather than
// held, so a folder of any size imports in constant memory.
#include "import/Import.h"

#include "basics/Text.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "files/WholeFile.h"
#include "idx/IdxHeader.h"
#include "import/ClassFolders.h"
#include "import/Manifest.h"
#include "sets/LabelsFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

// A picture to read, and its label when a manifest gives one, else its class folder.
struct Source {
    std::string path;
    std::optional<std::uint8_t> label;
    std::string folder;   // empty: none
    bool listed = false;  // its label is the manifest's: an entry, or added to a class folder
};

struct Size {
    int width = 0;
    int height = 0;
};

// What gathering found of a curated export: listed pictures gone, pictures added, and the
// class names of the manifest's name column by label.
struct Curated {
    std::size_t gone = 0;
    std::size_t added = 0;
    ClassNames names;
};

// The pictures found, in the order they are imported, and what the manifests said.
struct Gathered {
    std::vector<Source> pictures;
    Curated curated;
};

// What the manifest says of its classes: each class folder's label, and each label's name.
void learnClasses(const fs::path& dir, const ManifestEntry& entry,
                  std::map<std::string, std::uint8_t>& folders, ClassNames& names) {
    if (!entry.label) return;
    const fs::path relative = fs::path(entry.path).lexically_relative(dir);
    if (std::distance(relative.begin(), relative.end()) == 2)
        folders.emplace(relative.begin()->string(), *entry.label);
    if (!entry.name || entry.name->empty()) return;
    if (names.names.size() <= *entry.label) names.names.resize(*entry.label + 1u);
    if (names.names[*entry.label].empty()) names.names[*entry.label] = *entry.name;
}

Result<std::vector<Source>> readFolder(const fs::path& dir) {
    std::vector<Source> pictures;
    std::vector<std::string> files;
    std::error_code error;
    fs::recursive_directory_iterator it(dir, error), end;
    const fs::path manifest = dir / "manifest.csv";  // an export's list, never a picture
    for (; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path() != manifest)
            files.push_back(it->path().string());
    if (error) return unreadable(it == end ? dir.string() : it->path().string(), error.message());
    std::sort(files.begin(), files.end(), naturalLess);
    // A picture straight in the folder has no class folder, unless the folder's own name is
    // a number (a class folder given as the source).
    for (const std::string& file : files) {
        const fs::path parent = fs::path(file).parent_path();
        const std::string name = parent.filename().string();
        const bool flat = parent == dir && !labelNamed(name);
        pictures.push_back({file, std::nullopt, flat ? std::string() : name});
    }
    return pictures;
}

Result<Gathered> readManifest(const fs::path& dir) {
    Gathered found;
    std::vector<Source>& pictures = found.pictures;
    Curated& curated = found.curated;
    const std::string manifest = (dir / "manifest.csv").string();
    const Result<std::string> read = readWholeText(manifest);
    if (!read.ok()) return read.error();
    const std::string& text = *read;
    Result<std::vector<ManifestEntry>> parsed = parseManifest(text, dir);
    if (!parsed.ok())
        return {parsed.error().outcome, "\"" + manifest + "\", " + parsed.error().message};
    std::vector<ManifestEntry>& entries = *parsed;
    std::set<fs::path> listed{fs::path(manifest).lexically_normal()};
    std::map<std::string, std::uint8_t> folders;
    for (ManifestEntry& entry : entries) {
        listed.insert(fs::path(entry.path).lexically_normal());
        learnClasses(dir, entry, folders, curated.names);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(entry.path, error))) {
            ++curated.gone;  // deleted since the export
            continue;
        }
        pictures.push_back({std::move(entry.path), entry.label, {}, true});
    }
    Result<std::vector<Source>> inFolder = readFolder(dir);
    if (!inFolder.ok()) return inFolder.error();
    for (Source& source : *inFolder) {
        if (listed.contains(fs::path(source.path).lexically_normal())) continue;
        // Added pictures follow the rule of listed ones: nothing from outside the folder.
        const std::string relative = fs::path(source.path).lexically_relative(dir).string();
        if (!staysInside(dir, relative))
            return {Outcome::Problems, "\"" + source.path +
                                           "\", added to an exported folder, leads outside it; "
                                           "refused"};
        // A picture added to a class folder takes the class the manifest gives that folder.
        if (const auto known = folders.find(source.folder); known != folders.end()) {
            source.label = known->second;
            source.listed = true;
        }
        ++curated.added;
        pictures.push_back(std::move(source));
    }
    return found;
}

// A folder's findings after the earlier ones': a class named in an earlier manifest keeps
// that name.
void take(Gathered& all, Gathered&& more) {
    for (Source& source : more.pictures) all.pictures.push_back(std::move(source));
    all.curated.gone += more.curated.gone;
    all.curated.added += more.curated.added;
    std::vector<std::string>& names = all.curated.names.names;
    const std::vector<std::string>& named = more.curated.names.names;
    if (names.size() < named.size()) names.resize(named.size());
    for (std::size_t label = 0; label < named.size(); ++label)
        if (names[label].empty()) names[label] = named[label];
}

Result<Gathered> gather(const std::vector<std::string>& sources, bool ignoreManifest) {
    Gathered all;
    std::vector<Source>& pictures = all.pictures;
    for (const std::string& source : sources) {
        std::error_code error;
        const auto status = fs::status(source, error);
        if (fs::is_directory(status)) {
            const bool listed =
                !ignoreManifest && fs::exists(fs::path(source) / "manifest.csv", error);
            if (listed) {
                Result<Gathered> found = readManifest(source);
                if (!found.ok()) return found.error();
                take(all, std::move(*found));
            } else {
                Result<std::vector<Source>> found = readFolder(source);
                if (!found.ok()) return found.error();
                take(all, Gathered{std::move(*found), {}});
            }
        } else if (fs::exists(status)) {
            pictures.push_back(
                {source, std::nullopt, fs::path(source).parent_path().filename().string()});
        } else {
            return unreadable(source, "no such file or folder");
        }
    }
    if (pictures.empty()) return {Outcome::Problems, "no pictures found"};
    return all;
}

// Labels of the pictures that no manifest labels, from their class folders.
// Without --names, the names of an exported folder's manifest are the classes.
// Each picture's label from its class folder (none for a listed one: its manifest gave it),
// and the class names by label.
Result<FolderClasses> label(const ImportJob& job, const ClassNames& manifestNames,
                            const std::vector<Source>& pictures) {
    std::optional<ClassNames> given;
    if (job.names) {
        given = job.namesRead.value_or(ClassNames{});
        if (!job.namesRead) {
            if (Result<ClassNames> read = readClassNames(*job.names); read.ok())
                *given = std::move(*read);
            else
                return read.error();
        }
    } else if (!manifestNames.names.empty()) {
        given = manifestNames;
    }
    std::vector<std::string> folders;
    for (const Source& p : pictures) folders.push_back(p.listed ? std::string() : p.folder);
    return classesOfFolders(folders, given ? &*given : nullptr);
}

Result<Picture> decode(const PictureCodec& codec, const std::string& path) {
    const Result<std::vector<std::uint8_t>> bytes = readWholeFile(path);
    if (!bytes.ok()) return bytes.error();
    Result<Picture> picture = codec.decode(*bytes);
    if (!picture.ok())
        return {picture.error().outcome,
                "cannot read the picture \"" + path + "\": " + picture.error().message};
    return picture;
}

// First pass: every picture decodes, has the first one's size, and whether any is colour.
// What the first pass finds: the pictures' one size, whether any is colour, and how many
// had transparency.
struct Survey {
    Size size;
    bool colour = false;
    std::size_t transparent = 0;
};

Result<Survey> survey(const PictureCodec& codec, const std::vector<Source>& pictures,
                      const Progress& progress) {
    Survey found;
    Size& size = found.size;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Result<Picture> decoded = decode(codec, pictures[i].path);
        if (!decoded.ok()) return decoded.error();
        const Picture& picture = *decoded;
        if (i == 0) size = {picture.width, picture.height};
        if (picture.width != size.width || picture.height != size.height)
            return {Outcome::Problems,
                    "\"" + pictures[i].path + "\" is " + std::to_string(picture.width) + " x " +
                        std::to_string(picture.height) + ", the first picture " +
                        std::to_string(size.width) + " x " + std::to_string(size.height)};
        found.colour = found.colour || !picture.grey;
        tell(progress, i + 1, 2 * pictures.size());
        found.transparent += picture.transparent ? 1 : 0;
    }
    return found;
}

std::vector<std::uint8_t> header(std::size_t count, Size size, bool colour, bool swapBytes) {
    const ImageShape shape{static_cast<std::uint32_t>(size.width),
                           static_cast<std::uint32_t>(size.height), colour ? 3u : 1u};
    return IdxHeader::forImages(static_cast<std::uint32_t>(count), shape, swapBytes).bytes();
}

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (!da || !db) {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i, ++j;
            continue;
        }
        std::size_t ea = i, eb = j;
        while (ea < a.size() && std::isdigit(static_cast<unsigned char>(a[ea]))) ++ea;
        while (eb < b.size() && std::isdigit(static_cast<unsigned char>(b[eb]))) ++eb;
        // Without their leading zeros, a longer run is the larger number.
        std::string_view na(a.data() + i, ea - i), nb(b.data() + j, eb - j);
        while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
        while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
        if (na.size() != nb.size()) return na.size() < nb.size();
        if (na != nb) return na < nb;
        i = ea, j = eb;
    }
    return a.size() - i < b.size() - j;
}

// A names file holds a name a line: a folder name that holds a control byte (a line end, a
// tab) would shift every later name or be refused by the readers.
Result<void> namesFitALine(const std::vector<std::string>& names, const std::string& namesOut) {
    for (std::size_t label = 0; label < names.size(); ++label)
        for (const char c : names[label])
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return {Outcome::Problems,
                        "the class folder of label " + std::to_string(label) +
                            " has a control byte in its name; \"" + namesOut +
                            "\" holds a name a line, so it was not written (rename the folder)"};
    return {};
}

Result<void> importPictures(const ImportJob& job, const PictureCodec& codec) {
    Result<Gathered> gathered = gather(job.sources, job.ignoreManifest);
    if (!gathered.ok()) return gathered.error();
    std::vector<Source>& pictures = gathered->pictures;
    const Curated& curated = gathered->curated;
    OutputPlan plan(job.force);
    for (const Source& p : pictures) plan.addInput(p.path);
    // A folder's manifest is read too (or passed over), and is never an output.
    for (const std::string& source : job.sources)
        plan.addInput((fs::path(source) / "manifest.csv").string());
    if (job.names) plan.addInput(*job.names);
    plan.addOutput(job.out);
    if (job.labelsOut) plan.addOutput(*job.labelsOut);
    if (job.namesOut) plan.addOutput(*job.namesOut);
    if (Result<void> r = plan.check(); !r.ok()) return r;
    const Result<FolderClasses> labelled = label(job, curated.names, pictures);
    if (!labelled.ok()) return labelled.error();
    for (std::size_t k = 0; k < pictures.size(); ++k)
        if (!pictures[k].listed) pictures[k].label = labelled->labels[k];
    const std::vector<std::string>& classNames = labelled->names;
    if (job.namesOut)
        if (Result<void> r = namesFitALine(classNames, *job.namesOut); !r.ok()) return r;
    // Pictures in no class folder at all are imported without labels.
    const bool unlabelled = std::none_of(pictures.begin(), pictures.end(),
                                         [](const Source& p) { return p.label.has_value(); });
    if (job.labelsOut && !unlabelled)
        for (const Source& p : pictures)
            if (!p.label)
                return {Outcome::Problems, "\"" + p.path +
                                               "\" has no label: it is in no class folder, "
                                               "where the other pictures are"};
    const Result<Survey> surveyed = survey(codec, pictures, job.progress);
    if (!surveyed.ok()) return surveyed.error();
    const auto [size, colour, transparent] = *surveyed;

    OutputFile images(job.out, job.force);
    images.write(header(pictures.size(), size, colour, job.swapBytes));
    std::vector<std::uint8_t> labels;
    std::uint64_t written = 0;
    for (const Source& p : pictures) {
        const Result<Picture> decoded = decode(codec, p.path);
        if (!decoded.ok()) return decoded.error();
        const Picture& picture = *decoded;
        const std::size_t plane = picture.planes.size() / 3;
        if (!images.write(std::span(picture.planes).first(colour ? 3 * plane : plane)).ok()) break;
        if (p.label) labels.push_back(*p.label);
        tell(job.progress, pictures.size() + ++written, 2 * pictures.size());
    }
    std::optional<OutputFile> labelFile, namesFile;
    if (job.labelsOut && !unlabelled) {
        labelFile.emplace(*job.labelsOut, job.force);
        labelFile->write(labelFileBytes(labels, job.swapBytes));
    }
    if (job.namesOut) {
        namesFile.emplace(*job.namesOut, job.force);
        for (const std::string& name : classNames) namesFile->write(name + "\n");
    }
    std::vector<OutputFile*> outputs{&images};
    if (labelFile) outputs.push_back(&*labelFile);
    if (namesFile) outputs.push_back(&*namesFile);
    if (Result<void> r = commitOutputs(outputs); !r.ok()) return r;
    std::string said = counted(pictures.size(), "picture", "pictures") + " written to " + job.out;
    if (labelFile) said += ", their labels to " + *job.labelsOut;
    if (namesFile) said += ", the class names to " + *job.namesOut;
    if (unlabelled && job.labelsOut)
        said += "; the pictures are in no class folders: imported without labels";
    if (curated.gone > 0)
        said += "; " + counted(curated.gone, "picture the manifest lists was gone",
                               "pictures the manifest lists were gone");
    if (curated.added > 0)
        said += "; " + counted(curated.added, "picture it does not list was added",
                               "pictures it does not list were added");
    if (transparent > 0)
        said += "; " +
                counted(transparent, "picture had transparency", "pictures had transparency") +
                "; it was dropped";
    return {Outcome::Done, said};
}

}  // namespace tesselo
