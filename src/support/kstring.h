// KString, the text class shared with the host, is declared in the public header.
#ifndef VANDREL_KSTRING_H
#define VANDREL_KSTRING_H

#include "vandrel.h"

#endif
