// POSIX stand-in: the Microsoft runtime library functions the core calls beyond standard C.
#ifndef VANDREL_POSIX_CRT_API_H
#define VANDREL_POSIX_CRT_API_H

#include <cstdarg>
#include <cstddef>

int _access(const char* path, int mode);
int _ismbcspace(unsigned int c);
int _ismbcdigit(unsigned int c);
std::size_t _mbclen(const unsigned char* c);
unsigned char* _mbsinc(const unsigned char* current);

// The runtime's own formatter, here the C library's: the length the text
// needs without its NUL; and the text into count bytes, with its NUL when it
// is shorter, without when it is exactly count long, and -1 when it is longer.
// Both give -1 when the C library refuses the format.
int _vscprintf(const char* format, va_list args);
int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args);

#endif
