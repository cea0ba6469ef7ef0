// Scenario files under Wine: the Windows path is the path.
#include "scenario.h"

namespace vandrel::oracle {

std::filesystem::path HostPath(const std::string& windows_path) { return std::filesystem::path(windows_path); }

} // namespace vandrel::oracle
