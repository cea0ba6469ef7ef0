// GetShortExePath: command lines cut to their executable, the short form from the system, and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "support/exe_path.h"
#include "support/path_text.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::Sandbox;
using vandrel::test::SystemShortPath;
using vandrel::test::Lower;
using vandrel::test::Upper;

std::string exe_path(const std::string& text) { return std::string(GetShortExePath(text.c_str())); }

class ExePathTest : public ::testing::Test {
protected:
    Sandbox sandbox;
    const std::string spaced = sandbox.WriteFile("Program Files/Web/run.exe", "x");
    const std::string plain = sandbox.WriteFile("Web/run.exe", "x");
    const std::string spaced_short = SystemShortPath(spaced);
    const std::string plain_short = SystemShortPath(plain);
};

TEST_F(ExePathTest, CommandLinesGiveTheShortFormOfTheirExecutable) {
    ASSERT_FALSE(spaced_short.empty());
    ASSERT_FALSE(plain_short.empty());
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\"" + spaced + "\" -url", spaced_short},               // quoted, then an argument
        {"\"  " + spaced + "  \"", spaced_short},                 // white space inside the quotes
        {"\"\t" + spaced + "\r\n\"", spaced_short},
        {"\"" + spaced, spaced_short},                            // no closing quote: the rest, trimmed
        {"\"" + spaced + "  ", spaced_short},
        {plain + " \"%1\"", plain_short},                         // unquoted, then a quoted argument
        {spaced + " \"%1\"", ""},                                 // cut inside the path
        {" \"" + plain + "\"", ""},                               // cut at a leading space: nothing left
        {plain + " -url", ""},                                    // unquoted with arguments: taken whole
        {spaced, spaced_short},                                   // unquoted with spaces, no arguments
        {"\"\"", ""},
        {"\"", ""},
        {"\"\"\"", ""},
        {"\"\" " + plain, ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exe_path(c.text), c.expected) << c.text;
    }
}

TEST_F(ExePathTest, NullIsTheEmptyText) { EXPECT_TRUE(GetShortExePath(nullptr).IsEmpty()); }

TEST_F(ExePathTest, AnySpellingOfTheFileGivesOneKey) {
    const std::string key = Lower(spaced_short);
    for (const std::string& text : {Upper(spaced), Lower(spaced), spaced_short, Lower(spaced_short),
                                    "\"" + Upper(spaced_short) + "\" /new"}) {
        EXPECT_EQ(Lower(exe_path(text)), key) << text;
    }
}

TEST_F(ExePathTest, NamesSharingTheirFirstSixLettersStayApart) {
    const std::string data = sandbox.WriteFile("Program Data/Web/run.exe", "x");
    const std::string data_short = exe_path(data);
    ASSERT_FALSE(data_short.empty());
    // Each lower-cased short form names its own file again.
    EXPECT_EQ(Lower(exe_path(Lower(data_short))), Lower(data_short));
    EXPECT_EQ(Lower(exe_path(Lower(spaced_short))), Lower(spaced_short));
    EXPECT_NE(Lower(data_short), Lower(spaced_short));
}

TEST_F(ExePathTest, FolderGivesItsShortForm) {
    const std::string folder = sandbox.WinPath("Program Files");
    EXPECT_FALSE(exe_path(folder).empty());
    EXPECT_EQ(exe_path(folder), SystemShortPath(folder));
}

TEST_F(ExePathTest, AnsiBytesAboveAsciiNameTheUtf8File) {
    sandbox.WriteFile("Caf\xc3\xa9/run.exe", "x");
    const std::string path = sandbox.WinPath("Caf\xe9\\run.exe");
    const std::string short_form = exe_path(path);
    ASSERT_FALSE(short_form.empty());
    EXPECT_EQ(Lower(exe_path(Lower(short_form))), Lower(short_form));
    EXPECT_EQ(exe_path(sandbox.WinPath("Caf\xc9\\RUN.EXE")), short_form);  // E9 and C9 differ in case only
}

TEST_F(ExePathTest, DotAndDotDotNameTheFile) {
    for (const std::string& text : {sandbox.WinPath("Web\\.\\run.exe"), sandbox.WinPath("Web\\..\\Web\\run.exe")}) {
        const std::string short_form = exe_path(text);
        EXPECT_FALSE(short_form.empty()) << text;
        EXPECT_FALSE(exe_path(Lower(short_form)).empty()) << text;
    }
    EXPECT_EQ(exe_path(sandbox.WinPath("Web\\..\\run.exe")), "");
}

// The sandbox folder in its short form, then 8.3 folders and a file, so that
// the short form has exactly the length asked for.
std::string short_path_of_length(const Sandbox& sandbox, std::size_t length) {
    std::string root = sandbox.WinPath();
    root.pop_back();
    const std::string root_short = SystemShortPath(root);
    std::string relative;
    std::size_t remaining = length - root_short.size();
    int folder = 0;
    while (remaining > 10) {
        const std::string name = "d" + std::to_string(1000000 + folder++);  // 8 characters
        relative += name + "/";
        remaining -= 9;
    }
    const std::size_t name_length = remaining - 1;
    const std::string file = name_length <= 8 ? std::string(name_length, 'f')
                                              : std::string(name_length - 4, 'f') + ".exe";
    sandbox.WriteFile(relative + file, "x");
    std::string path = root_short + "\\" + relative + file;
    for (char& c : path) if (c == '/') c = '\\';
    return path;
}

TEST_F(ExePathTest, ShortFormOf259CharactersComesWhole) {
    const std::string path = short_path_of_length(sandbox, 259);
    ASSERT_EQ(path.size(), 259u);
    EXPECT_EQ(exe_path(path), path);
    EXPECT_EQ(exe_path("\"" + path + "\" -x"), path);
}

TEST_F(ExePathTest, PathOf260CharactersGivesTheEmptyText) {
    const std::string path = short_path_of_length(sandbox, 260);
    ASSERT_EQ(path.size(), 260u);
    EXPECT_EQ(exe_path(path), "");
}

TEST_F(ExePathTest, ShortFormLongerThanTheBufferGivesTheEmptyText) {
    // Names of five characters with spaces get short names of seven or more,
    // so a long path below 260 has a short form above it.
    std::string relative;
    while (sandbox.WinPath(relative + "a b c/run.exe").size() < 259) relative += "a b c/";
    const std::string path = sandbox.WriteFile(relative + "run.exe", "x");
    ASSERT_LT(path.size(), 260u);
    EXPECT_EQ(exe_path(path), "");
    EXPECT_EQ(exe_path("\"" + path + "\""), "");
}

// Relative paths are left out: Windows resolves them against the current folder.
TEST_F(ExePathTest, OverlongAndHostileTextGivesTheEmptyText) {
    const std::vector<std::string> texts = {
        plain + std::string(300, 'x'),
        sandbox.WinPath(std::string(300, 'a')),
        "\"" + sandbox.WinPath(std::string(40000, 'a')) + "\"",
        std::string(40000, '\\'),
        std::string(40000, '"'),
        "C:" + std::string(20000, '\\') + "Web",
        "\"" + std::string(5000, ' '),
        std::string("\x80\x81\xff\xfe", 4),
        "C:\\\xff\xfe\\run.exe",
        "\\\\server\\share\\run.exe",
        "C:run.exe",
        "?:\\run.exe",
        "C:\\*",
        sandbox.WinPath("Web\\run?.exe"),
    };
    for (const std::string& text : texts) {
        const KString result = GetShortExePath(text.c_str());
        EXPECT_LT(std::string(result).size(), static_cast<std::size_t>(MAX_PATH)) << text.substr(0, 80);
        EXPECT_TRUE(result.IsEmpty()) << text.substr(0, 80) << " gave " << static_cast<const char*>(result);
    }
}

} // namespace
