// Images streamed one by one into PNG files in a temporary folder, then the folder renamed.
#include "jobs/PngExport.h"

#include "idx/AtomicFile.h"
#include "sets/ChosenImages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

// A folder beside `dir`, removed with everything in it unless kept.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const fs::path& dir) {
        std::string name =
            (dir.parent_path() / ("." + dir.filename().string() + ".XXXXXX")).string();
        if (::mkdtemp(name.data())) path_ = name;
    }
    ~TemporaryFolder() {
        std::error_code error;
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }
    void keep() { path_.clear(); }

  private:
    fs::path path_;
};

// Moves the finished folder to `dir`, replacing an existing one only when told to.
Result moveIntoPlace(TemporaryFolder& temp, const fs::path& dir, bool force) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(dir, error))) {
        if (!force)
            return {Outcome::Unwritable, "\"" + dir.string() + "\" exists; --force replaces it"};
        TemporaryFolder old(dir);
        fs::rename(dir, old.path(), error);  // the old folder goes once the new one is there
        if (error)
            return {Outcome::Unwritable,
                    "cannot replace \"" + dir.string() + "\": " + error.message()};
    }
    fs::rename(temp.path(), dir, error);
    if (error)
        return {Outcome::Unwritable, "cannot write \"" + dir.string() + "\": " + error.message()};
    temp.keep();
    return {};
}

Result writePicture(const PictureCodec& codec, std::span<const std::uint8_t> image,
                    const ImageShape& shape, const std::string& path) {
    std::vector<std::uint8_t> png;
    std::string error;
    if (!codec.encodePng(image, shape, png, error))
        return {Outcome::Unwritable, "cannot encode \"" + path + "\": " + error};
    AtomicFile file(path, false);
    file.write(png);
    if (!file.commit())
        return {Outcome::Unwritable, "cannot write \"" + path + "\": " + file.error()};
    return {};
}

}  // namespace

Result exportPngFolder(const PngExportJob& job, const PictureCodec& codec) {
    ChosenImages set;
    if (Result r = openChosen(job.images, job.labels, job.selection, set);
        r.outcome != Outcome::Done)
        return r;
    if (Result r = refuseExisting(job.dir, job.force); r.outcome != Outcome::Done) return r;
    ImageStream& stream = *set.stream;
    const std::vector<std::uint8_t>& labels = set.labels;
    std::error_code error;
    const fs::path dir = fs::absolute(job.dir, error);
    TemporaryFolder temp(dir);
    if (temp.path().empty())
        return {Outcome::Unwritable,
                "cannot write beside \"" + job.dir + "\": " + std::strerror(errno)};

    std::string manifest = "index,label,file\n";
    std::vector<std::uint8_t> image(stream.imageBytes());
    const ImageShape& shape = stream.header().geometry;
    try {
        for (const std::uint32_t i : set.chosen) {
            stream.skipImages(i - stream.position());
            if (!stream.next(image))
                return {Outcome::Unreadable, "\"" + job.images + "\" changed while it was read"};
            const std::string label = job.labels ? std::to_string(labels[i]) : "";
            const fs::path file = job.labels ? fs::path(label) / (std::to_string(i) + ".png")
                                             : fs::path(std::to_string(i) + ".png");
            fs::create_directories((temp.path() / file).parent_path(), error);
            if (Result r = writePicture(codec, image, shape, (temp.path() / file).string());
                r.outcome != Outcome::Done)
                return r;
            manifest += std::to_string(i) + "," + label + "," + file.string() + "\n";
        }
    } catch (const CorruptStream& corrupt) {
        return {Outcome::Unreadable, "cannot read \"" + job.images + "\": " + corrupt.what()};
    }
    AtomicFile list((temp.path() / "manifest.csv").string(), false);
    list.write(manifest);
    if (!list.commit()) return {Outcome::Unwritable, "cannot write the manifest: " + list.error()};
    if (Result r = moveIntoPlace(temp, dir, job.force); r.outcome != Outcome::Done) return r;
    return {Outcome::Done, std::to_string(set.chosen.size()) + " pictures written to " + job.dir};
}

}  // namespace tesselo
