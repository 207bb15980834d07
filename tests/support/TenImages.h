// Ten images of 3 x 2 in a fresh folder, image i filled with i, and their labels i mod 3 in
// a gzip label file: the set that the subset and export tests choose from.
#pragma once

#include "support/Compress.h"
#include "support/Fixtures.h"

namespace tesselo::fixtures {

struct TenImages {
    std::filesystem::path dir;
    std::string images, labels;
    explicit TenImages(const std::string& name, bool bigEndian = true) : dir(freshDir(name)) {
        Bytes data, classes;
        for (std::uint8_t i = 0; i < 10; ++i) {
            data.insert(data.end(), 6, i);
            classes.push_back(i % 3);
        }
        images = writeFile(dir / "set.idx", idxBytes(0x803, {10, 2, 3}, data, bigEndian));
        labels = writeFile(dir / "labels.gz", gzipBytes(idxBytes(0x801, {10}, classes, bigEndian)));
    }
};

}  // namespace tesselo::fixtures
