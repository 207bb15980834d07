// Opens an IDX file into a set the way the window does, for tests below the window.
#pragma once

#include "idx/IdxReader.h"

#include <gtest/gtest.h>

namespace tesselo::fixtures {

inline ImageSet openSet(const std::string& path) {
    ImageSet set;
    IdxLoad load = readIdxFile(path);
    EXPECT_TRUE(load.accepted()) << load.opening.message << load.header.result.message;
    set.Signature = load.header.Signature;
    set.SwapBytes = load.header.SwapBytes;
    applyGeometry(set, load.header.geometry);
    adoptStorage(set, load);
    return set;
}

}  // namespace tesselo::fixtures
