// POSIX stand-in: the escapes, value lines and key lines of Wine's registry files, both ways.
#include "platform/posix/registry/registry_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/posix/registry/text_words.h"
#include "platform/posix/text/case_fold.h"
#include "platform/posix/text/codepage.h"
#include "platform/posix/text/utf16le.h"

namespace vandrel::posix::reg {
namespace {

// Answers -1 for anything that is not a hex digit, so callers test the sign: it serves both as the
// digit test and as the conversion.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_octal(char16_t c) { return c >= '0' && c <= '7'; }
// The range check comes first because the cast to char drops the high byte: without it U+0141
// would become 0x41 and pass for the digit 'A'.
bool is_hex(char16_t c) { return c < 0x80 && hex_digit(static_cast<char>(c)) >= 0; }

// The width is a minimum, filled with leading zeros: 0xE9 gives "e9" at width 0 and "00e9" at
// width 4. A 32-bit value needs at most eight digits, so the buffer has room for every width used
// here.
void append_hex(std::string& out, unsigned value, int width) {
    char buffer[16];
    static_cast<void>(std::snprintf(buffer, sizeof buffer, "%0*x", width, value));
    out += buffer;
}

// The types format_value_line may write as quoted text. Reading is wider: parse_value_data takes a
// quoted text with whatever number stands in "str(N):".
bool is_string_type(std::uint32_t type) { return type == 1 || type == 2 || type == 7; }

// "(N):" after "hex" or "str": the type number in hex; advances i.
std::optional<std::uint32_t> parse_type_suffix(std::string_view text, std::size_t& i) {
    if (i >= text.size() || text[i] != '(') return std::nullopt;
    ++i;
    std::uint32_t type = 0;
    int digits = 0;
    // Eight digits fill the 32 bits of the type. A ninth is left unread and then fails the test
    // for "):", so a longer number is refused instead of overflowing.
    while (i < text.size() && hex_digit(text[i]) >= 0 && digits < 8) {
        type = type * 16 + static_cast<std::uint32_t>(hex_digit(text[i++]));
        ++digits;
    }
    if (digits == 0 || text.substr(i, 2) != "):") return std::nullopt;
    i += 2;
    return type;
}

// How many of the eight bytes at text are plain, before any '\\' or byte past 0x7F
// (where the order of bytes in a word is not known, 8 or 0).
std::size_t plain_run(const char* text) {
    // Eight bytes must be readable at text, which callers check first. The memcpy makes the load
    // valid at any alignment.
    std::uint64_t word = 0;
    std::memcpy(&word, text, 8);
    const std::uint64_t special = (word & kHighBits) | backslash_bytes(word);
    if (special == 0) return 8;
    // In a little-endian word the first byte of the text is the lowest, so the lowest mark belongs
    // to the first special byte: in "ab\cdefg" that is byte 2, and 2 is returned. Elsewhere 0
    // sends the callers on to their byte-by-byte steps.
    return kLittleEndian ? static_cast<std::size_t>(__builtin_ctzll(special)) / 8 : 0;
}

// An empty rest counts as blank, and so does a '\r', so lines ending in CRLF are accepted. A '\n'
// is not: the line must come without its end.
bool only_blank(std::string_view rest) {
    for (char c : rest) {
        if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    return true;
}

// Comma-separated hex bytes, "\\" + line end + indentation continuing them.
std::optional<std::string> parse_hex_bytes(std::string_view text) {
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Separators, and the backslash of a continuation (its line end and
        // indentation are skipped as separators).
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '\\') {
            ++i;
        } else if (c == ';') {
            // A ';' starts a comment: what follows is ignored and the bytes read so far are the
            // result.
            break;
        } else {
            const int high = hex_digit(c);
            if (high < 0) return std::nullopt;
            // A digit with no second one beside it is a whole byte: "a,0b" gives 0x0A and 0x0B.
            // Commas are not required either, as digits are taken in pairs: "0102" gives two
            // bytes.
            int value = high;
            if (i + 1 < text.size() && hex_digit(text[i + 1]) >= 0) {
                value = value * 16 + hex_digit(text[i + 1]);
                ++i;
            }
            ++i;
            bytes += static_cast<char>(value);
        }
    }
    return bytes;
}

} // namespace

std::u16string fold_path(std::u16string_view path) {
    std::u16string folded;
    fold_path(path, folded);
    return folded;
}

namespace {

// ASCII, the bulk of every path, folded by a table of its own.
struct AsciiFold {
    // The initializer is needed: before C++20 a constexpr function may not default-construct a
    // type that leaves members uninitialized.
    char16_t units[0x80] = {};
};
constexpr AsciiFold ascii_fold() {
    AsciiFold fold;
    for (int c = 0; c < 0x80; ++c) {
        // The separator becomes the lowest unit, so in a unit-by-unit comparison the subkeys of
        // "a" come before a sibling such as "a-b", though '\\' itself is greater than '-'. A NUL
        // in the path moves to 1, so that it cannot be taken for a separator.
        fold.units[c] = static_cast<char16_t>(c == '\\' ? 0 : c == 0 ? 1 : (c >= 'A' && c <= 'Z') ? c + 0x20 : c);
    }
    return fold;
}
constexpr AsciiFold kAsciiFold = ascii_fold();

} // namespace

// The same mapping as fold_path, one unit at a time, for comparing with a folded path without
// building a string. The two must stay in step.
char16_t fold_path_unit(char16_t unit) { return unit < 0x80 ? kAsciiFold.units[unit] : fold_lower(unit); }

// One unit in gives one unit out, so an index into the folded path is also an index into the
// original. The caller's string is resized, which lets its storage be reused from call to call.
void fold_path(std::u16string_view path, std::u16string& folded) {
    folded.resize(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        folded[i] = c < 0x80 ? kAsciiFold.units[c] : fold_lower(c);
    }
}

std::u16string fold_name(std::u16string_view name) {
    std::u16string folded;
    fold_name(name, folded);
    return folded;
}

// Unlike fold_path, this leaves backslashes and NULs as they are: a backslash in a value name is
// an ordinary character, not a separator.
void fold_name(std::u16string_view name, std::u16string& folded) {
    folded.resize(name.size());
    // Valid for an empty name too: element 0 is then the string's terminator, and neither loop
    // writes through the pointer.
    char16_t* out = &folded[0];
    std::size_t i = 0;
    // Plain ASCII four units at a time: a lane's bit 7 tells, after adding 0x80 - 'A',
    // that the unit is at least 'A' and, after adding 0x80 - 'Z' - 1, that it is past 'Z'
    // (no lane carries into the next); each of 'A'..'Z' gets its 0x20.
    constexpr std::uint64_t kLanes = 0x0001000100010001u;
    for (; i + 4 <= name.size(); i += 4) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + i, sizeof word);
        // A unit of 0x80 or more would break the lane arithmetic below, which relies on sums that
        // stay within 16 bits. The group and all after it go to the loop at the end.
        if ((word & (kLanes * 0xFF80u)) != 0) break;
        const std::uint64_t from_a = word + kLanes * (0x80u - u'A');
        const std::uint64_t past_z = word + kLanes * (0x80u - u'Z' - 1);
        // Traced for 'A' (0x41): adding 0x3F gives 0x80, bit 7 set; adding 0x25 gives 0x66, bit 7
        // clear; so 0x80 >> 2 = 0x20 is or-ed in and the unit becomes 'a'. For '[' (0x5B) the
        // second sum is 0x80, so it stays unchanged.
        word |= (from_a & ~past_z & (kLanes * 0x80u)) >> 2;
        std::memcpy(out + i, &word, sizeof word);
    }
    for (; i < name.size(); ++i) {
        const char16_t c = name[i];
        out[i] = c >= 0x80 ? fold_lower(c) : (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    }
}

std::size_t plain_end(std::string_view text, std::size_t from) {
    std::size_t at = from;
    // A run shorter than 8 ends the loop after it has been added, leaving at on the special byte
    // or, where the byte order is unknown, at the start of the word. The byte loop then settles
    // the exact place and covers a tail of under eight bytes.
    for (std::size_t run = 8; at + 8 <= text.size() && run == 8; at += run) run = plain_run(text.data() + at);
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80 && text[at] != '\\') ++at;
    return at;
}

// Decodes up to the first unescaped terminator and sets end just past it. With '\0' as terminator
// the whole text is decoded and end is its size. On failure (bad UTF-8, or a terminator that never
// comes) end is not set.
std::optional<std::u16string> unescape(std::string_view text, char terminator, std::size_t& end) {
    std::u16string out;
    // No more units than bytes, nor many fewer in the text of most files.
    out.reserve(terminator != '\0' ? std::min(text.size(), text.find(terminator)) : text.size());
    // The plain ASCII run at the start, most texts whole, is widened in one go.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || c == '\\' || (c == static_cast<unsigned char>(terminator) && terminator != '\0')) break;
        ++i;
    }
    // Each byte copied here is below 0x80, so widening a char that may be signed cannot turn it
    // into a wrong unit.
    out.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
    while (i < text.size()) {
        const char c = text[i];
        if (c == terminator && terminator != '\0') {
            end = i + 1;
            return out;
        }
        if (static_cast<unsigned char>(c) < 0x80 && c != '\\') {
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        if (c != '\\') {
            const auto code = decode_utf8(text, i);
            if (!code) return std::nullopt;
            append_utf16(out, *code);
            continue;
        }
        ++i;
        // A backslash that ends the text is dropped when there is no terminator; when one is
        // expected, the check after the loop fails the text.
        if (i >= text.size()) break;
        const char e = text[i++];
        switch (e) {
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'e': out += u'\x1b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        case 'x': {
            unsigned value = 0;
            int digits = 0;
            // At most four digits are taken, one UTF-16 unit, and fewer if another character comes
            // first. That is why escape() pads when a hex digit follows. With no digit at all,
            // "\x" reads as the letter x.
            while (digits < 4 && i < text.size() && hex_digit(text[i]) >= 0) {
                value = value * 16 + static_cast<unsigned>(hex_digit(text[i++]));
                ++digits;
            }
            out += digits > 0 ? static_cast<char16_t>(value) : u'x';
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                auto value = static_cast<unsigned>(e - '0');
                // Up to three octal digits in all: "\101" is 65, 'A'. The largest, "\777", is 511
                // and fits a unit.
                for (int digits = 1; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits) {
                    value = value * 8 + static_cast<unsigned>(text[i++] - '0');
                }
                out += static_cast<char16_t>(value);
            } else {
                // Any other escaped character stands for itself (a UTF-8 one included).
                --i;
                const auto code = decode_utf8(text, i);
                if (!code) return std::nullopt;
                append_utf16(out, *code);
            }
        }
    }
    if (terminator != '\0') return std::nullopt;
    end = text.size();
    return out;
}

std::string escape(std::u16string_view text, std::string_view delimiters) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // At the end of the text next is NUL, neither a hex nor an octal digit, so the last escape
        // takes its short form.
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        if (c > 0x7F) {
            out += "\\x";
            // The reader takes up to four hex digits, so the short form is used only when the next
            // character cannot be mistaken for one: U+00E9 before 'z' gives "\xe9z", before 'a' it
            // gives "\x00e9a". A surrogate pair is written as two escapes, one for each unit.
            append_hex(out, c, is_hex(next) ? 4 : 0);
            continue;
        }
        const char ascii = static_cast<char>(c);
        if (ascii == '\\' || delimiters.find(ascii) != std::string_view::npos) {
            out += '\\';
            out += ascii;
            continue;
        }
        switch (c) {
        case u'\a': out += "\\a"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\x1b': out += "\\e"; continue;
        case u'\f': out += "\\f"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        case u'\v': out += "\\v"; continue;
        default: break;
        }
        if (c < 0x20) {
            char buffer[8];
            // The same care for octal: unit 1 before '2' is written "\0012", since "\12" would
            // read back as a line feed; before 'x' it is "\1x".
            static_cast<void>(std::snprintf(buffer, sizeof buffer, is_octal(next) ? "\\%03o" : "\\%o", static_cast<unsigned>(c)));
            out += buffer;
        } else {
            out += ascii;
        }
    }
    return out;
}

std::string format_key_line(std::u16string_view path, std::int64_t unix_time) {
    // Both brackets are escaped so that a ']' inside a key name does not end the path. Separators
    // come out doubled: Software\Wine becomes [Software\\Wine].
    return "[" + escape(path, "[]") + "] " + std::to_string(unix_time) + "\n";
}

std::string format_time_line(std::int64_t unix_nanoseconds) {
    constexpr std::int64_t kEpochDifference = 116444736000000000LL; // 1601 to 1970 in 100 ns
    // The division drops what is below 100 ns. The start of 1970 gives just the difference,
    // written as "#time=19db1ded53e8000".
    const std::int64_t filetime = unix_nanoseconds / 100 + kEpochDifference;
    char buffer[32];
    static_cast<void>(std::snprintf(buffer, sizeof buffer, "#time=%llx\n", static_cast<unsigned long long>(filetime)));
    return buffer;
}

std::optional<ParsedValue> parse_value_line(std::string_view line) {
    ParsedValue value;
    std::size_t i = 0;
    if (line.empty()) return std::nullopt;
    if (line[0] == '@') {
        // The name stays empty for '@'; format_value_line writes an empty name back as '@'.
        i = 1;
    } else if (line[0] == '"') {
        std::size_t end = 0;
        auto name = unescape(line.substr(1), '"', end);
        if (!name) return std::nullopt;
        value.name = std::move(*name);
        // end counts from after the opening quote, hence the 1: for "ab"=... it is 3, and i = 4
        // lands on the '='.
        i = 1 + end;
    } else {
        return std::nullopt;
    }
    if (!parse_value_data(line.substr(i), value.data)) return std::nullopt;
    return value;
}

// Takes the line from its '=' on. The type is set only on success, but the bytes may have been
// overwritten by then, so out is to be used only when true is returned.
bool parse_value_data(std::string_view line, ValueData& out) {
    if (line.empty() || line[0] != '=') return false;
    std::string_view data = line.substr(1);
    std::uint32_t string_type = 1;
    if (data.substr(0, 3) == "str") {
        std::size_t k = 3;
        const auto type = parse_type_suffix(data, k);
        if (!type) return false;
        string_type = *type;
        data = data.substr(k);
    }
    if (!data.empty() && data[0] == '"') {
        // ASCII text whose only escape is the doubled backslash, most values (paths among
        // them), goes straight into UTF-16LE; anything else is decoded below.
        if (const std::size_t close = data.find('"', 1); close != std::string_view::npos) {
            const std::string_view text = data.substr(1, close - 1);
            // Zeroed at once, so only the low byte of each unit is written; the storage
            // out already has is reused.
            std::string& bytes = out.bytes;
            // Enough for one unit per byte and the NUL; doubled backslashes only make the result
            // shorter.
            bytes.assign(2 * text.size() + 2, '\0');
            char* const first = &bytes[0];
            char* to = first;
            const char* from = text.data();
            const char* const stop = from + text.size();
            bool plain = true;
            while (from < stop) {
                // Eight bytes at a time up to the first that is not plain.
                if (stop - from >= 8) {
                    const std::size_t run = plain_run(from);
                    for (std::size_t k = 0; k < run; ++k) to[2 * k] = from[k];
                    from += run;
                    to += 2 * run;
                    if (run == 8) continue;
                }
                const char c = *from++;
                // For a backslash the second half of the pair is consumed inside the condition, so
                // one backslash is stored for the two read. A high byte, another escape or a
                // backslash at the very end gives up the fast way.
                if (static_cast<unsigned char>(c) >= 0x80 || (c == '\\' && (from == stop || *from++ != '\\'))) {
                    plain = false;
                    break;
                }
                *to = c;
                to += 2;
            }
            const auto units = static_cast<std::size_t>(to - first) / 2;
            if (plain) {
                if (!only_blank(data.substr(close + 1))) return false;
                out.type = string_type;
                // Cuts off the room that doubled backslashes left over: C:\\a is 5 bytes in the
                // file, so 12 were set aside, but its 4 units and the NUL need 10.
                bytes.resize(2 * units + 2); // the text and its NUL
                return true;
            }
        }
        std::size_t end = 0;
        auto text = unescape(data.substr(1), '"', end);
        if (!text || !only_blank(data.substr(1 + end))) return false;
        out.type = string_type;
        out.bytes = utf16le_bytes(*text);
        // The file does not hold the final NUL unit; it is put back here and taken off by
        // format_value_line.
        out.bytes.append(2, '\0');
        return true;
    }
    // After a "str(N):" prefix of another type only quoted text is valid, so such a line must not
    // go on to the number and byte forms.
    if (string_type != 1) return false;
    if (data.substr(0, 6) == "dword:") {
        std::uint32_t number = 0;
        std::size_t k = 6;
        int digits = 0;
        // One to eight digits; a ninth stays in the rest, which is then not blank, and the line is
        // refused.
        while (k < data.size() && hex_digit(data[k]) >= 0 && digits < 8) {
            number = number * 16 + static_cast<std::uint32_t>(hex_digit(data[k++]));
            ++digits;
        }
        if (digits == 0 || !only_blank(data.substr(k))) return false;
        out.type = 4;
        out.bytes.clear();
        // Low byte first whatever the machine's own order: dword:0000000a gives 0A 00 00 00.
        for (int b = 0; b < 4; ++b) out.bytes += static_cast<char>((number >> (8 * b)) & 0xFF);
        return true;
    }
    if (data.substr(0, 3) == "hex") {
        std::size_t k = 3;
        std::uint32_t type = 3;
        if (k < data.size() && data[k] == '(') {
            const auto suffix = parse_type_suffix(data, k);
            if (!suffix) return false;
            // The number is kept as written, even for types that have a form of their own, so data
            // that does not fit that form can still be stored under its type.
            type = *suffix;
        } else if (k < data.size() && data[k] == ':') {
            ++k;
        } else {
            return false;
        }
        auto bytes = parse_hex_bytes(data.substr(k));
        if (!bytes) return false;
        out.type = type;
        out.bytes = std::move(*bytes);
        return true;
    }
    return false;
}

std::string format_value_line(std::u16string_view name, const ValueData& data) {
    std::string line = name.empty() ? std::string("@=") : "\"" + escape(name, "\"") + "\"=";
    const std::string& bytes = data.bytes;
    // Only whole units ending in a NUL can be written as text, because the reader always adds one.
    // String data of an odd size or without that NUL falls through to the hex form, which keeps
    // its bytes exactly. The size is tested before the last two bytes are looked at.
    if (is_string_type(data.type) && bytes.size() >= 2 && bytes.size() % 2 == 0 &&
        bytes[bytes.size() - 1] == '\0' && bytes[bytes.size() - 2] == '\0') {
        if (data.type != 1) {
            line += "str(";
            append_hex(line, data.type, 0);
            line += "):";
        }
        const std::u16string units = utf16le_units(bytes);
        // Just the last unit is removed; NULs before it are kept as escapes. The units a, 0, b, 0,
        // 0 are written as "a\0b\0" and read back the same.
        line += "\"" + escape(std::u16string_view(units).substr(0, units.size() - 1), "\"") + "\"\n";
        return line;
    }
    // A value of this type with any other size is written as "hex(4):" bytes instead, so nothing
    // is cut or padded.
    if (data.type == 4 && bytes.size() == 4) {
        std::uint32_t number = 0;
        // Goes from the highest byte down, the reverse of the loop in parse_value_data.
        for (int b = 3; b >= 0; --b) number = (number << 8) | static_cast<unsigned char>(bytes[b]);
        line += "dword:";
        append_hex(line, number, 8);
        line += "\n";
        return line;
    }
    if (data.type == 3) {
        line += "hex:";
    } else {
        line += "hex(";
        append_hex(line, data.type, 0);
        line += "):";
    }
    // Wine wraps after the comma that takes a line past 76 columns.
    std::size_t column = line.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        append_hex(line, static_cast<unsigned char>(bytes[i]), 2);
        column += 2;
        // No comma, and so no line break, follows the last byte.
        if (i + 1 < bytes.size()) {
            line += ',';
            // A line starting "@=hex:" has 6 columns and each byte with its comma adds 3, so the
            // 24th byte brings it to 78 and it wraps there. parse_hex_bytes skips the backslash,
            // line end and blanks as separators.
            if (++column > 76) {
                line += "\\\n  ";
                // The two blanks of indentation already count towards the new line, which
                // therefore holds 25 bytes before it wraps.
                column = 2;
            }
        }
    }
    line += "\n";
    return line;
}

} // namespace vandrel::posix::reg
