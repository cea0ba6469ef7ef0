// Where the benchmarks' Windows paths lie on disk: below the prefix named by VANDREL_PREFIX
// on POSIX, on the Wine prefix's own C: under Wine.
#ifndef VANDREL_BENCH_WORLD_H
#define VANDREL_BENCH_WORLD_H

#include <filesystem>
#include <string>

namespace vandrel::bench {

// The file on disk that a "C:\..." path names.
std::filesystem::path HostPath(const std::string& windows_path);

// Writes a file, making its folders, unless it already holds exactly these bytes.
void WriteHostFile(const std::string& windows_path, const std::string& bytes);

// POSIX: the prefix folder, with drive_c and the dosdevices links made when missing.
// Under Wine: empty (the prefix is the system's).
std::filesystem::path PrefixFolder();

} // namespace vandrel::bench

#endif
