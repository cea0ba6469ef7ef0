// The registry functions the library calls, with the same cases on the POSIX layer and
// under Wine: sentinels show exactly what each call writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32_api.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

// Checks what the registry calls return and which output bytes they write. Every test starts from
// the fixture, which opens one key under HKEY_CURRENT_USER for reading and writing; the tests then
// add values and subkeys through that handle. Several open the same key a second time with fewer
// rights, to see access refused or changes made through the first handle. The tests count and list
// what the key holds, so they depend on finding it empty at the start.
const std::string kKey = "Software\\Korvalen\\Api Test";

// Holds the sandbox and the open test key. The sandbox is a member, so it exists before SetUp
// creates the key and is destroyed after TearDown has closed it.
class RegistryApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(key_); }
    // Stores exactly the bytes given and adds no NUL, so callers spell out the terminator when
    // they want one. A failed assertion here ends this helper but not the calling test.
    void Set(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    vandrel::test::Sandbox sandbox_;
    HKEY key_ = nullptr;
};

TEST_F(RegistryApiTest, QueryValueNeedsRoomForTheDataAndLeavesTheBufferAloneWithout) {
    Set("s", REG_SZ, std::string("0123456789\0", 11));
    BYTE buffer[16];
    std::memset(buffer, 0xAB, sizeof buffer);
    DWORD type = 0xdeadbeef;
    // One byte less than the 11 stored. The call must report the size needed and copy nothing, not
    // even the part that would fit.
    DWORD size = 10;
    EXPECT_EQ(RegQueryValueExA(key_, "s", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(buffer[0], 0xAB);
    size = 11;
    EXPECT_EQ(RegQueryValueExA(key_, "s", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 11u);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "0123456789");
    // Index 11 is the first byte behind the data, so the call wrote the 11 bytes and no more.
    EXPECT_EQ(buffer[11], 0xAB);

    Set("empty", REG_SZ, "");
    std::memset(buffer, 0xAB, sizeof buffer);
    size = sizeof buffer;
    // A value with no data is found and succeeds with size 0, unlike a missing value, and the
    // buffer is left alone.
    EXPECT_EQ(RegQueryValueExA(key_, "empty", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(RegQueryValueExA(key_, "absent", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApiTest, InfoReportsTheLongestDataAsStored) {
    // Ten characters without a NUL. This is longer than the seven binary bytes, so it decides the
    // longest data length checked below.
    Set("ten", REG_SZ, std::string("abcdefghij", 10));
    Set("bin", REG_BINARY, std::string(7, 'b'));
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key_, "Sub Key", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    DWORD sub_keys = 0xdeadbeef, max_sub = 0xdeadbeef, values = 0xdeadbeef, max_name = 0xdeadbeef,
          max_data = 0xdeadbeef;
    char key_class[260] = "sentinel";
    // The capacity on the way in and the length of the class name on the way out. The key was
    // created without a class, so the sentinel text must give way to an empty string.
    DWORD class_length = sizeof key_class;
    ASSERT_EQ(RegQueryInfoKeyA(key_, key_class, &class_length, nullptr, &sub_keys, &max_sub, nullptr, &values,
                               &max_name, &max_data, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(sub_keys, 1u);
    // The length of the name Sub Key in characters, without a NUL. The longest value name, 3, is
    // counted the same way.
    EXPECT_EQ(max_sub, 7u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(max_name, 3u);
    EXPECT_EQ(max_data, 22u); // ten characters and the NUL the set added, as UTF-16
    EXPECT_EQ(class_length, 0u);
    EXPECT_STREQ(key_class, "");
}

TEST_F(RegistryApiTest, EnumeratesSubKeysSortedWithoutRegardToCase) {
    // C\deeper creates two keys in one call, and only C is a direct child, so deeper must not be
    // listed.
    for (const char* name : {"b", "_x", "A b", "a", "C\\deeper"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExA(key_, name, 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key), ERROR_SUCCESS);
    std::string names;
    char name[1024];
    DWORD index = 0;
    for (;; ++index) {
        // Set again for each call, because the call replaces the capacity with the length of the
        // name it returned.
        DWORD length = sizeof name;
        FILETIME time;
        const LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, &time);
        if (status != ERROR_SUCCESS) {
            EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
            break;
        }
        EXPECT_EQ(length, std::strlen(name));
        names += std::string(name) + "|";
    }
    // The underscore comes before the letters, which shows that names compare as lower case: it is
    // 0x5f, below a at 0x61 but above Z at 0x5a.
    EXPECT_EQ(names, "_x|a|A b|b|C|");
    // Index 2 is A b, which needs four characters with its NUL, so two are too few.
    DWORD small = 2;
    EXPECT_EQ(RegEnumKeyExA(key, 2, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(RegistryApiTest, AnEnumerationStartedAgainSeesSubKeysAddedMeanwhile) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key_, "m", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key), ERROR_SUCCESS);
    char name[64];
    DWORD length = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "m");
    length = sizeof name;
    // The first listing runs to its end here, so the loop below starts a new one on the same
    // handle.
    EXPECT_EQ(RegEnumKeyExA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // Added through another handle, sorted before the key listed first.
    ASSERT_EQ(RegCreateKeyExA(key_, "a", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    std::string names;
    // Starting over at index 0 must list a as well as m, so names gathered for the first listing
    // may not be reused.
    for (DWORD index = 0;; ++index) {
        length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names += std::string(name) + "|";
    }
    EXPECT_EQ(names, "a|m|");
    RegCloseKey(key);
}

TEST_F(RegistryApiTest, DeleteFailsOnSubKeysAndOnMissingKeys) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key_, "Parent\\Child", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    // A key that still has a subkey is not deleted. It goes only after the child has been removed,
    // further down.
    EXPECT_EQ(RegDeleteKeyA(key_, "Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(key_, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(key_, "Missing\\Deeper"), ERROR_FILE_NOT_FOUND);
    // A path of several parts deletes its last key and leaves Parent in place, and case does not
    // matter.
    EXPECT_EQ(RegDeleteKeyA(key_, "parent\\CHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key_, "Parent"), ERROR_SUCCESS);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExA(key_, "Parent", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

// Key name parts of 255 characters and value names of 16,383 are the longest Windows keeps;
// longer ones are refused with ERROR_INVALID_PARAMETER by create, open, delete and set.
// (Wine's own limit for key parts is 256: the refused key lengths start past it.)
TEST_F(RegistryApiTest, OverlongKeyAndValueNamesAreRefused) {
    struct KeyCase {
        std::size_t length;
        LONG create;
    };
    for (const KeyCase c : {KeyCase{255, ERROR_SUCCESS}, KeyCase{259, ERROR_INVALID_PARAMETER},
                            KeyCase{260, ERROR_INVALID_PARAMETER}}) {
        SCOPED_TRACE(c.length);
        const std::string name(c.length, 'k');
        // Reset for every length, so that the check after the call closes only a handle this round
        // opened.
        HKEY sub = nullptr;
        EXPECT_EQ(RegCreateKeyExA(key_, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), c.create);
        if (sub != nullptr) RegCloseKey(sub);
        // Open and delete find the key where create made it. For an overlong name they must
        // complain about the name itself, not report a missing key.
        const LONG exists = c.create == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExA(key_, name.c_str(), 0, KEY_READ, &opened), exists);
        if (opened != nullptr) RegCloseKey(opened);
        EXPECT_EQ(RegDeleteKeyA(key_, name.c_str()), exists);
    }
    struct ValueCase {
        std::size_t length;
        LONG set;
        // Differs from set on purpose: a query for an overlong name just does not find it, while
        // setting one is an invalid parameter.
        LONG query;
    };
    for (const ValueCase c : {ValueCase{16383, ERROR_SUCCESS, ERROR_SUCCESS},
                              ValueCase{16384, ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND},
                              ValueCase{20000, ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND}}) {
        SCOPED_TRACE(c.length);
        const std::string name(c.length, 'v');
        // Two bytes, the letter and its NUL.
        EXPECT_EQ(RegSetValueExA(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), c.set);
        BYTE buffer[8];
        DWORD size = sizeof buffer;
        EXPECT_EQ(RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, buffer, &size), c.query);
    }
}

TEST_F(RegistryApiTest, DeleteValueRemovesOneNameWithoutRegardToCaseAndKeepsTheRest) {
    Set("Keep", REG_SZ, std::string("k\0", 2));
    Set("Gone", REG_SZ, std::string("g\0", 2));
    EXPECT_EQ(RegDeleteValueA(key_, "gONE"), ERROR_SUCCESS);
    // The same name again, now missing, which proves that the call with the other spelling removed
    // it.
    EXPECT_EQ(RegDeleteValueA(key_, "Gone"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key_, "Never"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(vandrel::test::GetValue(HKEY_CURRENT_USER, kKey, "Gone"));
    EXPECT_EQ(vandrel::test::GetValue(HKEY_CURRENT_USER, kKey, "Keep")->bytes, std::string("k\0", 2));
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &reader), ERROR_SUCCESS);
    // The right to delete a value belongs to the handle: this one was opened for reading only,
    // although key_ can write to the same key.
    EXPECT_EQ(RegDeleteValueA(reader, "Keep"), ERROR_ACCESS_DENIED);
    RegCloseKey(reader);
    EXPECT_TRUE(vandrel::test::GetValue(HKEY_CURRENT_USER, kKey, "Keep"));
}

TEST_F(RegistryApiTest, CreateReportsWhetherTheKeyIsNewAndNamesKeepTheirFirstSpelling) {
    HKEY sub = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(key_, "First Spelling", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The same name in other case opens the existing key, and the disposition is how the caller
    // learns that nothing was created.
    ASSERT_EQ(RegCreateKeyExA(key_, "FIRST spelling", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    Set("Value", REG_SZ, std::string("1\0", 2));
    // Replaces the data of Value instead of adding a second value, so the count below is 1 and the
    // data is the later one.
    Set("VALUE", REG_SZ, std::string("2\0", 2));
    const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, kKey);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->values, 1u);
    EXPECT_EQ(vandrel::test::GetValue(HKEY_CURRENT_USER, kKey, "value")->bytes, std::string("2\0", 2));
    char name[64];
    DWORD length = sizeof name;
    HKEY enumerate = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &enumerate), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKeyExA(enumerate, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Opening the key with another spelling did not rename it.
    EXPECT_STREQ(name, "First Spelling");
    RegCloseKey(enumerate);
}

TEST_F(RegistryApiTest, AKeyOpenedForReadingCannotSetValues) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    // The key itself is writable through key_, so the refusal comes from the rights this handle
    // was opened with.
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

} // namespace
