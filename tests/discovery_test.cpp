// The five discovery probes: which registry entries lead to which offers.
#include <gtest/gtest.h>

#include "list/browser_list.h"
#include "support/browser_files.h"
#include "support/probe_keys.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::kHtmlCommand;
using vandrel::test::kMarkupCommand;
using vandrel::test::kNavigator;
using vandrel::test::kNetscape6;
using vandrel::test::kUninstall;
using vandrel::test::Sandbox;
using vandrel::test::SetString;
using vandrel::test::WriteMicrosoft;
using vandrel::test::WriteNetscape;

// GoogleTest builds a new fixture for each test, so each starts with its own Sandbox, and files
// written by one test aren't shared through it with the next.
class DiscoveryTest : public ::testing::Test {
protected:
    // Begins with an empty list, so the result holds only what the probes offered. Comparing it
    // with an expected list checks the order as well as the contents.
    BrowserPathList Discover() {
        BrowserPathList list;
        DiscoverInstalledBrowsers(list);
        return list;
    }
    Sandbox sandbox_;
};

// The baseline for the others: with no keys set nothing is listed, so what they find comes from
// the entries they write.
TEST_F(DiscoveryTest, NoKeysFindsNothing) { EXPECT_TRUE(Discover().empty()); }

TEST_F(DiscoveryTest, CommandProbesTakeTheExecutableOfTheCommandLine) {
    const std::string netscape = WriteNetscape(sandbox_, "Netscape 7/Netscp.exe");
    const std::string explorer = WriteMicrosoft(sandbox_, "Web Explorer/msweb.exe");
    // The null value name sets the default value of the key, where a shell command is kept. Both
    // commands here are quoted and followed by arguments, none of which may reach the list.
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kMarkupCommand, nullptr, "\"" + netscape + "\" -url \"%1\""), ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kHtmlCommand, nullptr, "\"" + explorer + "\" -nohome"), ERROR_SUCCESS);
    // The markup command's browser comes before the html command's.
    EXPECT_EQ(Discover(), (BrowserPathList{netscape, explorer}));
}

TEST_F(DiscoveryTest, OneExecutableFoundTwiceIsListedOnce) {
    const std::string netscape = WriteNetscape(sandbox_, "Netscape 7/Netscp.exe");
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kMarkupCommand, nullptr, "\"" + netscape + "\" -url \"%1\""), ERROR_SUCCESS);
    // Same executable but different arguments, so comparing whole command lines would list it
    // twice; duplicates must be judged by the executable.
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kHtmlCommand, nullptr, "\"" + netscape + "\" \"%1\""), ERROR_SUCCESS);
    EXPECT_EQ(Discover(), BrowserPathList{netscape});
}

TEST_F(DiscoveryTest, NavigatorInstallKeysOfferProgramNetscapeExe) {
    const std::string first = WriteNetscape(sandbox_, "Communicator/Program/netscape.exe", 4, 79);
    const std::string second = WriteNetscape(sandbox_, "Navigator Gold/Program/netscape.exe", 3, 4);
    // The value names only the install folder; the probe adds the rest, so "Communicator" leads to
    // "Communicator\Program\netscape.exe".
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNavigator) + "4.79 (en)\\Main", "Install Directory",
                             sandbox_.WinPath("Communicator")), ERROR_SUCCESS);
    // Written after the 4.79 key but listed before it, so the order in which the keys were made
    // has no part in the result.
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNavigator) + "3.04 (en)\\Main", "Install Directory",
                             sandbox_.WinPath("Navigator Gold")), ERROR_SUCCESS);
    // A version key without Main, or with an empty directory, offers nothing.
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNavigator) + "2.0\\Other", "Install Directory",
                             sandbox_.WinPath("Communicator")), ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNavigator) + "1.0\\Main", "Install Directory", ""), ERROR_SUCCESS);
    // Sub keys are walked in the registry's order: "3.04 (en)" before "4.79 (en)".
    EXPECT_EQ(Discover(), (BrowserPathList{second, first}));
}

TEST_F(DiscoveryTest, Netscape6InstallKeyJoinsTheFileNameWithoutASeparator) {
    const std::string with_backslash = WriteNetscape(sandbox_, "Netscape 6/Netscp.exe", 6, 2);
    const std::string fused = WriteNetscape(sandbox_, "Fused 6Netscp.exe", 6, 1);
    // The directory ends in a backslash, so adding "Netscp.exe" gives "Netscape 6\Netscp.exe".
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNetscape6) + "6.2 (en)\\Main", "Install Directory",
                             sandbox_.WinPath("Netscape 6\\")), ERROR_SUCCESS);
    // No backslash here: "Fused 6" and "Netscp.exe" join to "Fused 6Netscp.exe", which is the name
    // the file was given above.
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNetscape6) + "6.1 (en)\\Main", "Install Directory",
                             sandbox_.WinPath("Fused 6")), ERROR_SUCCESS);
    // The folder "Missing 6" holds Netscp.exe, but "Missing 6Netscp.exe" does not exist.
    WriteNetscape(sandbox_, "Missing 6/Netscp.exe", 6, 0);
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNetscape6) + "6.0 (en)\\Main", "Install Directory",
                             sandbox_.WinPath("Missing 6")), ERROR_SUCCESS);
    // The 6.0 key comes first in the walk and offers nothing, yet 6.1 and 6.2 are still reached: a
    // key that leads nowhere doesn't end the probe.
    EXPECT_EQ(Discover(), (BrowserPathList{fused, with_backslash}));
}

TEST_F(DiscoveryTest, UninstallEntriesNamingNetscapeOfferTheSwitchFolder) {
    const std::string browser = WriteNetscape(sandbox_, "Navigator/Program/Netscape.exe", 3, 4);
    // The log must exist, since a switch that names a missing file offers nothing. Its folder is
    // then the starting point: "Navigator" gives "Navigator\Program\Netscape.exe".
    sandbox_.WriteFile("Navigator/uninst.log", "log");
    const std::string log = sandbox_.WinPath("Navigator\\uninst.log");
    // The key name is in capitals, which shows that netscape is matched without regard to case.
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "NETSCAPE Navigator 3", "UninstallString",
                             "C:\\Windows\\nsuninst.exe -f\"" + log + "\""), ERROR_SUCCESS);
    BrowserPathList list = Discover();
    // An ASSERT rather than an EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), browser);
}

TEST_F(DiscoveryTest, UninstallStringsThatOfferNothing) {
    // Browser and log are both in place, so each case below fails for its own reason and not
    // because a file is absent; only the last one names a missing file.
    WriteNetscape(sandbox_, "Navigator/Program/Netscape.exe", 3, 4);
    sandbox_.WriteFile("Navigator/uninst.log", "log");
    const std::string log = sandbox_.WinPath("Navigator\\uninst.log");
    struct Case {
        const char* name;
        std::string command;
    };
    const Case cases[] = {
        {"Other Browser", "C:\\Windows\\nsuninst.exe -f\"" + log + "\""}, // name without "netscape"
        {"Netscape no switch", "C:\\Windows\\nsuninst.exe \"" + log + "\""},
        {"Netscape missing file", "C:\\Windows\\nsuninst.exe -f\"" + sandbox_.WinPath("Gone\\x.log") + "\""},
    };
    // All the entries are present together when discovery runs once, so a single one that offers
    // something fails the test.
    for (const Case& c : cases) {
        ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kUninstall) + c.name, "UninstallString", c.command), ERROR_SUCCESS);
    }
    EXPECT_TRUE(Discover().empty());
}

TEST_F(DiscoveryTest, LowerCaseSwitchWinsWhereverItStands) {
    const std::string right = WriteNetscape(sandbox_, "Right/Program/Netscape.exe", 4, 50);
    WriteNetscape(sandbox_, "Wrong/Program/Netscape.exe", 4, 50);
    sandbox_.WriteFile("Right/r.log", "log");
    sandbox_.WriteFile("Wrong/w.log", "log");
    // The capital switch comes first in the text, but the lower-case one decides. Both folders
    // hold a log and a browser, so the path that comes back tells which switch was followed.
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "Netscape Communicator", "UninstallString",
                             "nsuninst.exe -F\"" + sandbox_.WinPath("Wrong\\w.log") + "\" -f\"" +
                                 sandbox_.WinPath("Right\\r.log") + "\""), ERROR_SUCCESS);
    EXPECT_EQ(Discover(), BrowserPathList{right});
}

TEST_F(DiscoveryTest, SwitchInsideAFolderNameCounts) {
    // "-f" inside "my-folder" is taken as the switch: what follows it, "older\x.log",
    // is a relative path that names no file, so nothing is offered.
    WriteNetscape(sandbox_, "my-folder/Program/Netscape.exe", 4, 50);
    // The log and the browser both exist, so the empty result comes from how the text is cut and
    // not from a missing file.
    sandbox_.WriteFile("my-folder/x.log", "log");
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "Netscape 4", "UninstallString",
                             sandbox_.WinPath("my-folder\\x.log")), ERROR_SUCCESS);
    EXPECT_TRUE(Discover().empty());
}

} // namespace
