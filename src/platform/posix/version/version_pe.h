// POSIX stand-in: finding the version resource (RT_VERSION) inside a PE32 or PE32+ file.
#ifndef VANDREL_POSIX_VERSION_PE_H
#define VANDREL_POSIX_VERSION_PE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vandrel::posix {

// The raw resource data (a VS_VERSIONINFO tree) of the first name and first
// language of type 16, read from an open regular file of file_size bytes (as
// its fstat gives). nullopt when the file is not PE, has no such resource, or
// any piece on the way is damaged or lies outside the file. At most max_bytes
// are returned, though the whole resource must lie inside the file.
std::optional<std::string> read_pe_version_resource(int fd, std::uint64_t file_size, std::size_t max_bytes);

} // namespace vandrel::posix

#endif
