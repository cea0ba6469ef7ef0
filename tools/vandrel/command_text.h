// The command's own text: its words come in as UTF-8 and go to the library in its ANSI
// code page; what it prints goes out as UTF-8, or to a Windows console as its wide text.
#ifndef VANDREL_TOOL_COMMAND_TEXT_H
#define VANDREL_TOOL_COMMAND_TEXT_H

#include <optional>
#include <string>
#include <vector>

namespace vandrel::tool {

// The command line's words in UTF-8 (on Windows read from the wide command line).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The UTF-8 text in the library's ANSI code page; nullopt when that code page cannot spell
// every character of it (or the text is no valid UTF-8).
std::optional<std::string> Utf8ToAnsi(const std::string& utf8);

// The name of the ANSI code page, for messages ("Windows-1252").
std::string AnsiCodePageName();

// Writes UTF-8 text so that a terminal, a Windows console or a pipe shows it as meant.
void WriteOut(const std::string& utf8);
void WriteError(const std::string& utf8);

} // namespace vandrel::tool

#endif
