// Which prefix folder the library works on for this call: --prefix, or the environment's choice.
#ifndef VANDREL_TOOL_PREFIX_OPTION_H
#define VANDREL_TOOL_PREFIX_OPTION_H

#include <string>

namespace vandrel::tool {

// Whether this build takes --prefix (the POSIX build does; under Windows the
// registry and drives are the system's own).
bool PrefixOptionSupported();

// Chooses the prefix and points the library at it: the --prefix folder (empty
// when not given), else VANDREL_PREFIX, else WINEPREFIX, else the default
// folder below XDG_DATA_HOME or HOME. A named prefix must be an existing
// folder, so that a mistyped name cannot make a new, empty one; only the
// default folder may be missing, and the first write makes it. False with a
// message when no prefix can be used.
bool ChoosePrefix(const std::string& option, std::string& error);

} // namespace vandrel::tool

#endif
