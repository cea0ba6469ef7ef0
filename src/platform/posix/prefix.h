// POSIX stand-in: which Wine-style prefix folder the layer works on.
#ifndef VANDREL_POSIX_PREFIX_H
#define VANDREL_POSIX_PREFIX_H

#include <string>

namespace vandrel::posix {

// VANDREL_PREFIX, else WINEPREFIX, else ${XDG_DATA_HOME:-$HOME/.local/share}/vandrel,
// without a trailing slash. The environment is read afresh at every call (a host may switch
// prefixes); the text is built again only when it changed. The reference stays valid until the
// next call in the same thread.
const std::string& current_prefix();

} // namespace vandrel::posix

#endif
