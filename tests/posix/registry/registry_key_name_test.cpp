// Key names compared as escaped in the file must order and match exactly as their
// decoded, folded paths do, escapes, UTF-8 and shared fronts included.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/registry/registry_key_name.h"
#include "platform/posix/registry/registry_text.h"

namespace {

namespace reg = vandrel::posix::reg;

int Sign(int c) { return (c > 0) - (c < 0); }

std::u16string Folded(const std::string& escaped) {
    std::size_t end = 0;
    const auto decoded = reg::unescape(escaped, '\0', end);
    EXPECT_TRUE(decoded) << escaped;
    return reg::fold_path(decoded.value_or(u""));
}

TEST(RegistryKeyName, OrdersEscapedNamesAsTheirFoldedPaths) {
    // Pairs that share fronts up to an escape, a UTF-8 sequence or a separator.
    const std::string names[] = {
        "Software", "software", "Software\\\\A", "Software\\\\a\\\\b", "Software_", "SoftwareA",
        "Soft\\x57are", "Soft\\x0057are", "Soft\\127are", "A\\\\\\xe9t\\xc9", "A\\\\\xc3\xa9T\xc3\x89",
        "A\\\\\\x00e9a", "A\\\\\\xe9a", "A\\\\\\]b", "A\\\\]b", "A\\\\\xf0\x9f\x98\x80", "A\\\\\\xd83d\\xde00x",
        "A\\\\\\xffff", "A\\\\\\0", "A\\\\\\1", "A\\\\", "", "Z\\\\\\\\", "Z\\\\\\\\\\\\", "\xd0\x90", "\xd0\xb0",
    };
    // Each also behind a shared front: plain and long (the names part past eight bytes), or
    // ending in an escape that a name's first bytes may continue.
    const std::string fronts[] = {"", "Software\\\\Classes\\\\CLSID\\\\", "Long front \\xe9", "Front\\\\ab\xc3\xa9"};
    for (const std::string& front : fronts) {
        for (const std::string& name_a : names) {
            for (const std::string& name_b : names) {
                const std::string a = front + name_a;
                const std::string b = front + name_b;
                EXPECT_EQ(Sign(reg::compare_names(a, b)), Sign(Folded(a).compare(Folded(b)))) << a << " / " << b;
                EXPECT_EQ(Sign(reg::compare_name(a, Folded(b))), Sign(Folded(a).compare(Folded(b)))) << a << " / " << b;
                const std::u16string fb = Folded(b);
                const std::u16string fa = Folded(a);
                EXPECT_EQ(reg::name_starts_with(a, fb), fa.compare(0, fb.size(), fb) == 0) << a << " / " << b;
            }
        }
    }
}

TEST(RegistryKeyName, FindsTheEndOfNamesThatDecode) {
    const struct {
        std::string line;
        std::size_t end;
    } cases[] = {
        {"[Software\\\\Key] 1700000000", 14},
        {"[A\\]B] 1", 5},                       // an escaped bracket is part of the name
        {"[\\xe9\xc3\xa9] 1", 7},
        {"[] 1", 1},
        {"[No end", std::string::npos},
        {"[Ends in escape\\", std::string::npos},
        {"[Bad \xff byte] 1", std::string::npos}, // invalid UTF-8 spoils the name, as in Wine
        {"[Cut \xc3] 1", std::string::npos},
        {"Not a key line", std::string::npos},
        {"", std::string::npos},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg::key_name_end(c.line), c.end) << c.line;
        // The same in the text of a file, where more lines follow (a bracket and bytes past
        // ASCII among them, which the name must not take in).
        EXPECT_EQ(reg::key_name_end_at(c.line + "\n\"v\"=\"]\xc3\xa9\"\n"), c.end) << c.line;
    }
}

TEST(RegistryKeyName, FindsTheEndOfLongNamesWhereverTheirEscapesAndBytesPastAsciiStand) {
    // Names past eight bytes, with separators, escapes and bytes past 0x7F in their first
    // eight bytes, across the eighth and in the last few.
    const struct {
        std::string name;
        bool decodes;
    } cases[] = {
        {"Software\\\\Classes\\\\CLSID\\\\{00000000-0000}", true},
        {"1234567\\\\89", true},
        {"1234567\\]89abcdef", true},           // an escaped bracket across the eighth byte
        {"123456789abc\\]de", true},           // and in the last bytes
        {"12345678\\\\\\]9", true},          // a separator, then an escaped bracket
        {"\\\\\\\\12345678", true},           // two separators first
        {"caf\xc3\xa9 au lait\\\\x", true},
        {"1234567\\x41 with an escape", true},
        {"ab\\cd\\]efghij", true},              // two escapes, the second a bracket
        {"abcdefgh\\ijklmn\\]op", true},
        {"long plain name \xff", false},
        {"\xfflong plain name", false},
        {"long plain\\\\name\xc3", false},
        {"1234567\xc3", false},
    };
    for (const auto& c : cases) {
        const std::string line = "[" + c.name + "] 1700000000";
        EXPECT_EQ(reg::key_name_end(line), c.decodes ? 1 + c.name.size() : std::string::npos) << c.name;
        EXPECT_EQ(reg::key_name_end_at(line + "\n@=\"\xff]\"\n"), c.decodes ? 1 + c.name.size() : std::string::npos)
            << c.name;
    }
    // A line that ends before any bracket, wherever its end falls in the eight bytes looked at.
    for (const std::string name : {"ab", "1234567", "12345678", "1234567\\\\", "123456\\\\x", "1234567\\"}) {
        EXPECT_EQ(reg::key_name_end_at("[" + name + "\n[Next] 1\n"), std::string::npos) << name;
    }
    // A bracket escaped where it would end the name leaves the line without an end.
    EXPECT_EQ(reg::key_name_end("[twelve bytes\\] 1"), std::string::npos);
    EXPECT_EQ(reg::key_name_end("[1234567\\] 1"), std::string::npos);
}

} // namespace
