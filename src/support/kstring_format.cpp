// KString formatting: estimates the output, formats into a scratch block on the
// stack or the heap, and formats again at the exact size when that falls short.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win32_api.h"
#include "support/format_estimate.h"
#include "support/kstring.h"

namespace {

using vandrel::detail::FormatBlockOnStack;
using vandrel::detail::kBlockHeaderBytes;
using vandrel::detail::kHeapBlockMark;
using vandrel::detail::kStackBlockBytes;
using vandrel::detail::kStackBlockMark;

// The 8-byte header and the buffer of one call: in the call's stack frame, or
// from malloc; the first header word says which, and only a heap block is freed.
class ScratchBlock {
public:
    explicit ScratchBlock(int estimate) : capacity_(static_cast<std::size_t>(std::max(estimate, 0)) + 1) {
        if (FormatBlockOnStack(estimate)) {
            block_ = stack_;
            Mark(kStackBlockMark);
        } else {
            block_ = static_cast<unsigned char*>(std::malloc(kBlockHeaderBytes + capacity_));
            if (block_ != nullptr) {
                Mark(kHeapBlockMark);
            }
        }
    }
    ~ScratchBlock() {
        if (block_ != nullptr && Header() == kHeapBlockMark) {
            std::free(block_);
        }
    }
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;

    char* Buffer() const { return block_ != nullptr ? reinterpret_cast<char*>(block_ + kBlockHeaderBytes) : nullptr; }
    std::size_t Capacity() const { return capacity_; }

private:
    void Mark(std::uint32_t mark) {
        std::memcpy(block_, &mark, sizeof mark);
        std::memset(block_ + sizeof mark, 0, kBlockHeaderBytes - sizeof mark);
    }
    std::uint32_t Header() const {
        std::uint32_t mark = 0;
        std::memcpy(&mark, block_, sizeof mark);
        return mark;
    }

    alignas(8) unsigned char stack_[kStackBlockBytes];
    unsigned char* block_ = nullptr;
    std::size_t capacity_;
};

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The runtime library's own formatter (on Windows msvcrt's, not a C99 one of
// the compiler's), bounded to the buffer: the length written, or -1 when the
// text does not fit with its NUL or the formatter refuses. The caller's list
// stays at its start.
int format_bounded(char* buffer, std::size_t capacity, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int written = _vsnprintf(buffer, capacity, format, copy);
    va_end(copy);
    return written >= 0 && static_cast<std::size_t>(written) < capacity ? written : -1;
}

// The length of the whole text without its NUL, or -1 when the formatter refuses.
int format_length(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = _vscprintf(format, copy);
    va_end(copy);
    return length;
}

} // namespace

void KString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatArgs(format, args);
    va_end(args);
}

void KString::FormatArgs(const char* format, va_list args) {
    ScratchBlock block(vandrel::detail::EstimateFormatLength(format, args));
    if (block.Buffer() == nullptr) {
        *this = "";
        return;
    }
    if (format_bounded(block.Buffer(), block.Capacity(), format, args) >= 0) {
        *this = block.Buffer();
        return;
    }
    // The estimate fell short, or the formatter refused (an unconvertible wide
    // character, say): the whole text at exactly its size, or the empty text.
    const int needed = format_length(format, args);
    if (needed < 0) {
        *this = "";
        return;
    }
    const std::size_t size = static_cast<std::size_t>(needed) + 1;
    std::unique_ptr<char, FreeDeleter> whole(static_cast<char*>(std::malloc(size)));
    if (whole == nullptr || format_bounded(whole.get(), size, format, args) != needed) {
        *this = "";
        return;
    }
    *this = whole.get();
}
