// Where the sample's Windows paths lie on disk, and how its prefix is chosen.
#ifndef VANDREL_SAMPLE_HOST_PATH_H
#define VANDREL_SAMPLE_HOST_PATH_H

#include <filesystem>
#include <string>

namespace vandrel::sample {

// Makes the prefix folder named on the command line the one the library uses
// (POSIX), or checks that none was named (Windows, where C: is the system's).
bool UsePrefix(int argc, char** argv, std::string& error);

// The file on disk that a "C:\..." path (UTF-8) names.
std::filesystem::path HostPath(const std::string& windows_path);

} // namespace vandrel::sample

#endif
