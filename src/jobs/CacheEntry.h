// The folders of the viewer's cache, made and trusted only as open makes them: the cache
// root a real folder (never a link), each entry a real folder holding only set.idx (a plain
// file, or a link to the very source), set.txt (a plain file) and the record of the source it
// was made from. Anything else is set aside and made anew, so a link planted there never
// leads a write elsewhere.
#pragma once

#include "basics/Result.h"

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>

namespace tesselo {

// The source an entry is made from: its identity, and the key that names the entry.
struct CacheSource {
    std::string key;  // device, inode, size and modification time
    dev_t device = 0;
    ino_t inode = 0;
};

// The source's identity; nothing, with `error` set, when it cannot be looked at.
std::optional<CacheSource> cacheSource(const std::string& images, std::string& error);

// Unwritable, saying so, when the cache root is a link or not a folder; missing is fine.
Result checkCacheRoot(const std::filesystem::path& root);

// Whether `folder` is an entry open made for `source`, whole: its record matches, set.idx
// is a plain file or a link that leads to the source itself, and nothing else is in it.
bool isCacheEntry(const std::filesystem::path& folder, const CacheSource& source);

// Moves whatever is at `folder` out of the way (removing what open makes there) and makes
// it again as an empty folder of this user's only, the root too when missing.
Result makeCacheEntry(const std::filesystem::path& folder);

// Writes the record of the source into a finished entry; it is what makes the entry whole.
Result recordCacheSource(const std::filesystem::path& folder, const CacheSource& source,
                         const std::string& images);

// Whether a name in an entry is one open makes there (its files and their temporaries).
bool isCacheFileName(const std::string& name);
// Whether a name in the cache root is one of its entries (or an entry set aside).
bool isCacheEntryName(const std::string& name);

}  // namespace tesselo
