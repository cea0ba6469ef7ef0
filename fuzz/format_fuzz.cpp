// Fuzzes KString::Format: the library's three formats, and conversions with
// widths and precisions, over arbitrary argument values. Every result must be
// exactly what the runtime's formatter gives, cut at its first NUL.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "support/kstring.h"

namespace {

// The whole output of the runtime's formatter, up to its first NUL.
std::string expected(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (needed > 0) {
        out.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(std::strlen(out.c_str()));
    }
    va_end(args);
    return out;
}

template <typename... Args>
void check(const char* format, Args... args) {
    KString text("former text");
    text.Format(format, args...);
    const std::string want = expected(format, args...);
    if (want != static_cast<const char*>(text)) {
        std::fprintf(stderr, "format \"%s\": got \"%s\", want \"%s\"\n", format, static_cast<const char*>(text),
                     want.c_str());
        std::abort();
    }
}

// Widths and precisions stay within a few pages, so that one input never asks for gigabytes.
int bounded(std::int32_t value) { return value % 5000; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vandrel::fuzz::FuzzInput input(data, size);
    const auto choice = input.Take<std::uint8_t>();
    const auto a = input.Take<std::int32_t>();
    const auto b = input.Take<std::int32_t>();
    const int width = bounded(input.Take<std::int32_t>());
    const int precision = bounded(input.Take<std::int32_t>());
    const auto real = input.Take<double>();
    const std::string text = input.Rest();
    const char* s = text.c_str();  // cut at its first NUL, as a C string argument is

    switch (choice % 16) {
    case 0: check("Path%d", a); break;
    case 1: check("%s\\Main", s); break;
    case 2: check("\\StringFileInfo\\%04x%04x\\CompanyName", a & 0xffff, b & 0xffff); break;
    case 3: check("\\StringFileInfo\\%04x%04x\\CompanyName", a, b); break;
    case 4: check("%*d", width, a); break;
    case 5: check("%.*s", precision, s); break;
    case 6: check("%*.*s", width, precision, s); break;
    case 7: check("%#*x|%-*u", width, a, precision, b); break;
    case 8: check("%*e %s", width, real, s); break;
    case 9: check("%*.*f", width, precision % 400, real); break;
    case 10: check("%+.*d", precision, a); break;
    case 11: check("%*c%s", width, a & 0xff, s); break;
    case 12: check("%%%s%%%d", s, a); break;
    case 13: check("%-*s|%5.2s", width, s, s); break;
    case 14: check("%*.*g %p", width, precision % 400, real, static_cast<const void*>(nullptr)); break;
    default: check("%s\\Main\\%s", s, s); break;
    }
    return 0;
}
