// Browser identification: GetBrowserVersion, declared in the public header.
#ifndef VANDREL_BROWSER_VERSION_H
#define VANDREL_BROWSER_VERSION_H

#include "vandrel.h"

#endif
