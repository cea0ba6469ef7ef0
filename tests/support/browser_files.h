// Browser executables for list tests: real PE files in a sandbox, by family.
#ifndef VANDREL_TEST_BROWSER_FILES_H
#define VANDREL_TEST_BROWSER_FILES_H

#include <cstdint>
#include <string>

#include "support/pe_writer.h"
#include "support/sandbox.h"

namespace vandrel::test {

// Writes a Netscape executable of the given version and returns its Windows path.
inline std::string WriteNetscape(const Sandbox& sandbox, const std::string& relative, std::uint16_t major = 7,
                                 std::uint16_t minor = 1) {
    return sandbox.WriteFile(relative, MakeBrowserExe("Netscape Communications Corporation", major, minor));
}

// Writes a Microsoft executable of the given version and returns its Windows path.
inline std::string WriteMicrosoft(const Sandbox& sandbox, const std::string& relative, std::uint16_t major = 6,
                                  std::uint16_t minor = 0) {
    return sandbox.WriteFile(relative, MakeBrowserExe("Microsoft Corporation", major, minor));
}

} // namespace vandrel::test

#endif
