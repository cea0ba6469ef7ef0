// The wide registry functions, with the same cases on the POSIX layer and under Wine:
// names and data keep every UTF-16 unit, sentinels show exactly what each call writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace {

using WString = std::basic_string<WCHAR>;

// Relative to HKEY_CURRENT_USER. SetUp and TearDown spell the same path again as a narrow string
// for DeleteKeyTree, so all three have to change together.
const WCHAR* const kKey = VANDREL_WIDE("Software\\Korvalen\\Wide Test");

// Text the ANSI code page cannot spell: Latin, CJK, a pair and a lone surrogate of each kind.
WString Unusual() {
    // Twelve units in the end: seven from this literal, the pair D83D DE00, then D800, x and DC01.
    // The surrogates are appended as single units because a literal cannot spell a lone one.
    WString text = VANDREL_WIDE("Zo\u00eb \u5f20\u4f1f ");
    text += static_cast<WCHAR>(0xD83D);
    text += static_cast<WCHAR>(0xDE00);
    text += static_cast<WCHAR>(0xD800);
    // The x keeps the lone D800 and DC01 apart; side by side they would form a valid pair and
    // neither would be tested as a lone surrogate.
    text += VANDREL_WIDE("x");
    text += static_cast<WCHAR>(0xDC01);
    return text;
}

// The text as the registry stores it, counted by size() and not by a search for NUL, so embedded
// NULs survive. With the terminator "0123456789" gives (10 + 1) * 2 = 22 bytes.
std::string Bytes(const WString& text, bool with_nul = true) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + (with_nul ? 1 : 0)) * sizeof(WCHAR));
}

// Makes wide text readable in failure messages and in expected strings. Each unit from 0x80 up
// becomes one '?', so a surrogate pair gives two.
std::string Ascii(const WString& text) {
    std::string ascii;
    for (WCHAR unit : text) ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
    return ascii;
}

// Gives each test an empty key of its own, open for reading and writing as key_. The sandbox is a
// member, so it exists before SetUp runs and until after TearDown has closed the key and removed
// the tree.
class RegistryWideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A run that stopped before TearDown may have left keys or values behind, and those would
        // shift the indexes and counts the tests expect.
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Korvalen\\Wide Test");
        // A failure here is fatal, so gtest skips the test body and no test runs without an open
        // key.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is closed before its key is deleted, so none of the fixture's handles is left
        // pointing at a deleted key.
        RegCloseKey(key_);
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Korvalen\\Wide Test");
    }
    // Stores exactly the bytes given, with no terminator added, so a test can write empty or
    // odd-sized data; text has to come through Bytes. A failed ASSERT returns only from this
    // helper: the test is marked failed but goes on.
    void Set(const WString& name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(RegSetValueExW(key_, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // The name may be a path such as "P\\beta\\deep", in which case the missing keys on the way
    // are created as well. A key that exists already is no error. The handle is closed at once, so
    // only the tests' own handles stay open on the key.
    void MakeSubKey(const WString& name) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key_, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
        RegCloseKey(sub);
    }

    vandrel::test::Sandbox sandbox_;
    // Open from SetUp to TearDown; the tests create, set and delete relative to it and must not
    // close it.
    HKEY key_ = nullptr;
};

TEST_F(RegistryWideTest, NamesAndDataKeepEveryUnit) {
    const WString name = Unusual();
    Set(name, REG_SZ, Bytes(name));
    MakeSubKey(name);

    BYTE data[128];
    // The sentinel in type is no registry type, so the check below passes only if the call really
    // wrote REG_SZ. The data takes 26 bytes: twelve units and the NUL.
    DWORD size = sizeof data, type = 0xdeadbeef;
    ASSERT_EQ(RegQueryValueExW(key_, name.c_str(), nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), Bytes(name));

    WCHAR found[64];
    // Length is in units: on the way in the room including the NUL, on the way out the name
    // without it. Comparing by that length, not up to a NUL, checks the count as well.
    DWORD length = 64;
    ASSERT_EQ(RegEnumKeyExW(key_, 0, found, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(WString(found, length), name);
    // Both counts were overwritten by the earlier calls (12 units, 26 bytes) and must state the
    // full room again, or the next call would find its buffers too short.
    length = 64;
    size = sizeof data;
    ASSERT_EQ(RegEnumValueW(key_, 0, found, &length, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(WString(found, length), name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), Bytes(name));

    // The sub key opens by its name; the ANSI name of it is spelled with '?'.
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key_, name.c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    char ansi[64];
    DWORD ansi_length = sizeof ansi;
    ASSERT_EQ(RegEnumKeyExA(key_, 0, ansi, &ansi_length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::string(ansi, ansi_length).substr(0, 4), "Zo\xeb ");
}

TEST_F(RegistryWideTest, QueryValueReportsTheSizeAndLeavesTheBufferAloneWhenItIsShort) {
    const WString text = VANDREL_WIDE("0123456789");
    Set(VANDREL_WIDE("s"), REG_SZ, Bytes(text));
    BYTE buffer[32];
    std::memset(buffer, 0xAB, sizeof buffer);
    DWORD type = 0xdeadbeef;
    // One byte short: ten digits and the NUL are 11 units, 22 bytes. The call must fail yet still
    // report the size needed and the type.
    DWORD size = 21;
    EXPECT_EQ(RegQueryValueExW(key_, VANDREL_WIDE("s"), nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(type, REG_SZ);
    size = 22;
    EXPECT_EQ(RegQueryValueExW(key_, VANDREL_WIDE("s"), nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 22), Bytes(text));
    // Byte 22 is the first one past the data and must still hold the fill, although the buffer has
    // room for 32.
    EXPECT_EQ(buffer[22], 0xAB);
    // Only the size: no buffer.
    size = 0;
    EXPECT_EQ(RegQueryValueExW(key_, VANDREL_WIDE("s"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(RegQueryValueExW(key_, VANDREL_WIDE("absent"), nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryWideTest, DataOfEveryTypeComesBackAsStored) {
    // One value to store and read back; the bytes are compared exactly, terminators included.
    struct Case {
        const WCHAR* name;
        DWORD type;
        std::string bytes;
    };
    // The multi string is "one", NUL, "two", its NUL from Bytes and one more NUL unit to end the
    // list: 18 bytes. The strings for dword and binary carry an explicit length, since the binary
    // one starts with a zero byte and would otherwise come out empty. "expand" must come back with
    // its variable still unexpanded.
    const std::vector<Case> cases = {
        {VANDREL_WIDE("expand"), REG_EXPAND_SZ, Bytes(VANDREL_WIDE("%ProgramFiles%\\x"))},
        {VANDREL_WIDE("multi"), REG_MULTI_SZ, Bytes(WString(VANDREL_WIDE("one")) + WCHAR(0) + VANDREL_WIDE("two")) +
                                                  std::string(2, '\0')},
        {VANDREL_WIDE("dword"), REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {VANDREL_WIDE("binary"), REG_BINARY, std::string("\x00\xff\x7f", 3)},
        {VANDREL_WIDE("empty"), REG_SZ, std::string()},
        {VANDREL_WIDE(""), REG_SZ, Bytes(VANDREL_WIDE("default"))},
    };
    // Everything is stored before anything is read, so a value that disturbed its neighbours would
    // show up in the second loop.
    for (const auto& c : cases) Set(c.name, c.type, c.bytes);
    for (const auto& c : cases) {
        BYTE buffer[64];
        std::memset(buffer, 0xAB, sizeof buffer);
        DWORD size = sizeof buffer, type = 0xdeadbeef;
        ASSERT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        // Building the string from the reported size checks length and content together; for
        // "empty" both sides are zero bytes long.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), c.bytes);
    }
    // A null name is the default value.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key_, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // "default" is seven units plus the NUL, so 16 bytes: the value stored under the empty name in
    // the table above.
    EXPECT_EQ(size, 16u);
}

TEST_F(RegistryWideTest, EnumeratesSubKeysInOrderAndRefusesShortBuffersWithoutWriting) {
    // Created out of order and in mixed case, so the order expected below cannot be the order of
    // creation.
    for (const WCHAR* name : {VANDREL_WIDE("b"), VANDREL_WIDE("_x"), VANDREL_WIDE("A b"), VANDREL_WIDE("a")}) {
        MakeSubKey(name);
    }
    WString names;
    WCHAR name[64];
    for (DWORD index = 0;; ++index) {
        DWORD length = 64;
        const LONG status = RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // Whatever status ends the loop, it breaks here; an unexpected one fails the check and
        // does not loop for ever.
        if (status != ERROR_SUCCESS) {
            EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
            break;
        }
        EXPECT_EQ(static_cast<int>(length), lstrlenW(name));
        names += WString(name) + VANDREL_WIDE("|");
    }
    // The order is that of lower-cased names: '_' is 0x5F and 'a' is 0x61, so "_x" comes first,
    // whereas upper-casing ('A' is 0x41) would put it last. "a" precedes "A b" as its prefix, and
    // both keep the case they were created with.
    EXPECT_EQ(names, VANDREL_WIDE("_x|a|A b|b|"));
    // "A b" needs four units with its NUL.
    WCHAR guard[8];
    for (auto& unit : guard) unit = 0x2A2A;
    // Room for the three letters but not for the NUL, the tightest length that must be refused.
    DWORD length = 3;
    EXPECT_EQ(RegEnumKeyExW(key_, 2, guard, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(guard[0], 0x2A2A);
    length = 4;
    EXPECT_EQ(RegEnumKeyExW(key_, 2, guard, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(WString(guard), VANDREL_WIDE("A b"));
    // The name fills units 0 to 2 and the NUL unit 3, so unit 4 is the first that must stay
    // untouched.
    EXPECT_EQ(guard[4], 0x2A2A);
}

TEST_F(RegistryWideTest, EnumeratesValuesByNameWithSizesAndTypes) {
    Set(VANDREL_WIDE("b"), REG_DWORD, std::string(4, '\1'));
    Set(VANDREL_WIDE("A"), REG_SZ, Bytes(VANDREL_WIDE("text")));
    Set(VANDREL_WIDE(""), REG_SZ, Bytes(VANDREL_WIDE("d")));
    Set(VANDREL_WIDE("_"), REG_BINARY, std::string(3, '\2'));
    std::string names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[16];
        DWORD length = 16, type = 0, size = 0;
        // With no data buffer the call still succeeds and gives the size, so type and size can be
        // listed without reading the data.
        const LONG status = RegEnumValueW(key_, index, name, &length, nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) {
            EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
            break;
        }
        names += Ascii(WString(name, length)) + ":" + std::to_string(type) + ":" + std::to_string(size) + "|";
    }
    // Each entry is name:type:size. "A:1:10" is REG_SZ with "text" and its NUL, five units or 10
    // bytes. The default value has an empty name and sorts first; the rest follow the same order
    // as sub keys, '_' before letters of either case.
    EXPECT_EQ(names, ":1:4|_:3:3|A:1:10|b:4:4|");

    // A name that does not fit: nothing written, the type and the data's size reported.
    WCHAR name[4] = {0x2A2A, 0x2A2A, 0x2A2A, 0x2A2A};
    // Index 2 is "A", which needs two units with its NUL, so a length of 1 is one short.
    DWORD length = 1, type = 0xdeadbeef, size = 0xdeadbeef;
    BYTE data[16];
    std::memset(data, 0xAB, sizeof data);
    EXPECT_EQ(RegEnumValueW(key_, 2, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(name[0], 0x2A2A);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 10u);
    // Data that does not fit: the name written, the size reported.
    length = 4;
    // The name fits now, and 9 is one byte less than the 10 that "text" takes.
    size = 9;
    EXPECT_EQ(RegEnumValueW(key_, 2, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    // Four values have the indexes 0 to 3, so 4 is the first past the end.
    EXPECT_EQ(RegEnumValueW(key_, 4, name, &length, nullptr, &type, data, &size), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryWideTest, InfoCountsNamesInUnitsAndDataInBytes) {
    Set(VANDREL_WIDE("\u00e9l\u00e8ve"), REG_SZ, Bytes(VANDREL_WIDE("\u5f20\u4f1f")));
    // Seven bytes, one more than the six of the two CJK characters and their NUL, so the longest
    // data is this odd-sized value and a count in units could not yield it.
    Set(VANDREL_WIDE("bin"), REG_BINARY, std::string(7, 'b'));
    MakeSubKey(VANDREL_WIDE("Sub \u5f20"));
    DWORD sub_keys = 0xdeadbeef, max_sub = 0xdeadbeef, max_class = 0xdeadbeef, values = 0xdeadbeef,
          max_name = 0xdeadbeef, max_data = 0xdeadbeef;
    // The key was created without a class, so the call must put a NUL over the first sentinel and
    // report a length of 0.
    WCHAR key_class[8] = {0x2A2A, 0x2A2A};
    DWORD class_length = 8;
    ASSERT_EQ(RegQueryInfoKeyW(key_, key_class, &class_length, nullptr, &sub_keys, &max_sub, &max_class, &values,
                               &max_name, &max_data, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(sub_keys, 1u);
    EXPECT_EQ(max_sub, 5u);
    EXPECT_EQ(max_class, 0u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(max_name, 5u);
    EXPECT_EQ(max_data, 7u);
    EXPECT_EQ(class_length, 0u);
    EXPECT_EQ(key_class[0], 0);
}

TEST_F(RegistryWideTest, NamesMatchWithoutRegardToCaseBeyondAscii) {
    // Greek, Latin and Cyrillic letters, opened below with the case of each letter swapped, so
    // matching has to fold in both directions and beyond ASCII.
    MakeSubKey(VANDREL_WIDE("\u03a3\u039f\u03a6\u0399\u0391 \u00c4rger \u0401\u0416"));
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key_, VANDREL_WIDE("\u03c3\u03bf\u03c6\u03b9\u03b1 \u00e4RGER \u0451\u0436"), 0, KEY_READ,
                            &sub),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    const WString text = VANDREL_WIDE("v");
    Set(VANDREL_WIDE("\u00c9t\u00c9"), REG_SZ, Bytes(text));
    DWORD size = 0;
    // Value names fold the same way as key names. The size of 4 is "v" and its NUL, which shows
    // that the right value was found.
    EXPECT_EQ(RegQueryValueExW(key_, VANDREL_WIDE("\u00e9T\u00e9"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
}

TEST_F(RegistryWideTest, OpeningMissingKeysAndBadHandlesFails) {
    // Starts out as a non-null dummy, so the null check after the failed open proves that the call
    // itself cleared the handle.
    HKEY sub = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1234));
    EXPECT_EQ(RegOpenKeyExW(key_, VANDREL_WIDE("absent"), 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sub, nullptr);
    // A null sub key opens the key itself again.
    ASSERT_EQ(RegOpenKeyExW(key_, nullptr, 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(key_, VANDREL_WIDE("new"), 0, nullptr, 0, KEY_READ, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(sub);
    // The other spelling must lead to the key made just above, which the disposition tells apart
    // from a second key being created.
    ASSERT_EQ(RegCreateKeyExW(key_, VANDREL_WIDE("NEW"), 0, nullptr, 0, KEY_READ, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // A key opened only to read refuses a write.
    const WString text = VANDREL_WIDE("x");
    // The refusal comes from the access this handle was opened with; the key itself was created by
    // this test and takes writes through a handle with KEY_WRITE. The 4 bytes are "x" and its NUL.
    EXPECT_EQ(RegSetValueExW(sub, VANDREL_WIDE("v"), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 4),
              ERROR_ACCESS_DENIED);
    RegCloseKey(sub);
}

// Reads through an open key stay its own while keys around it are created and deleted,
// and a later value is added to it; once it is deleted they report so.
TEST_F(RegistryWideTest, AnOpenKeyReadsItsOwnValuesWhileTheKeysAroundItChange) {
    MakeSubKey(VANDREL_WIDE("M"));
    HKEY m = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key_, VANDREL_WIDE("M"), 0, KEY_READ | KEY_WRITE, &m), ERROR_SUCCESS);
    // Writes through m itself, unlike the fixture's Set, which would write to key_.
    const auto set = [&](const WCHAR* name, const WString& text) {
        const std::string bytes = Bytes(text);
        return RegSetValueExW(m, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size()));
    };
    ASSERT_EQ(set(VANDREL_WIDE("v"), VANDREL_WIDE("m")), ERROR_SUCCESS);
    // The buffer is zeroed, so it can be read as a NUL-ended string, and a failed read empties
    // text so that no earlier result lingers.
    const auto query = [&](const WCHAR* name, WString& text) {
        WCHAR buffer[16] = {};
        DWORD size = sizeof buffer;
        const LONG status = RegQueryValueExW(m, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        text = status == ERROR_SUCCESS ? WString(buffer) : WString();
        return status;
    };
    // A change to the registry and what M must hold afterwards. The steps build on each other, so
    // their order matters.
    struct Step {
        const char* what;
        std::function<LONG()> change;
        DWORD values; // M's values after it
    };
    // Once "w" is added the count stays 2 through the deletions. The last step also clears the way
    // for deleting M below, since RegDeleteKeyW refuses a key that still has sub keys.
    const Step steps[] = {
        {"a key sorting before it created", [&] { MakeSubKey(VANDREL_WIDE("A")); return ERROR_SUCCESS; }, 1},
        {"a sub key of its own created", [&] { MakeSubKey(VANDREL_WIDE("M\\Child")); return ERROR_SUCCESS; }, 1},
        {"a key sorting after it created", [&] { MakeSubKey(VANDREL_WIDE("Z")); return ERROR_SUCCESS; }, 1},
        {"a value added to it", [&] { return set(VANDREL_WIDE("w"), VANDREL_WIDE("added")); }, 2},
        {"the key before it deleted", [&] { return RegDeleteKeyW(key_, VANDREL_WIDE("A")); }, 2},
        {"its sub key deleted", [&] { return RegDeleteKeyW(key_, VANDREL_WIDE("M\\Child")); }, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.change(), ERROR_SUCCESS);
        WString text;
        ASSERT_EQ(query(VANDREL_WIDE("v"), text), ERROR_SUCCESS);
        EXPECT_EQ(Ascii(text), "m");
        EXPECT_EQ(query(VANDREL_WIDE("absent"), text), ERROR_FILE_NOT_FOUND);
        DWORD values = 0;
        ASSERT_EQ(RegQueryInfoKeyW(m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                                   nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(values, step.values);
        WCHAR name[8] = {};
        DWORD length = 8;
        // "v" stays at index 0 even after "w" is added, because values are listed by name.
        ASSERT_EQ(RegEnumValueW(m, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(WString(name), VANDREL_WIDE("v"));
    }
    WString text;
    ASSERT_EQ(query(VANDREL_WIDE("w"), text), ERROR_SUCCESS);
    EXPECT_EQ(Ascii(text), "added");
    // Deleted through another handle: reads through this one say so.
    ASSERT_EQ(RegDeleteKeyW(key_, VANDREL_WIDE("M")), ERROR_SUCCESS);
    // The status differs from the one for a missing value, so a caller can tell that the key is
    // gone and not just "v". The handle itself still has to be closed.
    EXPECT_EQ(query(VANDREL_WIDE("v"), text), ERROR_KEY_DELETED);
    RegCloseKey(m);
}

// Opens of one part below an open key see its sub keys as they are now: one made after a
// miss, one deleted after a hit, the key itself deleted and made again.
TEST_F(RegistryWideTest, OpensBelowAnOpenKeySeeItsSubKeysComeAndGo) {
    MakeSubKey(VANDREL_WIDE("P"));
    HKEY p = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key_, VANDREL_WIDE("P"), 0, KEY_READ, &p), ERROR_SUCCESS);
    // Gives only the status; a handle that was opened is closed straight away, so no handle to C
    // is open when a later step deletes it.
    const auto opens = [](HKEY parent, const WCHAR* name) {
        HKEY sub = nullptr;
        const LONG status = RegOpenKeyExW(parent, name, 0, KEY_READ, &sub);
        if (status == ERROR_SUCCESS) RegCloseKey(sub);
        return status;
    };
    struct Step {
        const char* what;
        std::function<LONG()> change;
        LONG c, d; // opening "C" (as "c" too) and "D" below P after it
    };
    // The steps are cumulative: the first makes a miss for C before C exists, the second turns it
    // into a hit, the third takes it away again. That also leaves P without sub keys, so the last
    // step can delete it.
    const Step steps[] = {
        {"as made", [] { return ERROR_SUCCESS; }, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"C made after a miss", [&] { MakeSubKey(VANDREL_WIDE("P\\C")); return ERROR_SUCCESS; }, ERROR_SUCCESS,
         ERROR_FILE_NOT_FOUND},
        {"C deleted after a hit", [&] { return RegDeleteKeyW(key_, VANDREL_WIDE("P\\C")); }, ERROR_FILE_NOT_FOUND,
         ERROR_FILE_NOT_FOUND},
        {"P deleted, made again with D, opened again",
         [&] {
             // p is captured by reference, so the loop below goes on with the handle opened at the
             // end of this step. It is set to null in between so that an early return does not
             // leave a closed handle in it.
             RegCloseKey(p);
             p = nullptr;
             if (const LONG status = RegDeleteKeyW(key_, VANDREL_WIDE("P")); status != ERROR_SUCCESS) return status;
             MakeSubKey(VANDREL_WIDE("P\\D"));
             return RegOpenKeyExW(key_, VANDREL_WIDE("P"), 0, KEY_READ, &p);
         },
         ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.change(), ERROR_SUCCESS);
        for (int round = 0; round < 2; ++round) { // found, then remembered
            // Both spellings are tried in each round, so an answer kept for one must also be right
            // for the other, misses included.
            EXPECT_EQ(opens(p, VANDREL_WIDE("C")), step.c);
            EXPECT_EQ(opens(p, VANDREL_WIDE("c")), step.c);
            EXPECT_EQ(opens(p, VANDREL_WIDE("D")), step.d);
        }
    }
    RegCloseKey(p);
}

// Opens of the names an enumeration handed out, as walks make them (each name as it comes,
// or all after the list, in order or not), spelt as listed or not, names not listed, and
// after the keys changed between the list and the opens: each open finds the key as it is
// now, and reads through it give that key's own values.
TEST_F(RegistryWideTest, OpensOfEnumeratedNamesFindEachKeyAsItIsNow) {
    // Takes a path below key_ and creates the keys that are missing on it. The value is checked
    // with EXPECT, not ASSERT, so the handle is closed even if the write fails.
    const auto set = [&](const WCHAR* path, const WCHAR* name, const WString& text) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key_, path, 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
        const std::string bytes = Bytes(text);
        EXPECT_EQ(RegSetValueExW(sub, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    };
    set(VANDREL_WIDE("P\\Alpha"), VANDREL_WIDE("v"), VANDREL_WIDE("alpha"));
    // Has a sub key but no values, so it opens with "0 - -": found, with neither v nor w.
    MakeSubKey(VANDREL_WIDE("P\\beta\\deep"));
    set(VANDREL_WIDE("P\\Gamma"), VANDREL_WIDE("v"), VANDREL_WIDE("gamma"));
    set(VANDREL_WIDE("P\\Gamma"), VANDREL_WIDE("w"), VANDREL_WIDE("second")); // in a section of its own
    HKEY p = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key_, VANDREL_WIDE("P"), 0, KEY_READ, &p), ERROR_SUCCESS);
    // The open's status and the values v and w read through the key opened ("-": none).
    const auto open = [&](const WString& name) {
        // The result is one string to compare, for example "0 gamma second" for status 0 with both
        // values present, or just "2" (ERROR_FILE_NOT_FOUND) when the open fails.
        HKEY sub = nullptr;
        const LONG status = RegOpenKeyExW(p, name.c_str(), 0, KEY_READ, &sub);
        std::string seen = std::to_string(status);
        if (status != ERROR_SUCCESS) return seen;
        for (const WCHAR* value : {VANDREL_WIDE("v"), VANDREL_WIDE("w")}) {
            WCHAR buffer[16] = {};
            DWORD size = sizeof buffer;
            const bool found = RegQueryValueExW(sub, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
                               ERROR_SUCCESS;
            seen += " " + (found ? Ascii(buffer) : std::string("-"));
        }
        RegCloseKey(sub);
        return seen;
    };
    const std::string alpha = "0 alpha -", beta = "0 - -", gamma = "0 gamma second", missing = "2";
    // Walks all sub keys of p to the end. The cases call it for the enumeration itself and leave
    // the returned names unused.
    const auto listed = [&] {
        std::vector<WString> names;
        WCHAR name[16];
        for (DWORD index = 0;; ++index) {
            DWORD length = 16;
            if (RegEnumKeyExW(p, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, length);
        }
        return names;
    };
    struct Case {
        const char* what;
        std::function<void()> change; // between the list and the opens
        std::vector<std::pair<WString, std::string>> opens;
    };
    // The changes last from one case to the next: Alpha gains "w" in the fifth and is deleted in
    // the sixth, where Delta appears. "Alph", "Alphas" and "Gamm" are near misses that a
    // comparison by prefix would wrongly accept.
    const Case cases[] = {
        {"as listed", [] {},
         {{VANDREL_WIDE("Alpha"), alpha}, {VANDREL_WIDE("beta"), beta}, {VANDREL_WIDE("Gamma"), gamma}}},
        {"in another case", [] {},
         {{VANDREL_WIDE("ALPHA"), alpha}, {VANDREL_WIDE("Beta"), beta}, {VANDREL_WIDE("gamma"), gamma}}},
        {"out of order, one twice", [] {},
         {{VANDREL_WIDE("Gamma"), gamma}, {VANDREL_WIDE("Alpha"), alpha}, {VANDREL_WIDE("Alpha"), alpha},
          {VANDREL_WIDE("beta"), beta}}},
        {"names not listed", [] {},
         {{VANDREL_WIDE("Alph"), missing}, {VANDREL_WIDE("Alphas"), missing}, {VANDREL_WIDE("beta\\deep"), beta},
          {VANDREL_WIDE("Gamma"), gamma}, {VANDREL_WIDE("Gamm"), missing}}},
        {"a value added to a listed key", [&] { set(VANDREL_WIDE("P\\Alpha"), VANDREL_WIDE("w"), VANDREL_WIDE("new")); },
         {{VANDREL_WIDE("Alpha"), "0 alpha new"}, {VANDREL_WIDE("beta"), beta}, {VANDREL_WIDE("Gamma"), gamma}}},
        {"a listed key deleted, one made",
         [&] {
             EXPECT_EQ(RegDeleteKeyW(key_, VANDREL_WIDE("P\\Alpha")), ERROR_SUCCESS);
             set(VANDREL_WIDE("P\\Delta"), VANDREL_WIDE("v"), VANDREL_WIDE("delta"));
         },
         {{VANDREL_WIDE("Alpha"), missing}, {VANDREL_WIDE("beta"), beta}, {VANDREL_WIDE("Delta"), "0 delta -"},
          {VANDREL_WIDE("Gamma"), gamma}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Listed afresh for each case, before the change, so the opens follow an enumeration that
        // may no longer match the keys.
        listed();
        c.change();
        for (const auto& [name, expected] : c.opens) EXPECT_EQ(open(name), expected) << Ascii(name);
    }
    // Each name opened as the enumeration hands it out.
    std::vector<std::string> seen;
    WCHAR name[16];
    for (DWORD index = 0;; ++index) {
        DWORD length = 16;
        if (RegEnumKeyExW(p, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // The open, the reads and the close all happen between two steps of the enumeration and
        // must not disturb its position.
        seen.push_back(open(WString(name, length)));
    }
    // What the last case left behind, in name order: beta, Delta, Gamma. Alpha is gone.
    EXPECT_EQ(seen, (std::vector<std::string>{beta, "0 delta -", gamma}));
    RegCloseKey(p);
}

// Each handle is its own: closing one leaves the other handles of its key, and the keys
// opened below it, working; the closed one is refused from then on, mid-enumeration too.
TEST_F(RegistryWideTest, ClosingAHandleLeavesEveryOtherHandleWorking) {
    MakeSubKey(VANDREL_WIDE("A"));
    MakeSubKey(VANDREL_WIDE("B"));
    Set(VANDREL_WIDE("v"), REG_SZ, Bytes(VANDREL_WIDE("text")));
    HKEY first = nullptr;
    HKEY second = nullptr;
    HKEY child = nullptr;
    // Two separate handles to the key that key_ has open too, and below them a child opened
    // through the one that is about to be closed.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &first), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &second), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(first, VANDREL_WIDE("A"), 0, KEY_READ, &child), ERROR_SUCCESS);
    const auto sub_key = [](HKEY key, DWORD index, WString& name) {
        WCHAR buffer[16] = {};
        DWORD length = 16;
        const LONG status = RegEnumKeyExW(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
        name = buffer;
        return status;
    };
    const auto value = [](HKEY key, WString& text) {
        WCHAR buffer[16] = {};
        DWORD size = sizeof(buffer);
        const LONG status = RegQueryValueExW(key, VANDREL_WIDE("v"), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        text = buffer;
        return status;
    };
    WString name;
    // Both handles have begun an enumeration before one is closed, so the close falls in the
    // middle of each.
    ASSERT_EQ(sub_key(first, 0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, VANDREL_WIDE("A"));
    ASSERT_EQ(sub_key(second, 0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, VANDREL_WIDE("A"));

    ASSERT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    // No handle is opened between the close and these three checks; a new one could be given the
    // same value, and the closed handle would then seem valid.
    EXPECT_EQ(sub_key(first, 1, name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(value(first, name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);

    ASSERT_EQ(sub_key(second, 1, name), ERROR_SUCCESS);
    EXPECT_EQ(name, VANDREL_WIDE("B"));
    EXPECT_EQ(sub_key(second, 2, name), ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(value(second, name), ERROR_SUCCESS);
    EXPECT_EQ(name, VANDREL_WIDE("text"));
    // "A" has no sub keys, so the end of the list is the right answer here; ERROR_INVALID_HANDLE
    // would mean the child had gone with its parent's handle.
    EXPECT_EQ(sub_key(child, 0, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
}

// One handle used by several threads at once, while other handles of the same key come
// and go: every enumeration and read through it gives what the key holds.
TEST_F(RegistryWideTest, OneHandleServesSeveralThreadsAtOnce) {
    MakeSubKey(VANDREL_WIDE("A"));
    MakeSubKey(VANDREL_WIDE("B"));
    Set(VANDREL_WIDE("v"), REG_SZ, Bytes(VANDREL_WIDE("text")));
    HKEY shared = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &shared), ERROR_SUCCESS);
    // The threads only count rounds that went wrong; the verdict is given once, on the main
    // thread, after they have ended.
    std::atomic<int> wrong{0};
    const auto use = [&] {
        for (int round = 0; round < 200; ++round) {
            WCHAR name[16] = {};
            DWORD length = 16;
            // Cycles through "A", "B" and the end of the list. The threads run at their own pace,
            // so the shared handle is asked for different indexes at the same time.
            const DWORD index = static_cast<DWORD>(round % 3);
            const LONG status = RegEnumKeyExW(shared, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            const bool listed = index == 2 ? status == ERROR_NO_MORE_ITEMS
                                           : status == ERROR_SUCCESS && WString(name) == (index == 0 ? VANDREL_WIDE("A") : VANDREL_WIDE("B"));
            WCHAR text[16] = {};
            DWORD size = sizeof(text);
            const bool read = RegQueryValueExW(shared, VANDREL_WIDE("v"), nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                                               &size) == ERROR_SUCCESS &&
                              WString(text) == VANDREL_WIDE("text");
            // Opening through the shared handle adds new handles below it to the mix; each thread
            // closes its own.
            HKEY below = nullptr;
            const bool opened = RegOpenKeyExW(shared, VANDREL_WIDE("B"), 0, KEY_READ, &below) == ERROR_SUCCESS;
            if (opened) RegCloseKey(below);
            if (!listed || !read || !opened) ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(use);
    // Runs on the main thread while the others work: closing these handles of the same key must
    // not affect the shared one. The close is tried only if the open succeeded.
    for (int round = 0; round < 200; ++round) {
        HKEY other = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &other) != ERROR_SUCCESS || RegCloseKey(other) != ERROR_SUCCESS) {
            ++wrong;
        }
    }
    // All threads have to end before the count is read and the shared handle closed, as they use
    // both by reference.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(RegCloseKey(shared), ERROR_SUCCESS);
}

} // namespace
