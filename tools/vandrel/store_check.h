// Whether the store reads back as the list the command saved.
#ifndef VANDREL_TOOL_STORE_CHECK_H
#define VANDREL_TOOL_STORE_CHECK_H

#include <cstddef>

#include "vandrel.h"

namespace vandrel::tool {

// The stored texts read as GetBrowserPathList reads them, against the list (each entry up
// to its first NUL, as it is stored). Gives the number of texts read back.
bool StoreReadsBack(const BrowserPathList& list, std::size_t& read_back);

} // namespace vandrel::tool

#endif
