// The prefix on the Windows build: none to choose; the registry and drives are the system's own.
#include "prefix_option.h"

namespace vandrel::tool {

bool PrefixOptionSupported() { return false; }

bool ChoosePrefix(const std::string& option, std::string& error) {
    if (option.empty()) return true;
    error = "--prefix is for the POSIX build; under Wine set WINEPREFIX instead";
    return false;
}

} // namespace vandrel::tool
