// The POSIX shell stand-ins: parsing a path into an item, its long path, and the allocator that frees it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/text/codepage.h"
#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::Sandbox;

// A non-null item belongs to whoever called parse and must go back through free_item.
struct Parsed {
    HRESULT result = 0;
    LPITEMIDLIST item = nullptr;
};

Parsed parse(const std::u16string& name) {
    IShellFolder* desktop = nullptr;
    EXPECT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    Parsed parsed;
    parsed.item = reinterpret_cast<LPITEMIDLIST>(0x1);  // must be cleared on failure
    // ParseDisplayName takes a pointer to writable text, so it gets a copy and the caller's name
    // stays const.
    std::u16string text = name;
    ULONG eaten = 0;
    parsed.result = desktop->ParseDisplayName(nullptr, nullptr, text.data(), &eaten, &parsed.item, nullptr);
    // The folder is released before the item is used, so the tests rely on the item outliving it.
    desktop->Release();
    return parsed;
}

Parsed parse_ansi(const std::string& name) { return parse(vandrel::posix::ansi_to_utf16(name)); }

// An item has to be freed by the shell's own allocator, not by delete or free. The function
// returns void because ASSERT_EQ can only leave a void function.
void free_item(LPITEMIDLIST item) {
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    allocator->Free(item);
    allocator->Release();
}

// The long path of a parsed name, or nullopt-like "<failed>" when the shell gives none.
std::string long_path(const std::string& name) {
    const Parsed parsed = parse_ansi(name);
    if (parsed.result != S_OK) return "<no item>";
    char buffer[MAX_PATH];
    // The fill shows whether a failing call really stored an empty string: only then does the
    // result read "<failed:>" with nothing after the colon.
    std::memset(buffer, '#', sizeof(buffer));
    const BOOL ok = SHGetPathFromIDListA(parsed.item, buffer);
    free_item(parsed.item);
    return ok ? std::string(buffer) : "<failed:" + std::string(buffer) + ">";
}

std::string lower(std::string text) {
    // The cast to unsigned char matters for bytes above 0x7f, which would otherwise reach tolower
    // as negative values.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string short_of(const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD count = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    // On success the count leaves out the NUL. A count of MAX_PATH or more is the size needed,
    // with no text written, and becomes an empty string like a failure.
    return count > 0 && count < MAX_PATH ? std::string(buffer, count) : std::string();
}

class ShellTest : public ::testing::Test {
protected:
    Sandbox sandbox;
};

TEST_F(ShellTest, LongPathIsSpelledAsOnDisk) {
    const std::string path = sandbox.WriteFile("Program Files/Web/Run.exe", "x");
    EXPECT_EQ(long_path(lower(short_of(path))), path);
    EXPECT_EQ(long_path(lower(path)), path);
    EXPECT_EQ(long_path(lower(sandbox.WinPath("Program Files\\Web\\"))), sandbox.WinPath("Program Files\\Web"));
    EXPECT_EQ(long_path(lower(sandbox.WinPath("Program Files"))), sandbox.WinPath("Program Files"));
    // The root keeps its separator, unlike the folder two lines up, and its drive letter comes
    // back in upper case.
    EXPECT_EQ(long_path("c:\\"), "C:\\");
}

TEST_F(ShellTest, NamesOutsideTheCodePageComeBackAsQuestionMarks) {
    sandbox.WriteFile("\xce\xa9mega/Run.exe", "x");
    const auto resolved = long_path(sandbox.WinPath("?mega\\Run.exe"));
    EXPECT_EQ(resolved, "<no item>");  // '?' names nothing
    // The wide name reaches the right folder. The letter is lost only afterwards, when the path is
    // converted for the ANSI call, so the text in the buffer no longer leads back to the file.
    const Parsed parsed = parse(*vandrel::posix::utf8_to_utf16(sandbox.WinPath("\xce\xa9mega\\Run.exe")));
    ASSERT_EQ(parsed.result, S_OK);
    char buffer[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(parsed.item, buffer));
    EXPECT_EQ(std::string(buffer), sandbox.WinPath("?mega\\Run.exe"));
    free_item(parsed.item);
}

TEST_F(ShellTest, UnparsableNamesGiveAFailureAndNoItem) {
    const std::string path = sandbox.WriteFile("Web/run.exe", "x");
    struct Case {
        std::string name;
        HRESULT result;
    };
    const std::vector<Case> cases = {
        {sandbox.WinPath("missing.exe"), HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        // Spellings that name the file but that Wine's shell does not parse.
        {sandbox.WinPath("Web\\..\\Web\\run.exe"), HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        {sandbox.WinPath(".\\Web\\run.exe"), HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        {sandbox.WinPath("Web\\\\run.exe"), HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        {"C:\\..\\" + path.substr(3), HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        {"\"" + path + "\"", HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        {"Web\\run.exe", HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        {"", HRESULT_FROM_WIN32_FILE_NOT_FOUND},
        {sandbox.WinPath() + "Web/run.exe", E_INVALIDARG},
        {sandbox.HostPath("Web/run.exe").string(), E_INVALIDARG},
        {"C:\\" + std::string(40000, 'a'), HRESULT_FROM_WIN32_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse_ansi(c.name);
        // The cut at 80 characters keeps the name of 40000 letters from flooding a failure
        // message.
        EXPECT_EQ(parsed.result, c.result) << c.name.substr(0, 80);
        // parse presets the item to a non-null value, so a null here proves that the call cleared
        // it.
        EXPECT_EQ(parsed.item, nullptr) << c.name.substr(0, 80);
    }
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    LPITEMIDLIST item = nullptr;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, nullptr, nullptr, &item, nullptr), E_INVALIDARG);
    desktop->Release();
}

TEST_F(ShellTest, LongPathThatDoesNotFitFails) {
    // 259 characters fit with their NUL, 260 do not.
    const std::string root = sandbox.WinPath();
    for (std::size_t length : {259u, 260u, 400u}) {
        std::string relative;
        while (root.size() + relative.size() + 100 < length) relative += std::string(99, 'd') + "/";
        // The file name takes what is left, 1 to 100 characters. With a root of 20 and a length of
        // 259, the loop adds two folders of 100 characters with their separators, and 39 letters
        // remain.
        relative += std::string(length - root.size() - relative.size(), 'f');
        const std::string path = sandbox.WriteFile(relative, "x");
        ASSERT_EQ(path.size(), length);
        // Reached through its short form, which the ANSI calls still take.
        std::string short_path = short_of(root.substr(0, root.size() - 1));
        std::size_t start = 0;
        while (start < relative.size()) {
            std::size_t end = relative.find('/', start);
            if (end == std::string::npos) end = relative.size();
            // Shortening one component at a time keeps each argument below MAX_PATH, since all
            // that stands before the new name is already in its short form.
            short_path = short_of(short_path + "\\" + relative.substr(start, end - start));
            ASSERT_FALSE(short_path.empty());
            // After the last component this is one past the size, which ends the loop.
            start = end + 1;
        }
        const std::string got = long_path(lower(short_path));
        EXPECT_EQ(got, length < MAX_PATH ? path : "<failed:>") << length;
    }
}

TEST_F(ShellTest, NullArgumentsAreRefused) {
    char buffer[MAX_PATH] = "unchanged";
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, buffer));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(SHGetDesktopFolder(nullptr), E_INVALIDARG);
    EXPECT_EQ(SHGetMalloc(nullptr), E_INVALIDARG);
    // Freeing a null item has to be harmless.
    free_item(nullptr);
}

} // namespace
