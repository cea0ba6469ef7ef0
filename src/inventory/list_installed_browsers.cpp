// ListInstalledBrowsers: the inventory of installed browsers, read-only.
#include "vandrel_browsers.h"

namespace vandrel {

std::vector<InstalledBrowser> ListInstalledBrowsers() { return {}; }

} // namespace vandrel
