// POSIX stand-in: the runtime's multibyte character tests for the ANSI code page, which has no lead bytes.
#include "platform/posix/crt_api.h"

int _ismbcspace(unsigned int c) {
    // Codes above 255 are two-byte codes, none of which is white space here.
    return c == 32 || (c >= 9 && c <= 13) ? 1 : 0;
}

int _ismbcdigit(unsigned int c) { return c >= '0' && c <= '9' ? 1 : 0; }

std::size_t _mbclen(const unsigned char*) { return 1; }

unsigned char* _mbsinc(const unsigned char* current) {
    return const_cast<unsigned char*>(current + _mbclen(current));
}
