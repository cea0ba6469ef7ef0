// POSIX stand-in: lazy comparison of the escaped key names of a registry file.
#include "platform/posix/registry/registry_key_name.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/posix/registry/registry_text.h"
#include "platform/posix/registry/text_words.h"
#include "platform/posix/text/case_fold.h"

namespace vandrel::posix::reg {
namespace {

int fold_unit(char16_t c) { return c == u'\\' ? 0 : c == 0 ? 1 : fold_lower(c); }

// Bytes in the UTF-8 sequence that starts with this byte (1 for a byte that starts none).
std::size_t sequence_length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A position at or before pos where an escape or UTF-8 sequence starts. A sequence of
// more than one byte starts with '\\' or a byte past 0x7F and is at most six bytes long,
// so a position with none of those in the five bytes before it starts one.
std::size_t sequence_start(std::string_view text, std::size_t pos) {
    for (;;) {
        if (kLittleEndian && pos >= 8) {
            // The five bytes before pos are the top five of the eight read here.
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + pos - 8, 8);
            const std::uint64_t special = ((word & kHighBits) | backslash_bytes(word)) & 0xFFFFFFFFFF000000ULL;
            if (special == 0) return pos;
            pos = pos - 8 + static_cast<std::size_t>(__builtin_ctzll(special)) / 8;
            continue;
        }
        std::size_t special = pos;
        for (std::size_t i = pos >= 5 ? pos - 5 : 0; i < pos; ++i) {
            if (text[i] == '\\' || static_cast<unsigned char>(text[i]) >= 0x80) {
                special = i;
                break;
            }
        }
        if (special == pos) return pos;
        pos = special;
    }
}

// How many bytes the two texts share at their start, compared eight at a time.
std::size_t common_prefix(std::string_view a, std::string_view b) {
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= limit; i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        // The lowest differing bit is in the first differing byte.
        if (x != y && kLittleEndian) return i + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
        if (x != y) break;
    }
    if (kLittleEndian && i < limit && limit >= 8) {
        // The last eight bytes, overlapping what was compared (which agrees).
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + limit - 8, 8);
        std::memcpy(&y, b.data() + limit - 8, 8);
        return x == y ? limit : limit - 8 + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
    }
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

// What plain_name_end gives for a name it leaves to the byte-by-byte reading.
constexpr std::size_t kNotPlain = std::string_view::npos - 1;

// Where the name of the key line at the start of text ends (its ']'), when every byte before
// that is plain ASCII and each backslash one of a pair (an escaped separator): the bulk of
// every file. npos when the line ends first; kNotPlain when some other byte comes first.
// Eight bytes are looked at a time, only those before the first ']' or line end counting.
std::size_t plain_name_end(std::string_view text) {
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t at = 1;
    if (kLittleEndian) {
        bool pending = false; // the word before ended with the first backslash of a pair
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + at, 8);
            const std::uint64_t stops = bytes_equal(word, ']') | bytes_equal(word, '\n');
            // The bytes before the first stop, as a mask of whole bytes.
            const std::uint64_t before = stops == 0 ? ~std::uint64_t{0} : ((stops & (~stops + 1)) >> 7) - 1;
            if ((word & kHighBits & before) != 0) return kNotPlain;
            std::uint64_t backslashes = backslash_bytes(word) & before;
            if (pending) {
                if ((backslashes & 0x80) == 0) return kNotPlain;
                backslashes &= ~std::uint64_t{0x80};
                pending = false;
            }
            while (backslashes != 0) {
                const std::uint64_t first = backslashes & (~backslashes + 1);
                const std::uint64_t partner = first << 8;
                if (partner == 0) {
                    // The word's last byte, before any stop: its partner opens the next word.
                    pending = true;
                    break;
                }
                if ((backslashes & partner) == 0) return kNotPlain;
                backslashes &= ~(first | partner);
            }
            if (stops != 0) {
                const std::size_t stop = at + static_cast<std::size_t>(__builtin_ctzll(stops)) / 8;
                return bytes[stop] == ']' ? stop : std::string_view::npos;
            }
        }
        if (pending) {
            if (at >= size || bytes[at] != '\\') return kNotPlain;
            ++at;
        }
    }
    for (; at < size; ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c == ']') return at;
        if (c == '\n') return std::string_view::npos;
        if (c >= 0x80) return kNotPlain;
        if (c == '\\') {
            if (at + 1 >= size || bytes[at + 1] != '\\') return kNotPlain;
            ++at;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::size_t key_name_end_at(std::string_view text) {
    if (text.empty() || text[0] != '[') return std::string_view::npos;
    const std::size_t plain = plain_name_end(text);
    if (plain != kNotPlain) return plain;
    return key_name_end(text.substr(0, text.find('\n')));
}

std::size_t key_name_end(std::string_view line) {
    if (line.empty() || line[0] != '[') return std::string_view::npos;
    // Most names hold no escape but the separator and no byte past 0x7F.
    if (const std::size_t found = plain_name_end(line); found != kNotPlain) return found;
    bool plain = true;
    std::size_t i = 1;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ']') break;
        if (c == '\\') {
            if (++i >= line.size()) return std::string_view::npos;
            if (line[i] != '\\') plain = false;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            plain = false;
        }
    }
    if (i >= line.size()) return std::string_view::npos;
    if (!plain) {
        // Escapes and UTF-8 are checked the slow way, for the few names that hold them.
        std::size_t end = 0;
        if (!unescape(line.substr(1), ']', end) || end != i) return std::string_view::npos;
    }
    return i;
}

int FoldedName::next_slowly() {
    if (pending_ >= 0) {
        const int unit = pending_;
        pending_ = -1;
        return unit;
    }
    if (at_ >= text_.size()) return -1;
    const auto c = static_cast<unsigned char>(text_[at_]);
    if (c < 0x80 && c != '\\') {
        ++at_;
        return fold_unit(c);
    }
    if (c == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] == '\\') {
        at_ += 2;
        return 0;
    }
    // One escape or UTF-8 sequence, decoded by the file's own rules.
    std::size_t length = 0;
    if (c == '\\') {
        length = 2;
        const char e = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
        if (e == 'x') {
            while (length < 6 && at_ + length < text_.size() && is_hex(text_[at_ + length])) ++length;
        } else if (e >= '0' && e <= '7') {
            while (length < 4 && at_ + length < text_.size() && text_[at_ + length] >= '0' && text_[at_ + length] <= '7') {
                ++length;
            }
        } else {
            length = 1 + sequence_length(static_cast<unsigned char>(e));
        }
    } else {
        length = sequence_length(c);
    }
    length = std::min(length, text_.size() - at_);
    std::size_t end = 0;
    const auto units = unescape(text_.substr(at_, length), '\0', end);
    at_ += length;
    if (!units || units->empty()) return 0xFFFD;
    if (units->size() > 1) pending_ = fold_unit((*units)[1]);
    return fold_unit((*units)[0]);
}

int compare_names(std::string_view a, std::string_view b) {
    // Bytes the two names share decode alike: decoding starts where they part, backed up
    // to the start of the escape or UTF-8 sequence the first differing byte may be in.
    const std::size_t shared = common_prefix(a, b);
    if (shared == a.size() && shared == b.size()) return 0;
    const std::size_t start = sequence_start(a, shared);
    if (start == shared) {
        // They part where a unit starts. A name that ends there comes first (a key before
        // its sub keys); mostly they part at two plain bytes, whose units order them unless
        // they differ only in case.
        if (shared == a.size()) return -1;
        if (shared == b.size()) return 1;
        const auto c = static_cast<unsigned char>(a[shared]);
        const auto d = static_cast<unsigned char>(b[shared]);
        if (c < 0x80 && d < 0x80 && c != '\\' && d != '\\' && fold_plain(c) != fold_plain(d)) {
            return fold_plain(c) < fold_plain(d) ? -1 : 1;
        }
    }
    FoldedName x(a.substr(start)), y(b.substr(start));
    for (;;) {
        const int u = x.next();
        const int v = y.next();
        if (u != v) return u < v ? -1 : 1;
        if (u < 0) return 0;
    }
}

int compare_name(std::string_view escaped, std::u16string_view folded) {
    FoldedName x(escaped);
    for (std::size_t i = 0;; ++i) {
        const int u = x.next();
        const int v = i < folded.size() ? folded[i] : -1;
        if (u != v) return u < v ? -1 : 1;
        if (u < 0) return 0;
    }
}

bool name_starts_with(std::string_view escaped, std::u16string_view prefix) {
    FoldedName x(escaped);
    for (char16_t unit : prefix) {
        if (x.next() != unit) return false;
    }
    return true;
}

} // namespace vandrel::posix::reg
