// The command's text on the POSIX build: arguments and terminals speak UTF-8.
#include <cstdio>

#include "command_text.h"
#include "platform/posix/text/codepage.h"

namespace vandrel::tool {
namespace {

void write_all(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> Utf8ToAnsi(const std::string& utf8) { return vandrel::posix::utf8_to_ansi_exact(utf8); }

std::string AnsiCodePageName() { return "Windows-1252"; }

void WriteOut(const std::string& utf8) { write_all(stdout, utf8); }

void WriteError(const std::string& utf8) { write_all(stderr, utf8); }

} // namespace vandrel::tool
