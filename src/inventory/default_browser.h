// The default browser for http, as the shell finds it.
#ifndef VANDREL_INVENTORY_DEFAULT_BROWSER_H
#define VANDREL_INVENTORY_DEFAULT_BROWSER_H

#include "inventory/candidate.h"

namespace vandrel::inventory {

// The path of the default http handler, from the first of these that is set:
// the UserChoiceLatest ProgId, the UserChoice ProgId, the per-user
// StartMenuInternet default, HKCR\http\shell\open\command. Empty when none
// is set or the one that is names no path.
WideString DefaultBrowserPath(const Machine& machine);

} // namespace vandrel::inventory

#endif
