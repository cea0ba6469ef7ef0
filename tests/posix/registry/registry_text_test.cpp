// The value lines and escapes of Wine's registry files: what Wine 8 wrote for each value
// type must come out of the formatter unchanged, and read back to the same value.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/registry/registry_text.h"
#include "platform/posix/text/case_fold.h"
#include "support/posix/registry_key_line.h"

namespace {

using vandrel::posix::reg::format_value_line;
using vandrel::posix::reg::parse_value_line;
using vandrel::posix::reg::ValueData;

// Low byte first, as registry data is stored: U+20AC gives ac 20. No NUL is added, so callers put
// it in the text or append it.
std::string utf16(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The count itself is not included: 60 gives 00 to 3b.
std::string bytes_0_to(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// One value in both forms. The bytes are the raw data, with a string's terminating NUL, which the
// quoted forms leave out: "one\0two\0\0" keeps just one \0 in its line. An empty name is the
// default value, written as @.
struct LineCase {
    std::u16string name;
    std::uint32_t type;
    std::string bytes;
    // Includes the final newline and the breaks in long hex data. A line is broken once a byte and
    // its comma take it past 76 columns: "binbig" has 13 columns before its data, so 22 bytes
    // reach 79, and the next line, 2 + 25 * 3, reaches 77.
    std::string line; // as Wine wrote it
};

// Lines observed in a user.reg saved by Wine after a probe set these values.
const LineCase kWineLines[] = {
    {u"", 1, utf16(std::u16string(u"def\0", 4)), "@=\"def\"\n"},
    {u"esc", 1, utf16(std::u16string(u"\"\\[]\t\n\r\0", 8)), "\"esc\"=\"\\\"\\\\[]\\t\\n\\r\"\n"},
    {u"bell", 1, utf16(std::u16string(u"\a\b\v\f\x1b\0", 6)), "\"bell\"=\"\\a\\b\\v\\f\\e\"\n"},
    {u"ctl1", 1, utf16(std::u16string(u"\x01" u"2\0", 3)), "\"ctl1\"=\"\\0012\"\n"},
    {u"ctl2", 1, utf16(std::u16string(u"\x01x\0", 3)), "\"ctl2\"=\"\\1x\"\n"},
    {u"ctl3", 1, utf16(std::u16string(u"\x7f\x1f" u"7\0", 4)), "\"ctl3\"=\"\x7f\\0377\"\n"},
    {u"nul1", 1, utf16(std::u16string(u"a\0" u"1\0", 4)), "\"nul1\"=\"a\\0001\"\n"},
    {u"hi", 1, utf16(std::u16string(u"\x1234" u"f\x100g\xe9\xd83d\xde00\0", 8)),
     "\"hi\"=\"\\x1234f\\x100g\\xe9\\xd83d\\xde00\"\n"},
    {u"\xe9u", 1, utf16(std::u16string(u"v\0", 2)), "\"\\xe9u\"=\"v\"\n"},
    {u"q\"uote\\d[]", 1, utf16(std::u16string(u"x\0", 2)), "\"q\\\"uote\\\\d[]\"=\"x\"\n"},
    {u"exp", 2, utf16(std::u16string(u"%SystemRoot%\\x\0", 15)), "\"exp\"=str(2):\"%SystemRoot%\\\\x\"\n"},
    {u"multi", 7, utf16(std::u16string(u"one\0two\0\0", 9)), "\"multi\"=str(7):\"one\\0two\\0\"\n"},
    {u"dw", 4, std::string("\x01\x02\x03\x04", 4), "\"dw\"=dword:04030201\n"},
    {u"dw3", 4, std::string("\x01\x02\x03", 3), "\"dw3\"=hex(4):01,02,03\n"},
    {u"odd", 1, "abc", "\"odd\"=hex(1):61,62,63\n"},
    {u"q", 11, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), "\"q\"=hex(b):01,02,03,04,05,06,07,08\n"},
    {u"none", 0, "", "\"none\"=hex(0):\n"},
    {u"bin0", 3, "", "\"bin0\"=hex:\n"},
    {u"big0x100", 0x100, "ab", "\"big0x100\"=hex(100):61,62\n"},
    {u"binbig", 3, bytes_0_to(100),
     "\"binbig\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
     "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\n"
     "  2f,30,31,32,33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f,40,41,42,43,44,45,46,47,\\\n"
     "  48,49,4a,4b,4c,4d,4e,4f,50,51,52,53,54,55,56,57,58,59,5a,5b,5c,5d,5e,5f,60,\\\n"
     "  61,62,63\n"},
    {u"a_very_long_value_name_to_see_wrapping_behaviour_of_hex", 3, bytes_0_to(60),
     "\"a_very_long_value_name_to_see_wrapping_behaviour_of_hex\"=hex:00,01,02,03,04,\\\n"
     "  05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,19,1a,1b,1c,1d,\\\n"
     "  1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,30,31,32,33,34,35,36,\\\n"
     "  37,38,39,3a,3b\n"},
};

TEST(RegistryText, WritesEachValueAsWineDoesAndReadsItBack) {
    for (const LineCase& c : kWineLines) {
        const ValueData data{c.type, c.bytes};
        // Data that does not fit its type's short form falls back to hex: three bytes of type 4,
        // or an odd number of bytes of type 1. An octal escape is as short as it can be unless a
        // digit follows: \1x, but \0012.
        EXPECT_EQ(format_value_line(c.name, data), c.line);
        // The parser takes a line without its final newline. The newlines inside wrapped hex data
        // stay, so it has to join those lines itself.
        const auto parsed = parse_value_line(std::string_view(c.line).substr(0, c.line.size() - 1));
        ASSERT_TRUE(parsed) << c.line;
        EXPECT_TRUE(parsed->name == c.name) << c.line;
        EXPECT_EQ(parsed->data.type, c.type) << c.line;
        EXPECT_EQ(parsed->data.bytes, c.bytes) << c.line;
    }
}

TEST(RegistryText, ReadsWhatWineAcceptsBeyondWhatItWrites) {
    const struct {
        const char* line;
        std::u16string text; // REG_SZ, without its NUL
    } cases[] = {
        {"\"a\"=\"\\xe9a\"", u"\x0e9a"},            // up to four hex digits
        {"\"a\"=\"\\x00e9a\"", u"\xe9" u"a"},
        {"\"a\"=\"\\q\"", u"q"},                     // unknown escapes stand for themselves
        {"\"a\"=\"\\101\\0\"", std::u16string(u"A\0", 2)},
        {"\"a\"=\"caf\xc3\xa9 \xe2\x82\xac\"", u"caf\xe9 \x20ac"}, // UTF-8
        {"\"a\"=\"x\"\r", u"x"},                     // CRLF
        {"\"p\"=\"C:\\\\Program Files\\\\x.exe\"", u"C:\\Program Files\\x.exe"}, // a path
        {"\"p\"=\"a\\\\\" \t", u"a\\"},             // ends with an escaped backslash, blanks after
        {"\"p\"=\"\\\"C:\\\\x.exe\\\",0\"", u"\"C:\\x.exe\",0"}, // escaped quotes
        {"\"p\"=\"\"", u""},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_value_line(c.line);
        ASSERT_TRUE(parsed) << c.line;
        // The parser adds the terminator that the line leaves out, two zero bytes. An escaped \0
        // is text of its own: "\101\0" gives 41 00 00 00 and then the terminator.
        EXPECT_EQ(parsed->data.bytes, utf16(c.text) + std::string(2, '\0')) << c.line;
    }
    // Fewer than eight digits are read as a number, not as leading bytes: 1 becomes 01 00 00 00.
    const auto dword = parse_value_line("\"d\"=dword:1");
    ASSERT_TRUE(dword);
    EXPECT_EQ(dword->data.bytes, std::string("\1\0\0\0", 4));
    // The break falls between two characters, and the backslash, newline and indent must add
    // nothing to the six bytes.
    const auto upper = parse_value_line("\"h\"=hex(2):41,00,\\\n  42,00,00,00");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->data.type, 2u);
    EXPECT_EQ(upper->data.bytes, std::string("A\0B\0\0\0", 6));
}

// Long string data, read a word at a time while it is plain: an escape or a byte past
// 0x7F at every place of the text, each read as it is on its own.
TEST(RegistryText, ReadsLongTextsWithAnEscapeAnywhere) {
    const std::string plain = "C:Program Files (x86)Vendor Application";
    const struct {
        std::string escaped;
        std::u16string text;
    } specials[] = {
        {"\\\\", u"\\"}, {"\\x0041", u"A"}, {"\\\"", u"\""}, {"\xc3\xa9", u"\xe9"}, {"\\t", u"\t"},
    };
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string line = "\"p\"=\"" + plain.substr(0, at) + special.escaped + plain.substr(at) + "\"";
            const std::u16string text = std::u16string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(at)) +
                                        special.text + std::u16string(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.end());
            const auto parsed = parse_value_line(line);
            ASSERT_TRUE(parsed) << line;
            EXPECT_EQ(parsed->data.bytes, utf16(text) + std::string(2, '\0')) << line;
        }
    }
    // A long text whose closing quote is escaped has no end.
    EXPECT_FALSE(parse_value_line("\"p\"=\"" + plain + "\\\""));
}

TEST(RegistryText, RefusesLinesWineWouldNotRead) {
    // In the first line the name closes at the second quote, so x stands where = belongs. The byte
    // ff cannot occur in UTF-8, and c0 af is an overlong form, which is invalid too. Text after
    // the closing quote is refused, although blanks there are accepted.
    const char* broken[] = {
        "\"unterminated=\"x\"",  "\"a\"=\"no end",       "\"a\"x\"b\"",  "\"a\"=dword:",
        "\"a\"=hex:zz",          "\"a\"=str(2:\"x\"",    "\"a\"=\"bad \xff utf8\"", "\"a\"=\"\xc0\xaf\"",
        "\"a\"=\"x\" trailing",  "\"a\"=unknown:1",      "@x",            "",
    };
    for (const char* line : broken) EXPECT_FALSE(parse_value_line(line)) << line;
}

TEST(RegistryText, KeyNamesEscapeBracketsAndFoldForOrder) {
    using namespace vandrel::posix::reg;
    // Brackets are escaped because a bare one would end the name; the quote needs no escape in a
    // key line.
    EXPECT_EQ(format_key_line(u"Software\\Probe\\Br[a]ck\\K\"q\\\x01", 1797949786),
              "[Software\\\\Probe\\\\Br\\[a\\]ck\\\\K\"q\\\\\\1] 1797949786\n");
    // Decoding does not fold: the capital U+00C9 stays as it is, and the time after the bracket is
    // not part of the name.
    EXPECT_EQ(*parse_key_name("[Software\\\\Probe\\\\\\xe9t\\xc9] 1797949786"), u"Software\\Probe\\\xe9t\xc9");
    // Takes nanoseconds since 1970 and writes hexadecimal steps of 100 ns since 1601, so the last
    // two digits of 123456789 are dropped.
    EXPECT_EQ(format_time_line(1797949786LL * 1000000000 + 123456789), "#time=1dd9220e480bf87\n");
    // Wine's key order: '_x' < 'a' < 'a\b' < 'a b' < 'B'.
    const std::u16string order[] = {u"P\\_x", u"P\\a", u"P\\a\\b", u"P\\a b", u"P\\B", u"P\\Br\\x"};
    // Comparing neighbours is enough, since the order is transitive, but the list itself has to
    // stay sorted. '_' comes before 'a' only when folding goes to lower case, and "a\b" before "a
    // b" only when the separator sorts below a space.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        EXPECT_LT(fold_path(order[i - 1]), fold_path(order[i])) << i;
    }
}

// Names fold unit by unit, however their units fall in the runs the folding takes at once:
// every unit from 0 to 0x17F at each place of names of one to nine units.
TEST(RegistryText, NamesFoldEachUnitWhereverItStands) {
    using vandrel::posix::reg::fold_name;
    const auto one = [](char16_t unit) {
        if (unit >= 0x80) return vandrel::posix::fold_lower(unit);
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
    };
    // No unit folds to 'A' (value lookups take it for a byte that needs decoding).
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
        ASSERT_NE(fold_name(std::u16string(1, static_cast<char16_t>(unit))), u"A") << unit;
    }
    const std::u16string filler = u"DisplayN";
    for (std::size_t length = 1; length <= 9; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char16_t unit = 0; unit < 0x180; ++unit) {
                std::u16string name;
                for (std::size_t i = 0; i < length; ++i) name += i == at ? unit : filler[i % filler.size()];
                std::u16string expected;
                for (const char16_t c : name) expected += one(c);
                ASSERT_EQ(fold_name(name), expected) << length << " " << at << " " << static_cast<int>(unit);
            }
        }
    }
}

// The run of plain bytes ends at the first '\\' or byte past 0x7F from any start, or at the end.
TEST(RegistryText, PlainRunsEndAtTheFirstEscapeOrUtf8Byte) {
    using vandrel::posix::reg::plain_end;
    const std::string plain = "Mozilla Firefox 128.0 (x64 en-US)";
    for (const char special : {'\\', '\x80', '\xc3', '\xff'}) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + special + plain.substr(at);
            for (std::size_t from = 0; from <= text.size(); ++from) {
                const std::size_t expected = from <= at ? at : text.size();
                ASSERT_EQ(plain_end(text, from), expected) << at << " " << from;
            }
        }
    }
    EXPECT_EQ(plain_end(plain, 0), plain.size());
    EXPECT_EQ(plain_end("", 0), 0u);
}

} // namespace
