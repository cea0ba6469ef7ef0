// --prefix on the Windows build: not taken; the registry and drives are the system's own.
#include "prefix_option.h"

namespace vandrel::tool {

bool PrefixOptionSupported() { return false; }

bool UsePrefix(const std::string&, std::string& error) {
    error = "--prefix is for the POSIX build; under Wine set WINEPREFIX instead";
    return false;
}

} // namespace vandrel::tool
