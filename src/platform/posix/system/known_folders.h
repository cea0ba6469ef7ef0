// POSIX stand-in: the special folders, found as Wine finds them, for SHGetFolderPathW and the environment.
#ifndef VANDREL_POSIX_KNOWN_FOLDERS_H
#define VANDREL_POSIX_KNOWN_FOLDERS_H

#include <optional>
#include <string>

#include "platform/posix/system/environment.h"
#include "platform/posix/win32_types.h"

namespace vandrel::posix {

// The path of a CSIDL's folder (flags above 0xFF ignored), %Variables% expanded against env;
// nullopt for a folder not provided. Whether it exists is not checked.
std::optional<std::u16string> shell_folder(int csidl, DWORD type, const Environment& env);

} // namespace vandrel::posix

#endif
