// POSIX stand-in: Windows paths of the prefix ("C:\...", or "/..." as it stands) resolved to files on disk.
#ifndef VANDREL_POSIX_PATH_RESOLVE_H
#define VANDREL_POSIX_PATH_RESOLVE_H

#include <optional>
#include <string>
#include <string_view>

namespace vandrel::posix {

// The file or folder on disk (a UTF-8 POSIX path) that an ANSI Windows path
// names, when it exists. Drive letters go through the prefix's dosdevices
// links; each component matches exactly first, then without regard to case.
std::optional<std::string> resolve_existing(std::string_view ansi_path);

} // namespace vandrel::posix

#endif
