// The length estimate of KString formatting: one pass over the format and its
// arguments, and where the scratch block for that estimate lives.
#ifndef VANDREL_FORMAT_ESTIMATE_H
#define VANDREL_FORMAT_ESTIMATE_H

#include <cstdarg>

namespace vandrel::detail {

// Bytes the formatted output is expected to need, without its NUL. The caller's
// list is copied, not advanced. The estimate may fall short; it never decides
// how much is written, only where the first attempt is made.
int EstimateFormatLength(const char* format, va_list args);

// True when the scratch block of an estimate (header, buffer and NUL) fits the
// 1024 bytes kept in the stack frame of the formatting call.
bool FormatBlockOnStack(int estimate);

// The first header word of a scratch block: where it lives.
constexpr unsigned int kStackBlockMark = 0xCCCC;
constexpr unsigned int kHeapBlockMark = 0xDDDD;
constexpr unsigned int kBlockHeaderBytes = 8;
constexpr unsigned int kStackBlockBytes = 1024;

} // namespace vandrel::detail

#endif
