// The length estimate of KString formatting: walks the format once, in whole
// characters of the ANSI code page, and measures the string arguments.
#include "support/format_estimate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "platform/win32_api.h"

namespace vandrel::detail {
namespace {

constexpr unsigned int kNarrow = 0x10000;
constexpr unsigned int kWide = 0x20000;

// A copy of the caller's arguments that follows the formatter. Once the walk
// meets a conversion whose arguments it cannot know, it stops taking any, so
// that it never reads an argument as something it is not.
class ArgumentCursor {
public:
    explicit ArgumentCursor(va_list args) { va_copy(args_, args); }
    ~ArgumentCursor() { va_end(args_); }
    ArgumentCursor(const ArgumentCursor&) = delete;
    ArgumentCursor& operator=(const ArgumentCursor&) = delete;

    bool InStep() const { return in_step_; }
    void Lose() { in_step_ = false; }

    int TakeInt() { return in_step_ ? va_arg(args_, int) : 0; }
    void SkipLong() { if (in_step_) (void)va_arg(args_, long); }
    void SkipPointer() { if (in_step_) (void)va_arg(args_, void*); }
    void SkipDouble() { if (in_step_) (void)va_arg(args_, double); }
    void SkipLongDouble() { if (in_step_) (void)va_arg(args_, long double); }
    const char* TakeNarrow() { return in_step_ ? va_arg(args_, const char*) : nullptr; }
    const wchar_t* TakeWide() { return in_step_ ? va_arg(args_, const wchar_t*) : nullptr; }

private:
    va_list args_;
    bool in_step_ = true;
};

// The running total, kept within a signed 32-bit count however large the
// widths and precisions that reach it.
class Total {
public:
    void Add(std::int64_t bytes) { value_ = std::clamp<std::int64_t>(value_ + bytes, INT_MIN, INT_MAX); }
    int Value() const { return static_cast<int>(value_); }

private:
    std::int64_t value_ = 0;
};

// One character of the ANSI code page further; a lead byte cut off by the
// terminating NUL is one byte, so the walk never steps past the NUL.
const unsigned char* next_char(const unsigned char* p) {
    if (_mbclen(p) == 2 && p[1] == '\0') {
        return p + 1;
    }
    return _mbsinc(p);
}

unsigned int char_code(const unsigned char* p) {
    return next_char(p) - p == 2 ? (static_cast<unsigned int>(p[0]) << 8) | p[1] : p[0];
}

const unsigned char* skip_digits(const unsigned char* p) {
    while (*p != '\0' && _ismbcdigit(char_code(p)) != 0) {
        p = next_char(p);
    }
    return p;
}

bool is_flag(unsigned char c) {
    return c == '#' || c == '*' || c == '-' || c == '+' || c == '0' || c == ' ';
}

// Widths and precisions are read with atoi, as the formatter reads them: no digits give 0.
int to_int(const unsigned char* p) { return std::atoi(reinterpret_cast<const char*>(p)); } // NOLINT(cert-err34-c)

// A measured string counts its length, at least 1; a null pointer prints as
// "(null)", 6. Unmeasured (cursor lost) it counts the least, 1.
std::int64_t measured(std::int64_t length, bool is_null, bool in_step) {
    if (!in_step) {
        return 1;
    }
    return is_null ? 6 : std::max<std::int64_t>(length, 1);
}

std::int64_t string_rule(std::int64_t item, int width, int precision) {
    item = std::max<std::int64_t>(item, width);
    if (precision != 0) {
        item = std::min<std::int64_t>(item, precision);
    }
    return item;
}

} // namespace

int EstimateFormatLength(const char* format, va_list args) {
    ArgumentCursor cursor(args);
    Total total;
    const auto* p = reinterpret_cast<const unsigned char*>(format);
    while (*p != '\0') {
        if (*p != '%') {
            const unsigned char* next = next_char(p);
            total.Add(next - p);
            p = next;
            continue;
        }
        ++p;
        if (*p == '%') {
            total.Add(1);
            ++p;
            continue;
        }

        int width = 0;
        for (; is_flag(*p); ++p) {
            if (*p == '#') {
                total.Add(2);
            } else if (*p == '*') {
                width = cursor.TakeInt();
            }
        }
        if (width == 0) {
            width = to_int(p);
            p = skip_digits(p);
        }

        int precision = 0;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = cursor.TakeInt();
                ++p;
            } else {
                precision = to_int(p);
                p = skip_digits(p);
            }
        }

        // One size prefix at most. The formatter reads "F" and "N" as
        // conversions of their own, so after them the arguments are unknown.
        unsigned int prefix = 0;
        bool long_double = false;
        if (*p == 'F' || *p == 'N') {
            cursor.Lose();
            ++p;
        } else if (*p == 'L') {
            long_double = true;
            ++p;
        } else if (*p == 'h') {
            prefix = kNarrow;
            ++p;
        } else if (*p == 'l') {
            prefix = kWide;
            ++p;
        }
        if (*p == '\0') {
            break;
        }

        const unsigned int letter = next_char(p) - p == 1 ? *p : 0;
        const unsigned int key = prefix | letter;
        std::int64_t item = 0;
        if (long_double && letter != 'e' && letter != 'E' && letter != 'f' && letter != 'g' && letter != 'G') {
            cursor.Lose(); // "L" with anything but a floating-point letter: width unknown
        }
        switch (key) {
        case 'c': case 'C': case kNarrow | 'c': case kNarrow | 'C': case kWide | 'c': case kWide | 'C':
            (void)cursor.TakeInt();
            item = string_rule(2, width, precision);
            break;
        case 's': case kNarrow | 's': case kNarrow | 'S': {
            const bool in_step = cursor.InStep();
            const char* text = cursor.TakeNarrow();
            item = string_rule(measured(text != nullptr ? lstrlenA(text) : 0, text == nullptr, in_step), width,
                               precision);
            break;
        }
        case 'S': case kWide | 's': case kWide | 'S': {
            const bool in_step = cursor.InStep();
            const wchar_t* text = cursor.TakeWide();
            item = string_rule(
                measured(text != nullptr ? static_cast<std::int64_t>(std::wcslen(text)) : 0, text == nullptr,
                         in_step),
                width, precision);
            break;
        }
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        case kNarrow | 'd': case kNarrow | 'i': case kNarrow | 'o':
        case kNarrow | 'u': case kNarrow | 'x': case kNarrow | 'X':
            (void)cursor.TakeInt(); // a short arrives widened to an int
            item = std::max<std::int64_t>(32, static_cast<std::int64_t>(width) + precision);
            break;
        case kWide | 'd': case kWide | 'i': case kWide | 'o':
        case kWide | 'u': case kWide | 'x': case kWide | 'X':
            cursor.SkipLong();
            item = std::max<std::int64_t>(32, static_cast<std::int64_t>(width) + precision);
            break;
        case 'p': case kNarrow | 'p': case kWide | 'p':
            cursor.SkipPointer();
            item = std::max<std::int64_t>(32, static_cast<std::int64_t>(width) + precision);
            break;
        case 'e': case 'E': case 'f': case 'g': case 'G':
        case kNarrow | 'e': case kNarrow | 'E': case kNarrow | 'f': case kNarrow | 'g': case kNarrow | 'G':
        case kWide | 'e': case kWide | 'E': case kWide | 'f': case kWide | 'g': case kWide | 'G':
            if (long_double) {
                cursor.SkipLongDouble();
            } else {
                cursor.SkipDouble();
            }
            item = std::max<std::int64_t>(128, static_cast<std::int64_t>(width) + precision);
            break;
        case 'n': case kNarrow | 'n': case kWide | 'n':
            cursor.SkipPointer();
            break;
        default:
            // Unknown to the walk ("%I64d", "%lld", "%a"): it takes nothing and
            // counts 0, and the formatter's arguments are no longer known. A
            // percent sign after flags or a width takes no argument anywhere.
            if (letter != '%') {
                cursor.Lose();
            }
            break;
        }
        total.Add(item);
        p = next_char(p);
    }
    return total.Value();
}

bool FormatBlockOnStack(int estimate) {
    // A negative estimate (negative widths or precisions from the arguments)
    // still needs a byte for the NUL; it is sized as 0.
    const std::int64_t block = std::max(estimate, 0) + static_cast<std::int64_t>(kBlockHeaderBytes) + 1;
    return block <= kStackBlockBytes;
}

} // namespace vandrel::detail
