// The wide version functions on both builds, and the machine type read through the wide file
// functions: texts in any script as the resource holds them, sizes and errors as Wine gives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"

namespace {

using WString = std::basic_string<WCHAR>;
using vandrel::test::Machine;

// The UTF-8 text mixes a letter that Western code pages have, e with diaeresis, with two CJK
// characters they lack. One string thus serves both the exact wide comparison and the ANSI lookup,
// where the CJK part turns into question marks.
const char* const kCompany = "Zo\xc3\xab \xe5\xbc\xa0\xe4\xbc\x9f Software";

// The first call only measures: with -1 as the source length the count includes the terminator, so
// "x86.exe" needs 8 units. The constructor at the end stops at that terminator and gives a string
// of 7.
WString Wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::vector<WCHAR> wide(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    return WString(wide.data());
}

// The machine field of the COFF header, read as an inventory reads it.
WORD MachineOf(const WString& path) {
    // Every failure in this function ends in 0, so a test that compares machines fails instead of
    // reading leftover bytes.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    unsigned char header[64];
    DWORD read = 0;
    WORD machine = 0;
    // ReadFile also succeeds when the file ends early, so the byte count has to be checked before
    // the header is used.
    if (ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header) {
        LONG at = 0;
        // The last four bytes of the 64-byte DOS header, at offset 60, say where the PE header
        // starts. They are copied because the byte buffer has no alignment to rely on.
        std::memcpy(&at, header + 60, 4);
        unsigned char coff[6];
        // SetFilePointer returns the new position, so a matching value shows that the seek worked.
        // The six bytes are the four of the signature and the two of the machine field behind it.
        if (SetFilePointer(file, at, nullptr, FILE_BEGIN) == static_cast<DWORD>(at) &&
            ReadFile(file, coff, sizeof coff, &read, nullptr) && read == sizeof coff && std::memcmp(coff, "PE\0\0", 4) == 0) {
            // The field is little-endian: the bytes 64 86 give 0x8664.
            machine = static_cast<WORD>(coff[4] | coff[5] << 8);
        }
    }
    CloseHandle(file);
    return machine;
}

// The sandbox is a member, so each test gets its own, with one freshly written executable in it.
class VersionWideTest : public ::testing::Test {
protected:
    void SetUp() override {
        vandrel::test::ProductStrings product;
        product.company = kCompany;
        product.product = "\xe6\xb5\x8f\xe8\xa7\x88\xe5\x99\xa8"; // three CJK characters
        product.file_version = "131.0.6778.86";
        product.fixed_file_version = {131, 0, 6778, 86};
        product.fixed_product_version = {131, 0, 6778, 86};
        // Both the folder and the file name lie outside ASCII, so the tests that use file_ also
        // exercise wide paths.
        file_ = sandbox_.WriteFile(Wide("\xe5\xbc\xa0\xe4\xbc\x9f/Br\xc3\xb6wser.exe"),
                                   vandrel::test::MakeExe(vandrel::test::ProductVersionInfo(product), Machine::x64));
    }
    std::vector<unsigned char> Block() {
        // The preset is not zero, so the check below shows that the size call itself clears the
        // handle.
        DWORD handle = 0xdeadbeef;
        const DWORD size = GetFileVersionInfoSizeW(file_.c_str(), &handle);
        // Checks here are EXPECT and not ASSERT because a fatal gtest assertion needs a function
        // that returns void.
        EXPECT_GT(size, 0u);
        EXPECT_EQ(handle, 0u);
        std::vector<unsigned char> block(size);
        EXPECT_TRUE(GetFileVersionInfoW(file_.c_str(), 0, size, block.data()));
        return block;
    }
    vandrel::test::Sandbox sandbox_;
    WString file_;
};

TEST_F(VersionWideTest, TextsComeBackAsTheResourceHoldsThem) {
    const auto block = Block();
    struct Case {
        const WCHAR* sub_block;
        const char* text;
    };
    // Beyond the plain path, the cases cover other letter case, a missing leading backslash, a
    // trailing one and a doubled one; each still has to find its string.
    const Case cases[] = {
        {VANDREL_WIDE("\\StringFileInfo\\040904b0\\CompanyName"), kCompany},
        {VANDREL_WIDE("\\stringfileinfo\\040904B0\\COMPANYNAME"), kCompany},
        {VANDREL_WIDE("StringFileInfo\\040904b0\\ProductName\\"), "\xe6\xb5\x8f\xe8\xa7\x88\xe5\x99\xa8"},
        {VANDREL_WIDE("\\StringFileInfo\\\\040904b0\\FileVersion"), "131.0.6778.86"},
    };
    for (const auto& c : cases) {
        LPVOID value = nullptr;
        UINT length = 0xdeadbeef;
        ASSERT_TRUE(VerQueryValueW(block.data(), c.sub_block, &value, &length));
        const WString expected = Wide(c.text);
        // For strings the length counts WCHARs with the terminator: "131.0.6778.86" has 13
        // characters and reports 14.
        EXPECT_EQ(length, expected.size() + 1);
        EXPECT_EQ(WString(static_cast<const WCHAR*>(value)), expected);
    }
    // The ANSI lookup of the same buffer spells what the code page can.
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\CompanyName", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Zo\xeb ?? Software");
    // A name that is not there: the pointer left alone, the length 0.
    value = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x1234));
    length = 77;
    EXPECT_FALSE(VerQueryValueW(block.data(), VANDREL_WIDE("\\StringFileInfo\\040904b0\\Absent"), &value, &length));
    EXPECT_EQ(value, reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x1234)));
    EXPECT_EQ(length, 0u);
}

TEST_F(VersionWideTest, FixedInfoAndTranslationsAreBinary) {
    const auto block = Block();
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), VANDREL_WIDE("\\"), &value, &length));
    // The size must hold before the copy below reads that many bytes, hence ASSERT.
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // Each half packs two parts, the first in the high word: 131.0 gives 0x00830000, and 6778.86
    // gives 0x1A7A0056.
    EXPECT_EQ(fixed.dwFileVersionMS, (131u << 16) | 0u);
    EXPECT_EQ(fixed.dwFileVersionLS, (6778u << 16) | 86u);
    ASSERT_TRUE(VerQueryValueW(block.data(), VANDREL_WIDE("\\VarFileInfo\\Translation"), &value, &length));
    // Binary values report bytes, unlike the strings above. These four are language 0x0409 and
    // code page 0x04b0, both little-endian, the same pair that names the table 040904b0.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(value, "\x09\x04\xb0\x04", 4), 0);
}

TEST_F(VersionWideTest, FilesWithoutVersionInformationFailWithWinesErrors) {
    const WString bare = sandbox_.WriteFile(Wide("\xe5\xbc\xa0\xe4\xbc\x9f/bare.exe"), vandrel::test::MakeExeWithoutVersion());
    const WString text = sandbox_.WriteFile(Wide("\xe5\xbc\xa0\xe4\xbc\x9f/notes.txt"), "not a program");
    struct Case {
        WString path;
        DWORD error;
    };
    const Case cases[] = {
        {bare, ERROR_RESOURCE_DATA_NOT_FOUND},
        {text, ERROR_RESOURCE_DATA_NOT_FOUND},
        {sandbox_.WinPath(Wide("\xe5\xbc\xa0\xe4\xbc\x9f/absent.exe")), ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        DWORD handle = 0xdeadbeef;
        EXPECT_EQ(GetFileVersionInfoSizeW(c.path.c_str(), &handle), 0u);
        // The last error belongs to the size call above, so no other system call should come
        // between the two.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(handle, 0u);
    }
}

TEST_F(VersionWideTest, TheHeaderTellsTheMachine) {
    struct Case {
        const char* name;
        Machine machine;
    };
    const Case cases[] = {{"x86.exe", Machine::x86}, {"x64.exe", Machine::x64}, {"arm64.exe", Machine::arm64}};
    for (const auto& c : cases) {
        const WString path = sandbox_.WriteFile(Wide(c.name), vandrel::test::MakeExe({}, c.machine));
        EXPECT_EQ(MachineOf(path), static_cast<WORD>(c.machine)) << c.name;
    }
    // The fixture's own file repeats the check through a path outside ASCII.
    EXPECT_EQ(MachineOf(file_), static_cast<WORD>(Machine::x64));
}

} // namespace
