// The folders of the viewer's cache, made and trusted only as open makes them: the cache
// root a real folder (never a link), each entry a real folder holding only the record of the
// source it was made from, the set under the source's own name (a plain file, or a link to
// the very source) and its side file (a plain file). Anything else is set aside and made
// anew, so a link planted there never leads a write elsewhere.
#pragma once

#include "basics/Result.h"

#include <sys/types.h>
#include <cstdint>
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

// The source's identity; Unreadable when the file cannot be looked at.
Result<CacheSource> cacheSource(const std::string& images);

// Unwritable, saying so, when the cache root is a link or not a folder; missing is fine.
Result<void> checkCacheRoot(const std::filesystem::path& root);

// The name the set keeps in its entry, so that the viewer shows what the user opened: the
// source's file name without ".gz" or ".xz", ending in ".idx" ("t10k-images-idx3-ubyte.gz"
// keeps "t10k-images-idx3-ubyte.idx"), a line end in it made "_", its stem cut to at most
// 200 bytes (at a character's start) so that the names of its temporaries fit.
std::string cachedSetName(const std::string& images);
// The side file the viewer finds beside a set: the name's last three characters "txt".
std::string cachedSideName(const std::string& setName);

// Whether `folder` is an entry open made for `source` under `setName`, whole: its record
// matches, the set is a plain file or a link that leads to the source itself, and nothing
// else is in it.
bool isCacheEntry(const std::filesystem::path& folder, const CacheSource& source,
                  const std::string& setName);

// Moves whatever is at `folder` out of the way (removing what open makes there) and makes
// it again as an empty folder of this user's only, the root too when missing.
Result<void> makeCacheEntry(const std::filesystem::path& folder);

// Writes the record of the source and of the set's name into a new entry, before the set:
// what open makes there is then always known by name. The entry is whole once the set is in
// place, which is moved there complete.
Result<void> recordCacheSource(const std::filesystem::path& folder, const CacheSource& source,
                               const std::string& setName, const std::string& images);

// Removes, without following any link, what open made in an entry: the record, the set its
// record names and that set's side file, their temporaries, and the set.idx and set.txt of
// entries made before sets kept their names. Gives the bytes their plain files took.
std::uint64_t removeCacheFiles(const std::filesystem::path& folder);
// Whether a name in the cache root is one of its entries (or an entry set aside).
bool isCacheEntryName(const std::string& name);

}  // namespace tesselo
