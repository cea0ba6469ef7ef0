// POSIX stand-in: whether a wineserver is running for a prefix (it keeps the registry in memory).
#ifndef VANDREL_POSIX_REGISTRY_WINESERVER_H
#define VANDREL_POSIX_REGISTRY_WINESERVER_H

#include <string>

namespace vandrel::posix::reg {

// True when a server of the prefix runs or is starting: its server folder's lock is held,
// wherever the folder is (any temporary folder, found through the holders of locks).
bool wineserver_running(const std::string& prefix);

} // namespace vandrel::posix::reg

#endif
