// The executable a command line or an icon value names, as people write them.
#ifndef VANDREL_INVENTORY_COMMAND_LINE_H
#define VANDREL_INVENTORY_COMMAND_LINE_H

#include "inventory/wide_text.h"

namespace vandrel::inventory {

// The absolute path of the executable that text names: a quoted path, or an
// unquoted one up to the first ".exe" that ends a word (spaces allowed before
// it), or else up to the first space; arguments and a ",<index>" dropped.
// Empty when the result is no absolute file path (relative paths, device
// names, wildcards, control characters, more than 32767 characters): nothing
// is searched for along PATH. Variables must be expanded first.
WideString CommandLinePath(const WideString& text);
// Whether CommandLinePath finds a path in the text, without copying it.
bool NamesAbsolutePath(const WideString& text);

} // namespace vandrel::inventory

#endif
