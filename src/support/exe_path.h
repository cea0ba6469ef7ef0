// Executable path extraction: the short (8.3) path of the executable that a shell command line names.
#ifndef VANDREL_EXE_PATH_H
#define VANDREL_EXE_PATH_H

#include "support/kstring.h"

// The short form of the executable named by a path or command line (null
// counts as empty), or the empty text when there is none.
KString GetShortExePath(const char* text);

#endif
