// KString: construction, comparison, search, sub-strings, trimming, lower-casing,
// the locked buffer and the conversion to an automation string.
#include "support/kstring.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/win32_api.h"

namespace {

// Keeps the text as bytes in one std::string, text_, which the methods read or change in place. A
// null C string becomes the empty text through or_empty, and a failed search becomes -1 through
// to_position. Left rests on Mid, and both equality operators rest on Compare. LockBuffer hands
// out a writable pointer into text_, and UnlockBuffer must follow to set the final length.
struct FreeBstr {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

int to_position(std::string::size_type position) {
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

// The runtime's multibyte white-space test, given the byte widened as a signed char.
bool is_space(char byte) {
    return _ismbcspace(static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(byte)))) != 0;
}

} // namespace

KString::KString() = default;
KString::KString(const char* text) : text_(or_empty(text)) {}
KString::KString(const KString& other) = default;
// Keeps the given length, so a NUL inside the text survives; the const char* constructor stops at
// the first one.
KString::KString(const std::string& text) : text_(text) {} // NOLINT(modernize-pass-by-value): the exported signature
KString::~KString() = default;

KString& KString::operator=(const char* text) {
    text_.assign(or_empty(text));
    return *this;
}

KString& KString::operator=(const KString& other) {
    if (this != &other) {
        text_ = other.text_;
    }
    return *this;
}

KString::operator const char*() const { return text_.c_str(); }

bool KString::IsEmpty() const { return text_.empty(); }

int KString::Compare(const char* text) const {
    const char* other = or_empty(text);
    const std::size_t other_length = std::strlen(other);
    const std::size_t common = text_.size() < other_length ? text_.size() : other_length;
    // Bytes compare as unsigned values. If the shared part is equal, the shorter text comes first:
    // "ab" against "abc" compares 2 bytes, gets 0 and ends in -1.
    const int order = std::memcmp(text_.data(), other, common);
    if (order != 0) {
        return order;
    }
    if (text_.size() == other_length) {
        return 0;
    }
    return text_.size() < other_length ? -1 : 1;
}

bool KString::operator==(const KString& other) const { return Compare(other) == 0; }
bool KString::operator==(const char* text) const { return Compare(text) == 0; }

int KString::Find(char c) const { return to_position(text_.find(c)); }
int KString::Find(const char* text) const { return to_position(text_.find(or_empty(text))); }
int KString::FindLast(char c) const { return to_position(text_.rfind(c)); }

KString KString::Left(int count) const { return Mid(0, count); }

KString KString::Mid(int start, int count) const {
    try {
        // A negative count turns into a huge one and takes the rest: Mid(1, -1) of "abc" is "bc".
        // A negative start, or one past the end, makes substr throw, which gives the empty text.
        return KString(text_.substr(static_cast<std::string::size_type>(start),
                                    static_cast<std::string::size_type>(count)));
    } catch (...) {
        return KString();
    }
}

KString operator+(const KString& left, const char* right) {
    KString result(left);
    result.text_.append(or_empty(right));
    return result;
}

void KString::ToLower() {
    for (char& byte : text_) {
        byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
    }
}

void KString::TrimLeading() {
    std::size_t count = 0;
    while (count < text_.size() && is_space(text_[count])) {
        ++count;
    }
    text_.erase(0, count);
}

void KString::TrimTrailing() {
    std::size_t count = 0;
    while (count < text_.size() && is_space(text_[text_.size() - 1 - count])) {
        ++count;
    }
    // For "ab" and two blanks, count is 2 and the text is cut at 4 - 2 = 2; for blanks alone it is
    // cut at 0.
    text_.erase(text_.size() - count);
}

char* KString::LockBuffer(int count) {
    // Only grows the text, so a smaller count cuts nothing off.
    if (count > 0 && text_.size() < static_cast<std::size_t>(count)) {
        text_.resize(static_cast<std::size_t>(count), '\0');
    }
    return &text_[0];
}

void KString::UnlockBuffer(int length) {
    if (length == -1) {
        // With -1 the text ends at the first NUL the caller left in the buffer.
        text_.resize(std::strlen(text_.c_str()));
    } else {
        text_.resize(static_cast<std::size_t>(length), '\0');
    }
}

BSTR KString::ToBstr() const {
    const int length = static_cast<int>(text_.size());
    // This first call only measures. The length is passed without the NUL, since SysAllocStringLen
    // adds its own.
    const int wide_length = MultiByteToWideChar(CP_ACP, 0, text_.data(), length, nullptr, 0);
    // Held until it is handed out, so that an exception of the conversion frees it.
    std::unique_ptr<OLECHAR, FreeBstr> result(SysAllocStringLen(nullptr, static_cast<UINT>(wide_length)));
    if (result != nullptr) {
        MultiByteToWideChar(CP_ACP, 0, text_.data(), length, result.get(), wide_length);
    }
    return result.release();
}
