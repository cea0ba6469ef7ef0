// POSIX stand-in: whether a wineserver is running for a prefix (it keeps the registry in memory).
#ifndef VANDREL_POSIX_REGISTRY_WINESERVER_H
#define VANDREL_POSIX_REGISTRY_WINESERVER_H

#include <string>

namespace vandrel::posix::reg {

// True when the prefix's server folder has its socket and its lock is held.
bool wineserver_running(const std::string& prefix);

} // namespace vandrel::posix::reg

#endif
