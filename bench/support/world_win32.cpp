// The benchmarks' prefix under Wine: the Windows paths are the files.
#include "support/world.h"

namespace vandrel::bench {

std::filesystem::path PrefixFolder() { return {}; }

std::filesystem::path HostPath(const std::string& windows_path) { return std::filesystem::path(windows_path); }

} // namespace vandrel::bench
