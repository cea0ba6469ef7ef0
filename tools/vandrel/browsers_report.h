// Printing the browser inventory: a table for people, a JSON array for scripts.
#ifndef VANDREL_TOOL_BROWSERS_REPORT_H
#define VANDREL_TOOL_BROWSERS_REPORT_H

#include <ostream>
#include <vector>

#include "vandrel_browsers.h"

namespace vandrel::tool {

// One line a browser under a heading: the default's mark, name, version,
// channel, arch, scope and path, in aligned columns; a sentence when there is none.
void PrintBrowserTable(std::ostream& out, const std::vector<InstalledBrowser>& browsers);

// [{"path", "family", "name", "channel", "version", "arch", "scope", "default",
//   "found_by": [...], "classic": {"browser": NAME, "number": N}}, ...]
void PrintBrowserJson(std::ostream& out, const std::vector<InstalledBrowser>& browsers);

} // namespace vandrel::tool

#endif
