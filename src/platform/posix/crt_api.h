// POSIX stand-in: the Microsoft runtime library functions the core calls beyond standard C.
#ifndef VANDREL_POSIX_CRT_API_H
#define VANDREL_POSIX_CRT_API_H

#include <cstddef>

int _access(const char* path, int mode);
int _ismbcspace(unsigned int c);
int _ismbcdigit(unsigned int c);
std::size_t _mbclen(const unsigned char* c);
unsigned char* _mbsinc(const unsigned char* current);

#endif
