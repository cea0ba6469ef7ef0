// The --prefix option: which prefix folder the library works on for this call.
#ifndef VANDREL_TOOL_PREFIX_OPTION_H
#define VANDREL_TOOL_PREFIX_OPTION_H

#include <string>

namespace vandrel::tool {

// Whether this build takes --prefix (the POSIX build does; under Windows the
// registry and drives are the system's own).
bool PrefixOptionSupported();

// Points the library at the folder; false with a message when it cannot serve as a prefix.
bool UsePrefix(const std::string& folder, std::string& error);

} // namespace vandrel::tool

#endif
