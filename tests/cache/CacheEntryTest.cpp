// The names a set and its side file keep in the viewer's cache.
#include "cache/CacheEntry.h"

#include <gtest/gtest.h>

using namespace tesselo;

TEST(CacheEntry, TheSetKeepsTheSourcesNameEndingInIdx) {
    const std::string longStem(300, 'x');
    // 199 bytes, then a character of two bytes that the cut at 200 would split.
    const std::string splitStem = std::string(199, 'x') + "\xc3\xa9" + "tail";
    struct Case {
        std::string source;
        std::string set;
        std::string side;
    };
    const Case cases[] = {
        {"/d/t10k-images-idx3-ubyte.gz", "t10k-images-idx3-ubyte.idx",
         "t10k-images-idx3-ubyte.txt"},
        {"shoes.idx.xz", "shoes.idx", "shoes.txt"},
        {"SHOES.IDX", "SHOES.idx", "SHOES.txt"},
        {"mydata", "mydata.idx", "mydata.txt"},
        {"a.gz.gz", "a.gz.idx", "a.gz.txt"},
        {"a\nb.gz", "a_b.idx", "a_b.txt"},
        {longStem + ".gz", std::string(200, 'x') + ".idx", std::string(200, 'x') + ".txt"},
        {splitStem + ".idx", std::string(199, 'x') + ".idx", std::string(199, 'x') + ".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string set = cachedSetName(c.source);
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(cachedSideName(set), c.side);
    }
}
