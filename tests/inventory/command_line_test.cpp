// Command lines and icon values to executable paths, as people write them; nothing relative, nothing searched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/command_line.h"

namespace {

using namespace vandrel::inventory;

// Passes registry-style command lines and icon values through CommandLinePath and checks the path
// that comes out. Text goes in as UTF-8, is converted to wide units for the call, and is converted
// back for comparison where a path is expected. The three tests cover lines that yield a path,
// lines that must yield an empty string, and very long input, where the length of the path counts
// and not that of the line.
TEST(CommandLinePathTest, CutsTheExecutableOut) {
    struct Case {
        const char* text;
        const char* path;
    };
    // A quoted path ends at its closing quote, and blanks inside the quotes are trimmed. An
    // unquoted one ends at the first ".exe" that closes a word, so spaces in folder names survive
    // without quotes. What follows is dropped, be it arguments, an icon index or an attached
    // quote. Slashes and letter case come back as written.
    const std::vector<Case> cases = {
        {"\"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\" --single-argument %1",
         "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"},
        {"\"C:\\Program Files\\Mozilla Firefox\\firefox.exe\" -osint -url \"%1\"",
         "C:\\Program Files\\Mozilla Firefox\\firefox.exe"},
        {"C:\\Program Files\\Internet Explorer\\iexplore.exe", "C:\\Program Files\\Internet Explorer\\iexplore.exe"},
        {"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE -nohome", "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
        {"C:\\Program Files\\Web\\browser.exe,0", "C:\\Program Files\\Web\\browser.exe"},
        {"\"C:\\Program Files\\Web\\browser.exe\",-101", "C:\\Program Files\\Web\\browser.exe"},
        {"C:\\Web\\browser.exe\"%1\"", "C:\\Web\\browser.exe"},
        {"  \t\"  C:\\Web\\b.exe  \" x", "C:\\Web\\b.exe"},
        {"\"C:\\Web\\b.exe", "C:\\Web\\b.exe"},                                    // no closing quote
        {"C:\\Web.exe files\\b.exe", "C:\\Web.exe"},                                // the first word-ending .exe
        {"C:\\Web\\b.exeother\\c.exe -x", "C:\\Web\\b.exeother\\c.exe"},            // .exe inside a word is no end
        {"C:\\Web\\browser.bin,3", "C:\\Web\\browser.bin"},                         // no .exe: icon index cut
        {"C:\\Web\\browser.bin --flag", "C:\\Web\\browser.bin"},                    // no .exe: first word
        {"c:/web/b.exe", "c:/web/b.exe"},
        {"\\\\server\\share\\b.exe", "\\\\server\\share\\b.exe"},                    // UNC
        {"C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\b.exe", "C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\b.exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(CommandLinePath(FromUtf8(c.text))), c.path) << c.text;
}

TEST(CommandLinePathTest, GivesNothingForWhatIsNoAbsoluteFilePath) {
    // "C:b.exe" has a drive but depends on that drive's current folder, and "1:" is no drive
    // letter. The literal with the control byte is split in two because the hex escape would
    // otherwise take in the "b" that follows.
    for (const char* text : {
             "", "   ", "\"\"", "\"", "chrome.exe", "chrome.exe --single-argument %1",  // a bare name: no PATH search
             "Google\\Chrome\\chrome.exe", "\\Web\\b.exe", "C:b.exe", "%ProgramFiles%\\b.exe",  // relative, unexpanded
             "\\\\.\\pipe\\b.exe", "\\\\?\\C:\\b.exe", "\\\\\\b.exe",                        // devices, raw paths
             "C:\\Web\\*.exe", "C:\\Web\\b?.exe", "C:\\Web\\<b>.exe", "C:\\Web\\a|b.exe",    // wildcards, pipes
             "C:\\Web\\b.exe:stream", "\"C:\\Web\\\x01" "b.exe\"",                           // streams, control bytes
             ",0", "1:\\b.exe"}) {
        EXPECT_EQ(CommandLinePath(FromUtf8(text)), WideString()) << text;
    }
}

TEST(CommandLinePathTest, LongLinesAreCutOrRefusedWhole) {
    // These 102,400 units exceed the roughly 32,767 that a Windows path can have, so the same
    // filler serves as harmless arguments and as an impossible path.
    const WideString arguments(100 * 1024, 'a');
    EXPECT_EQ(CommandLinePath(Wide("\"C:\\Web\\b.exe\" ") + arguments), Wide("C:\\Web\\b.exe"));
    // Without quotes the path still ends at ".exe", before the long tail is reached.
    EXPECT_EQ(CommandLinePath(Wide("C:\\Web\\b.exe ") + arguments), Wide("C:\\Web\\b.exe"));
    EXPECT_EQ(CommandLinePath(Wide("C:\\") + arguments + Wide(".exe")), WideString());  // longer than any path
    // Quotes do not lift the limit: 40,003 units are refused and not cut to a shorter path that
    // would name another file.
    EXPECT_EQ(CommandLinePath(Wide("\"C:\\") + WideString(40000, 'a') + Wide("\" -x")), WideString());
}

} // namespace
