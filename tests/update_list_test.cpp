// UpdateList: refusals, moves to the front, appends in the long form, and hostile candidates.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "support/path_text.h"
#include "support/sandbox.h"
#include "vandrel.h"

namespace {

using vandrel::test::MakeBrowserExe;
using vandrel::test::MakeExeWithoutVersion;
using vandrel::test::Sandbox;
using vandrel::test::SystemShortPath;
using vandrel::test::Lower;
using vandrel::test::Upper;

using Entries = std::vector<std::string>;

// Checks what one offered path or command does to a browser list: an accepted new browser goes to
// the back in its long form, a known one moves to the front with its stored text, and a refused
// candidate changes nothing. The fixture writes executables with chosen version data into a
// sandbox, so UpdateList has real files to examine. Comparing the whole list also reveals entries
// that were lost, doubled or reordered along the way.
Entries entries(const BrowserPathList& list) { return Entries(list.begin(), list.end()); }

BrowserPathList list_of(const Entries& paths) { return BrowserPathList(paths.begin(), paths.end()); }

class UpdateListTest : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are initialised in declaration order and each
    // one writes its file through the sandbox.
    Sandbox sandbox;
    const std::string browser = sandbox.WriteFile("Program Files/Web/Run.exe", MakeBrowserExe("Netscape", 6, 2));
    // "Program Data" and "Program Files" share their first six letters and the rest of the path,
    // so their short forms can be told apart only by what follows those letters.
    const std::string other = sandbox.WriteFile("Program Data/Web/Run.exe", MakeBrowserExe("Microsoft Corporation", 6, 0));
    const std::string third = sandbox.WriteFile("Web/nav.exe", MakeBrowserExe("Netscape Communications", 4, 61));
};

TEST_F(UpdateListTest, NewBrowserIsAppendedInItsLongForm) {
    // Offered as its lower-cased short path, the browser comes back long, as spelled on disk.
    for (const std::string& offered : {browser, Lower(SystemShortPath(browser)), Upper(browser),
                                       "\"" + Lower(browser) + "\" -new %1"}) {
        // A fresh list for each spelling, so every one of them has to be accepted as new and not
        // found as an entry left by the one before.
        BrowserPathList list;
        UpdateList(list, offered.c_str());
        EXPECT_EQ(entries(list), Entries{browser}) << offered;
        ASSERT_EQ(list.size(), 1u);
        // The two lengths differ if the entry holds a NUL, as it would if a whole fixed-size
        // buffer had been copied into it.
        EXPECT_EQ(list.front().size(), std::strlen(list.front().c_str())) << "padded entry";
    }
}

TEST_F(UpdateListTest, NewBrowserGoesToTheBackAfterStaleEntries) {
    const std::string stale = sandbox.WriteFile("Old/Run.exe", MakeBrowserExe("Netscape", 6, 0));
    BrowserPathList list = list_of({stale, browser});
    // Removed only after its path is in the list, so the entry now names no file. It must keep its
    // place and must not stop the new browser from being appended.
    std::filesystem::remove(sandbox.HostPath("Old/Run.exe"));
    UpdateList(list, other.c_str());
    EXPECT_EQ(entries(list), (Entries{stale, browser, other}));
}

TEST_F(UpdateListTest, KnownBrowserMovesToTheFrontWithItsStoredText) {
    const std::string short_form = SystemShortPath(browser);
    // An empty short form would turn some of the spellings below into empty candidates, and the
    // failures would point at the wrong cause.
    ASSERT_FALSE(short_form.empty());
    for (const std::string& offered : {browser, short_form, Lower(short_form), Upper(browser),
                                       "\"" + browser + "\" -url \"x y\"", "\"" + Upper(short_form) + "\""}) {
        // The browser starts at the back so that the move is visible; the two entries it passes
        // keep their order.
        BrowserPathList list = list_of({other, third, browser});
        UpdateList(list, offered.c_str());
        EXPECT_EQ(entries(list), (Entries{browser, other, third})) << offered;
    }
    // The stored spelling moves unchanged, whatever the offered spelling.
    BrowserPathList list = list_of({other, short_form});
    UpdateList(list, browser.c_str());
    EXPECT_EQ(entries(list), (Entries{short_form, other}));
}

TEST_F(UpdateListTest, FirstEntryOfferedAgainLeavesTheList) {
    // The match is already in front, so a correct move changes nothing, and a second copy would
    // show as a third entry.
    BrowserPathList list = list_of({browser, other});
    UpdateList(list, browser.c_str());
    EXPECT_EQ(entries(list), (Entries{browser, other}));
}

TEST_F(UpdateListTest, OnlyTheNearerOfTwoSpellingsMoves) {
    const std::string short_form = SystemShortPath(browser);
    // Entries 1 and 3 name the same file. The offered text is closest to entry 3, yet entry 1
    // moves: the search goes by file from the front and stops at the first match. The other
    // spelling stays where it was and is not merged.
    BrowserPathList list = list_of({other, browser, third, short_form});
    UpdateList(list, Lower(short_form).c_str());
    EXPECT_EQ(entries(list), (Entries{browser, other, third, short_form}));
}

TEST_F(UpdateListTest, SameNewBrowserTwiceIsAppendedOnceThenMoved) {
    BrowserPathList list = list_of({other});
    // The first call gives {other, browser}; the second finds the browser at the back and moves it
    // to the front.
    UpdateList(list, browser.c_str());
    UpdateList(list, browser.c_str());
    EXPECT_EQ(entries(list), (Entries{browser, other}));
}

TEST_F(UpdateListTest, NamesSharingTheirFirstSixLettersAreTwoBrowsers) {
    BrowserPathList list;
    UpdateList(list, browser.c_str());
    // If only the shared start of the short names were compared, this call would take the other
    // browser for the first and append nothing.
    UpdateList(list, other.c_str());
    EXPECT_EQ(entries(list), (Entries{browser, other}));
}

TEST_F(UpdateListTest, NonBrowsersAndOldExplorerAreRefused) {
    // The tool has the version 6, 0 that is accepted with "Microsoft Corporation", so its version
    // is not the obstacle. The next two have accepted names with versions outside the accepted
    // range, and the last two files have no version data.
    const std::string tool = sandbox.WriteFile("Tools/tool.exe", MakeBrowserExe("Acme Tools", 6, 0));
    const std::string old_explorer = sandbox.WriteFile("Old/Explore.exe", MakeBrowserExe("Microsoft Corporation", 4, 40));
    const std::string netscape_9 = sandbox.WriteFile("Nine/Nav.exe", MakeBrowserExe("Netscape", 9, 0));
    const std::string plain = sandbox.WriteFile("Plain/plain.exe", MakeExeWithoutVersion());
    const std::string text = sandbox.WriteFile("Plain/readme.txt", "not an executable");
    for (const std::string& offered : {tool, old_explorer, netscape_9, plain, text}) {
        BrowserPathList list = list_of({browser});
        UpdateList(list, offered.c_str());
        EXPECT_EQ(entries(list), Entries{browser}) << offered;
    }
}

TEST_F(UpdateListTest, FileNameRuleSeesTheLowerCasedKey) {
    // Neither file has version data, so only the file name can decide between them.
    const std::string capital = sandbox.WriteFile("Nav/Netscp.exe", MakeExeWithoutVersion());
    const std::string six = sandbox.WriteFile("Nav/netscp6.exe", MakeExeWithoutVersion());
    BrowserPathList list;
    UpdateList(list, capital.c_str());
    // Checked before the second call, so the entry found later can come only from netscp6.exe.
    EXPECT_TRUE(list.empty());
    UpdateList(list, six.c_str());
    EXPECT_EQ(entries(list), Entries{six});
}

TEST_F(UpdateListTest, CandidatesNamingNoBrowserFileLeaveTheList) {
    // Writing the inner file creates a folder whose name ends in .exe; the extension alone must
    // not make it a browser.
    sandbox.WriteFile("Folder.exe/inner.txt", "x");
    // On disk the name has an e with acute accent, which the library's ANSI paths spell as the
    // single byte \xe9. The candidates below with other bytes there therefore name a different
    // folder.
    sandbox.WriteFile("Caf\xc3\xa9/Run.exe", MakeBrowserExe("Netscape", 6, 0));
    const std::vector<std::string> candidates = {
        "",
        sandbox.WinPath("Missing/Run.exe"),
        browser + " -new",                                  // unquoted with arguments
        sandbox.WinPath("Program Files/Web/Run.exe \"%1\""), // cut inside the path
        "\"",
        "\"\"",
        "\"\"\"",
        " \"" + browser + "\"",
        sandbox.WinPath("Folder.exe"),                      // a folder offered as a browser
        sandbox.WinPath("Folder.exe\\"),
        sandbox.WinPath("Caf\xc3\xa9\\Run.exe"),            // UTF-8 bytes are not the ANSI name
        sandbox.WinPath("Caf\x81\\Run.exe"),
        browser + std::string(300, ' ') + "x",
        "\"" + sandbox.WinPath(std::string(300, 'a')) + "\"",
        sandbox.WinPath(std::string(40000, 'a')),
        std::string(40000, '"'),
        std::string(33000, '\\'),
        "C:" + std::string(300, '\\'),
        "C:\\",
        std::string("\xff\xfe\x80", 3),
    };
    for (const std::string& candidate : candidates) {
        // A new list for each candidate keeps one wrong acceptance from affecting those after it.
        BrowserPathList list = list_of({browser, other});
        UpdateList(list, candidate.c_str());
        // Some candidates are 40000 bytes long, so the failure message shows only their start.
        EXPECT_EQ(entries(list), (Entries{browser, other})) << candidate.substr(0, 80);
    }
}

TEST_F(UpdateListTest, AnsiNameIsAppendedInTheCodePage) {
    sandbox.WriteFile("Caf\xc3\xa9/Run.exe", MakeBrowserExe("Netscape", 6, 0));
    // The same file as above, now spelled with the ANSI byte.
    const std::string ansi = sandbox.WinPath("Caf\xe9\\Run.exe");
    BrowserPathList list;
    UpdateList(list, Upper(ansi).c_str());
    // Offered in upper case, the entry comes back with the case used on disk.
    EXPECT_EQ(entries(list), Entries{ansi});
}

TEST_F(UpdateListTest, DotsAndDoubledSeparatorsNameTheSameBrowser) {
    // The short form keeps these spellings, the shell's long form does not:
    // the browser is appended once, in its long form, or its entry moves.
    for (const std::string& offered :
         {sandbox.WinPath("Program Files\\.\\Web\\Run.exe"), sandbox.WinPath("Program Files\\Web\\..\\Web\\Run.exe"),
          sandbox.WinPath("Program Files\\..\\Program Files\\Web\\Run.exe"),
          sandbox.WinPath("Program Files\\\\Web\\Run.exe"), "\"" + sandbox.WinPath("Program Files\\Web\\\\Run.exe") + "\" -x",
          sandbox.WinPath() + "Program Files/Web//Run.exe", Lower(SystemShortPath(sandbox.WinPath("Program Files\\.\\Web\\Run.exe")))}) {
        // Starting empty, the first call must append the long form and the second must recognise
        // it. Had the offered spelling been stored or compared as it stands, the second result
        // would differ.
        BrowserPathList list;
        UpdateList(list, offered.c_str());
        EXPECT_EQ(entries(list), Entries{browser}) << offered;
        UpdateList(list, offered.c_str());
        EXPECT_EQ(entries(list), Entries{browser}) << offered;
        // Here the browser is in the middle, so recognising the odd spelling shows as a move to
        // the front and not as a fourth entry.
        BrowserPathList known = list_of({other, browser, third});
        UpdateList(known, offered.c_str());
        EXPECT_EQ(entries(known), (Entries{browser, other, third})) << offered;
    }
}

TEST_F(UpdateListTest, LongFormOf259BytesMayBeCutAndIsNotAppended) {
    // The shell cuts long forms at 259 bytes and reports success: one of 258
    // bytes is whole, one of 259 may not be.
    const std::size_t room = sandbox.WinPath().size() + std::strlen("\\Run.exe");
    for (const std::size_t length : {std::size_t{258}, std::size_t{259}}) {
        const std::string folder = std::string(length - room - 1, 'f') + (length == 258 ? "8" : "9");
        const std::string path = sandbox.WriteFile(folder + "/Run.exe", MakeBrowserExe("Netscape", 6, 0));
        // Confirms the sum before the outcome is made to depend on a single byte.
        ASSERT_EQ(path.size(), length);
        BrowserPathList list;
        // Offering the short path keeps the candidate itself well under the limit, so only the
        // length of the long form separates the two cases.
        UpdateList(list, Lower(SystemShortPath(path)).c_str());
        EXPECT_EQ(entries(list), length == 258 ? Entries{path} : Entries{}) << length;
    }
}

TEST_F(UpdateListTest, LongFormPastTheBufferIsNotAppended) {
    // Long folder names with short forms of eight characters: the short path
    // stays far below 260 while the long one passes it.
    const std::string name(60, 'n');
    std::string root = sandbox.WinPath();
    // WinPath ends in a backslash, and the loop adds its own before each name.
    root.pop_back();
    std::string short_path = SystemShortPath(root);
    std::string relative;
    // Four names of 60 letters with their separators take 244 bytes and "Run.exe" 7 more, so the
    // sandbox root in front carries the long form past 260.
    for (int i = 0; i < 4; ++i) {
        relative += name + "/";
        sandbox.MakeDir(relative);
        // Each level is shortened from the short form of the one above: the
        // long form is too long for the ANSI calls.
        short_path = SystemShortPath(short_path + "\\" + name);
        ASSERT_FALSE(short_path.empty());
    }
    sandbox.WriteFile(relative + "Run.exe", MakeBrowserExe("Netscape", 6, 0));
    const std::string candidate = Lower(short_path + "\\Run.exe");
    // The file must be reachable by its short path; otherwise the list would stay unchanged merely
    // because the file was missing.
    ASSERT_EQ(_access(candidate.c_str(), 0), 0);
    // Rules out the candidate's own length as the reason for the refusal.
    ASSERT_LT(candidate.size(), 100u);
    BrowserPathList list = list_of({browser});
    UpdateList(list, candidate.c_str());
    EXPECT_EQ(entries(list), Entries{browser});
}

} // namespace
