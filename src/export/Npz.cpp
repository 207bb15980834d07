// The two arrays made in memory, then stored (uncompressed, as numpy.savez does) into a zip
// archive built in memory by libzip, which is written out through the one output rule.
#include "basics/Text.h"
#include "copies/ExportSteps.h"
#include "copies/Transpose.h"
#include "export/Export.h"
#include "files/Outputs.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace tesselo {
namespace {

// Archives held in memory stay below this; a larger set is refused for .npz.
constexpr std::uint64_t kMaxNpzBytes = std::uint64_t{1} << 31;

struct ArchiveDeleter {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Adds `bytes` (kept alive by the caller until the archive is closed) as a stored entry.
bool addEntry(zip_t* archive, const char* name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) ==
           0;
}

// The archive of these entries, as the bytes of a .npz file.
Result<std::string> archiveOf(
    const std::vector<std::pair<const char*, const std::string*>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return {Outcome::Unwritable,
                "cannot make the archive: " + std::string(zip_error_strerror(&error))};
    zip_source_keep(buffer);  // read back after the archive is closed
    std::unique_ptr<zip_t, ArchiveDeleter> archive(
        zip_open_from_source(buffer, ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(buffer);
        return {Outcome::Unwritable,
                "cannot make the archive: " + std::string(zip_error_strerror(&error))};
    }
    for (const auto& [name, bytes] : entries)
        if (!addEntry(archive.get(), name, *bytes))
            return {Outcome::Unwritable, "cannot add " + std::string(name) +
                                             " to the archive: " + zip_strerror(archive.get())};
    if (zip_close(archive.get()) != 0)
        return {Outcome::Unwritable,
                "cannot close the archive: " + std::string(zip_strerror(archive.get()))};
    archive.release();  // closed: nothing left to discard
    zip_stat_t stat;
    std::string out;
    bool read = zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0;
    if (read) {
        out.resize(static_cast<std::size_t>(stat.size));
        read =
            zip_source_read(buffer, out.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (!read) return {Outcome::Unwritable, "cannot read the archive back"};
    return out;
}

// One name a label, from 0 to the largest label of the set or the last named class, so that
// names[labels] names every image; an unnamed class is its number, as its export folder is.
std::vector<std::string> namesByLabel(const ClassNames& names,
                                      const std::vector<std::uint8_t>& labels) {
    std::size_t count = names.names.size();
    for (const std::uint8_t label : labels) count = std::max<std::size_t>(count, label + 1u);
    std::vector<std::string> byLabel;
    for (std::uint32_t label = 0; label < count; ++label)
        byLabel.push_back(names.of(label).value_or(std::to_string(label)));
    return byLabel;
}

}  // namespace

Result<void> exportNpz(const ExportJob& job) {
    Result<ClassNames> read = namesOf(job.names, job.namesRead);
    if (!read.ok()) return read.error();
    const ClassNames names = std::move(*read);
    OutputPlan plan(job.force);
    plan.addOutput(job.out);
    Result<ChosenImages> chosen =
        planAndChoose({job.images, job.labels, job.selection, job.names}, std::move(plan));
    if (!chosen.ok()) return chosen.error();
    ChosenImages& set = *chosen;
    const ImageShape& stored = set.stream->header().geometry;
    if (set.chosen.size() * set.stream->imageBytes() > kMaxNpzBytes)
        return {Outcome::Problems,
                "an .npz is made in memory, and these images take more than "
                "2 GB: export --npy instead"};
    const ImageShape g = job.transpose ? transposedShape(stored) : stored;
    std::vector<std::uint64_t> shape{set.chosen.size()};
    if (g.Channels != 1) shape.push_back(g.Channels);
    shape.push_back(g.SizeY);
    shape.push_back(g.SizeX);
    std::string images = npyHeader(shape), labels;
    const auto write = transposing(job.transpose, stored, [&](std::span<const std::uint8_t> bytes) {
        images.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        tell(job.progress, (images.size()) / std::max<std::uint32_t>(set.stream->imageBytes(), 1),
             set.chosen.size());
        return true;
    });
    if (Result<void> r = copyChosen(set, write); !r.ok()) return r;
    std::vector<std::pair<const char*, const std::string*>> entries{{"images.npy", &images}};
    if (job.labels) {
        labels = npyHeader({set.chosen.size()});
        set.chosen.forEach([&](std::uint32_t i) {
            labels += static_cast<char>(set.labels[i]);
            return true;
        });
        entries.emplace_back("labels.npy", &labels);
    }
    const std::string namesArray =
        job.names ? npyStrings(namesByLabel(names, set.labels)) : std::string();
    if (job.names) entries.emplace_back("names.npy", &namesArray);
    const Result<std::string> archive = archiveOf(entries);
    if (!archive.ok()) return archive.error();
    OutputFile file(job.out, job.force);
    file.write(*archive);
    if (Result<void> r = file.commit(); !r.ok()) return r;
    return {Outcome::Done, counted(set.chosen.size(), "image", "images") +
                               (job.labels ? " and their labels" : "") +
                               (job.names ? ", with the class names," : "") + " written to " +
                               job.out};
}

}  // namespace tesselo
