// POSIX stand-in: the version-information buffer handed to callers, and the lookups in it.
#ifndef VANDREL_POSIX_VERSION_BLOCK_H
#define VANDREL_POSIX_VERSION_BLOCK_H

#include <cstddef>
#include <string_view>
#include <string>
#include <vector>

namespace vandrel::posix {

// The buffer for a raw VS_VERSIONINFO tree: a small header, the raw tree, the
// ANSI (Windows-1252) form of every text value, and a few zero guard bytes,
// so that every value a lookup hands back lies inside the buffer.
std::vector<unsigned char> build_version_block(std::string_view raw);

// A value found by sub-block name.
struct VersionValue {
    const void* data;
    unsigned length;  // bytes for binary values, characters with the NUL for text
};

// The value of a sub-block: "\" gives the fixed file information, other
// names are walked one part at a time, without regard to case; empty parts
// (a missing leading, a trailing or a doubled backslash) are skipped.
// Nothing when the block was not built here, the name is not found, or the
// piece is empty or damaged.
// Text comes as the ANSI copy (wide false) or as stored in the tree, UTF-16 with the length
// the tree gives it (wide true).
bool find_version_value(const void* block, std::u16string_view sub_block, bool wide, VersionValue& value);

} // namespace vandrel::posix

#endif
