// Known folders and environment on both builds: SHGetFolderPathW, ExpandEnvironmentStringsW and
// IsWow64Process give the same folders, from the user's shell folder keys or Wine's defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace {

using WString = std::basic_string<WCHAR>;

const WCHAR* const kUserShellFolders = VANDREL_WIDE("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");

// Asks for the size first, with no buffer, then expands into one of that size; both calls must
// report the same count, which includes the NUL. The extra zeroed unit ends the text within the
// vector even if the second call wrote no NUL.
WString Expand(const WString& text) {
    const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::vector<WCHAR> out(size + 1, 0);
    EXPECT_EQ(ExpandEnvironmentStringsW(text.c_str(), out.data(), size), size);
    return WString(out.data());
}

// The caller passes the expected result, so a test can also look at the path that a failing call
// leaves. The first unit starts as 0x2A2A, so a buffer nobody wrote to can't pass for an empty
// path; the other units start as zero and end the text.
WString Folder(int csidl, HRESULT expected = S_OK) {
    WCHAR path[MAX_PATH] = {0x2A2A};
    EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), expected);
    return WString(path);
}

// Keeps the user's value of the local application data folder and puts it back.
class SavedLocalAppData {
public:
    // Creating instead of opening lets this work where the user has no such key yet. The handle
    // stays open for Set and for the destructor.
    SavedLocalAppData() {
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                  &key_, nullptr),
                  ERROR_SUCCESS);
        // Goes in as the capacity in bytes and comes back as the length of the stored value.
        DWORD size = sizeof saved_;
        had_ = RegQueryValueExW(key_, VANDREL_WIDE("Local AppData"), nullptr, &type_, saved_, &size) == ERROR_SUCCESS;
        size_ = size;
    }
    // Runs also when a failed assertion leaves the test early. A value that existed gets its old
    // type and bytes back; one that did not is deleted, so that the default applies again.
    ~SavedLocalAppData() {
        if (had_) {
            RegSetValueExW(key_, VANDREL_WIDE("Local AppData"), 0, type_, saved_, size_);
        } else {
            RegDeleteValueW(key_, VANDREL_WIDE("Local AppData"));
        }
        RegCloseKey(key_);
    }
    // Returns void because ASSERT_EQ needs it; a failure here ends Set, not the calling test.
    // REG_EXPAND_SZ marks the variables in the text for expansion, and the length is in bytes with
    // the NUL counted.
    void Set(const WString& text) {
        ASSERT_EQ(RegSetValueExW(key_, VANDREL_WIDE("Local AppData"), 0, REG_EXPAND_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))),
                  ERROR_SUCCESS);
    }

private:
    HKEY key_ = nullptr;
    // Only the first size_ bytes mean anything, and only when had_ is true.
    BYTE saved_[1024];
    DWORD type_ = 0, size_ = 0;
    bool had_ = false;
};

TEST(KnownFolders, TheProcessIsThe32BitOneOfA32BitSystem) {
    vandrel::test::Sandbox sandbox;
    // Neither TRUE nor FALSE, so the check below shows that the call wrote its answer.
    BOOL wow64 = 7;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_EQ(wow64, FALSE);
}

TEST(KnownFolders, FoldersAndVariablesAgree) {
    vandrel::test::Sandbox sandbox;
    const WString profile = Expand(VANDREL_WIDE("%USERPROFILE%"));
    EXPECT_EQ(profile.substr(0, 9), VANDREL_WIDE("C:\\users\\"));
    EXPECT_EQ(profile.substr(9), Expand(VANDREL_WIDE("%USERNAME%")));
    // The calls with CSIDL_FLAG_CREATE come first: the later ones without it need the folders to
    // be there.
    EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE), profile + VANDREL_WIDE("\\AppData\\Local"));
    EXPECT_EQ(Folder(CSIDL_APPDATA | CSIDL_FLAG_CREATE), profile + VANDREL_WIDE("\\AppData\\Roaming"));
    EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA), Expand(VANDREL_WIDE("%LOCALAPPDATA%")));
    EXPECT_EQ(Folder(CSIDL_APPDATA), Expand(VANDREL_WIDE("%APPDATA%")));
    EXPECT_EQ(Folder(CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE), VANDREL_WIDE("C:\\Program Files"));
    EXPECT_EQ(Expand(VANDREL_WIDE("%ProgramFiles%")), VANDREL_WIDE("C:\\Program Files"));
    EXPECT_EQ(Expand(VANDREL_WIDE("%TEMP%|%TMP%")), profile + VANDREL_WIDE("\\Temp|") + profile + VANDREL_WIDE("\\Temp"));
}

TEST(KnownFolders, TheLocalApplicationDataFolderFollowsTheUsersShellFolderKey) {
    vandrel::test::Sandbox sandbox;
    // Declared after the sandbox and so destroyed before it: the value is restored while the
    // sandbox still stands.
    SavedLocalAppData saved;
    // A folder of the sandbox's own, named by an expandable path, that is not there yet.
    const WString sandbox_path = sandbox.WinPath(VANDREL_WIDE("Zo\u00eb \u5f20\u4f1f"));
    // substr(2) drops the drive and its colon, which %SystemDrive% brings back on expansion.
    saved.Set(VANDREL_WIDE("%SystemDrive%") + sandbox_path.substr(2));
    // The order matters. While the folder is missing the call fails but still gives the path; the
    // create flag then makes the folder, and the last call succeeds without the flag.
    EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), sandbox_path);
    EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE), sandbox_path);
    EXPECT_EQ(GetFileAttributesW(sandbox_path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA), sandbox_path);
}

TEST(Environment, ExpandsKnownVariablesAndKeepsTheRest) {
    vandrel::test::Sandbox sandbox;
    struct Case {
        const WCHAR* text;
        const WCHAR* expanded;
    };
    // Names match in any case. Unknown names and single percent signs stay as written, and a
    // doubled sign is no escape: that text comes back unchanged.
    const Case cases[] = {
        {VANDREL_WIDE("%SystemRoot%\\system32"), VANDREL_WIDE("C:\\windows\\system32")},
        {VANDREL_WIDE("%systemroot%|%WINDIR%|%SystemDrive%"), VANDREL_WIDE("C:\\windows|C:\\windows|C:")},
        {VANDREL_WIDE("%NoSuchVariable%\\x"), VANDREL_WIDE("%NoSuchVariable%\\x")},
        {VANDREL_WIDE("50% of %"), VANDREL_WIDE("50% of %")},
        {VANDREL_WIDE("%%SystemRoot%"), VANDREL_WIDE("%%SystemRoot%")},
        {VANDREL_WIDE(""), VANDREL_WIDE("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Expand(c.text), WString(c.expanded));
    }
    // The size with the NUL comes back whether the text fits or not.
    WCHAR guard[4] = {0x2A2A, 0x2A2A, 0x2A2A, 0x2A2A};
    // "C:\windows" has 10 units, 11 with the NUL. A buffer of 4 is too small, yet the call reports
    // the full 11.
    EXPECT_EQ(ExpandEnvironmentStringsW(VANDREL_WIDE("%SystemRoot%"), guard, 4), 11u);
    WCHAR exact[11];
    EXPECT_EQ(ExpandEnvironmentStringsW(VANDREL_WIDE("%SystemRoot%"), exact, 11), 11u);
    EXPECT_EQ(WString(exact), VANDREL_WIDE("C:\\windows"));
}

} // namespace
