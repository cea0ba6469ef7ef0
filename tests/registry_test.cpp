// ReadRegString and WriteRegString against the real registry of each build.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/win32_api.h"
#include "support/registry.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::GetValue;
using vandrel::test::SetValue;

// The read tests plant raw bytes here with SetValue and read them back through ReadRegString. The
// write test that checks stored bytes goes the other way, from WriteRegString to GetValue, so a
// mistake shared by both functions cannot hide there.
const std::string kKey = "Software\\Korvalen\\Registry Test";

// File-level state, because SetMessageBoxFunction takes a plain function pointer that can carry no
// object. SetUp clears both variables for each test.
int boxes = 0;
std::string last_box;
// Stands in for the real message box and answers IDOK at once, so no test waits for a click. An
// error box with only an OK button is recorded as "Error|text|16", since MB_ICONERROR is 16 and
// MB_OK is 0.
int CountBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    ++boxes;
    last_box = std::string(caption) + "|" + text + "|" + std::to_string(type);
    return IDOK;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes = 0;
        last_box.clear();
        // The old function is kept for TearDown; without that, CountBox would stay installed for
        // later tests in the same process.
        previous_ = vandrel::platform::SetMessageBoxFunction(&CountBox);
    }
    void TearDown() override { vandrel::platform::SetMessageBoxFunction(previous_); }

    // As a member it is built before SetUp and destroyed after TearDown, so it surrounds every
    // registry call of the test.
    vandrel::test::Sandbox sandbox_;
    vandrel::platform::MessageBoxFunction previous_ = nullptr;
};

struct ReadCase {
    const char* what;
    DWORD type;
    // Raw data with its length. The cases holding a NUL pass the length explicitly, because a
    // conversion from the bare literal would stop at the first NUL: "ab\0cd\0" needs the 6 to keep
    // all its bytes.
    std::string bytes;
    const char* expected;
};

TEST_F(RegistryTest, ReadsStringTypesAndTreatsOthersAsAbsent) {
    const ReadCase cases[] = {
        {"plain text", REG_SZ, std::string("C:\\Web\\run.exe\0", 15), "C:\\Web\\run.exe"},
        {"expand text stays unexpanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15), "%SystemRoot%\\x"},
        {"zero bytes read as empty, not the default", REG_SZ, "", ""},
        {"a lone NUL is the empty text", REG_SZ, std::string("\0", 1), ""},
        {"no NUL: all bytes", REG_SZ, "abc", "abc"},
        {"a NUL inside ends the text", REG_SZ, std::string("ab\0cd\0", 6), "ab"},
        {"ANSI bytes come back as written", REG_SZ, std::string("caf\xe9 \x80\x9f\0", 8), "caf\xe9 \x80\x9f"},
        {"a number is absent", REG_DWORD, std::string("\x01\x00\x00\x00", 4), "default"},
        {"raw bytes are absent", REG_BINARY, "abc", "default"},
        {"a text list is absent", REG_MULTI_SZ, std::string("a\0b\0\0", 5), "default"},
        {"no type is absent", REG_NONE, "", "default"},
    };
    int n = 0;
    for (const ReadCase& c : cases) {
        // A new name for each case (value0, value1 and so on) keeps one case from reading what an
        // earlier one stored.
        const std::string name = "value" + std::to_string(n++);
        ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey, name.c_str(), c.type, c.bytes), ERROR_SUCCESS) << c.what;
        EXPECT_STREQ(ReadRegString(kKey.c_str(), name.c_str(), HKEY_CURRENT_USER, "default"), c.expected) << c.what;
    }
    EXPECT_EQ(boxes, 0);
}

TEST_F(RegistryTest, MissingThingsGiveTheDefault) {
    // This value makes the key exist, and its name is asked for again below a missing key, so that
    // second read can fail only because of the key.
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey, "there", REG_SZ, std::string("x\0", 2)), ERROR_SUCCESS);
    EXPECT_STREQ(ReadRegString(kKey.c_str(), "absent", HKEY_CURRENT_USER, "fallback"), "fallback");
    EXPECT_STREQ(ReadRegString((kKey + "\\No Such Key").c_str(), "there", HKEY_CURRENT_USER, "fallback"), "fallback");
    EXPECT_STREQ(ReadRegString(kKey.c_str(), "absent", HKEY_CURRENT_USER, nullptr), "");
    // A key with a value but no default value: the null name reads the default.
    EXPECT_STREQ(ReadRegString(kKey.c_str(), nullptr, HKEY_CURRENT_USER, "none"), "none");
}

TEST_F(RegistryTest, NullNameReadsTheDefaultValueAndNamesIgnoreCase) {
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey, nullptr, REG_SZ, std::string("the default\0", 12)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey, "Mixed", REG_SZ, std::string("m\0", 2)), ERROR_SUCCESS);
    EXPECT_STREQ(ReadRegString(kKey.c_str(), nullptr, HKEY_CURRENT_USER, "x"), "the default");
    EXPECT_STREQ(ReadRegString("software\\KORVALEN\\registry test", "mIXED", HKEY_CURRENT_USER, "x"), "m");
}

TEST_F(RegistryTest, ReadsBelowAKeyTheCallerHoldsOpen) {
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey + "\\Child\\Main", "Install Directory", REG_SZ,
                       std::string("C:\\Nav\0", 8)),
              ERROR_SUCCESS);
    HKEY parent = nullptr;
    // The handle has no right to query values, so the read works only if the child key is opened
    // with rights of its own.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &parent), ERROR_SUCCESS);
    EXPECT_STREQ(ReadRegString("Child\\Main", "Install Directory", parent, ""), "C:\\Nav");
    RegCloseKey(parent);
}

TEST_F(RegistryTest, TheLongestValueDecidesTheBufferSoEveryValueFits) {
    // 300 letters and the NUL make 301 bytes, next to a value of 2 bytes in the same key.
    const std::string longest(300, 'L');
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey, "long", REG_SZ, longest + '\0'), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey, "short", REG_SZ, std::string("s\0", 2)), ERROR_SUCCESS);
    EXPECT_EQ(std::string(ReadRegString(kKey.c_str(), "long", HKEY_CURRENT_USER, "")), longest);
    EXPECT_STREQ(ReadRegString(kKey.c_str(), "short", HKEY_CURRENT_USER, ""), "s");
}

TEST_F(RegistryTest, WriteStoresTextWithItsNulAndCreatesTheKey) {
    // The empty text must be stored as one NUL byte, not as no data; "caf\xe9" takes 5 bytes.
    const char* texts[] = {"C:\\Program Files\\Web\\run.exe", "", "a=b", "caf\xe9"};
    int n = 0;
    for (const char* text : texts) {
        const std::string name = "w" + std::to_string(n++);
        // The first round has to create both New and Deep; later rounds find them there.
        EXPECT_TRUE(WriteRegString((kKey + "\\New\\Deep").c_str(), name.c_str(), HKEY_CURRENT_USER, text));
        const auto stored = GetValue(HKEY_CURRENT_USER, kKey + "\\New\\Deep", name.c_str());
        ASSERT_TRUE(stored) << text;
        EXPECT_EQ(stored->type, REG_SZ);
        EXPECT_EQ(stored->bytes, std::string(text) + '\0');
    }
    EXPECT_EQ(boxes, 0);
}

TEST_F(RegistryTest, WriteReplacesAValueOfAnotherType) {
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, kKey, "v", REG_DWORD, std::string("\x07\0\0\0", 4)), ERROR_SUCCESS);
    // The name differs from the stored "v" only in case, so a count of 1 shows that the value was
    // replaced and no second one was added.
    EXPECT_TRUE(WriteRegString(kKey.c_str(), "V", HKEY_CURRENT_USER, "now text"));
    EXPECT_STREQ(ReadRegString(kKey.c_str(), "v", HKEY_CURRENT_USER, ""), "now text");
    const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, kKey);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->values, 1u);
}

TEST_F(RegistryTest, AFailedWriteShowsOneErrorBoxAndReturnsFalse) {
    // A handle that was never opened: the key cannot even be created.
    const HKEY invalid = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000077u));
    EXPECT_FALSE(WriteRegString("Sub", "v", invalid, "text"));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(last_box, "Error|can not update the registry.|16");

    // The first failed write left the count at 1, so it starts again for the second.
    boxes = 0;
    const std::string locked = "Software\\Korvalen\\Unwritable\\Locked";
    {
        // The guard lives only for this block. The read after it checks that the refused write
        // left no value behind.
        vandrel::test::DeniedWrites denied(HKEY_CURRENT_USER, locked);
        EXPECT_FALSE(WriteRegString(locked.c_str(), "v", HKEY_CURRENT_USER, "text"));
        EXPECT_EQ(boxes, 1);
    }
    EXPECT_STREQ(ReadRegString(locked.c_str(), "v", HKEY_CURRENT_USER, "unset"), "unset");
}

} // namespace
