// Paths are ANSI code page bytes; JSON wants UTF-8.
#ifndef VANDREL_TOOL_ANSI_TEXT_H
#define VANDREL_TOOL_ANSI_TEXT_H

#include <string>

namespace vandrel::tool {

// The text converted from the ANSI code page to UTF-8.
std::string AnsiToUtf8(const std::string& ansi);

} // namespace vandrel::tool

#endif
