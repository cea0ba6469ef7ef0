// The names of the BROWSER values, as the vandrel command prints them.
#ifndef VANDREL_TOOL_BROWSER_NAMES_H
#define VANDREL_TOOL_BROWSER_NAMES_H

#include "vandrel.h"

namespace vandrel::tool {

// "BROWSER_NS_6" for 10; "BROWSER_?" for a number outside the enumeration.
const char* BrowserName(BROWSER browser);

} // namespace vandrel::tool

#endif
