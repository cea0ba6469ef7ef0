// A real wineserver running for the prefix keeps the registry in memory and would
// overwrite outside changes: every write is refused with the error box, nothing on
// disk changes, and reads go on. Once the server is stopped, writes work again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hive_check.h"
#include "list/browser_list.h"
#include "support/registry.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::reliability::BoxCounter;
using vandrel::reliability::ReadBytes;
using vandrel::reliability::ReadStoredList;
using vandrel::test::Sandbox;

// Runs wineserver for the prefix, with the given temporary folder when one is given.
int wineserver(const std::filesystem::path& prefix, const std::string& tmpdir, const char* option) {
    const std::string command = (tmpdir.empty() ? std::string() : "TMPDIR='" + tmpdir + "' ") + "WINEPREFIX='" +
                                prefix.string() + "' WINEDEBUG=-all wineserver " + option + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// A persistent wineserver for the prefix while it lives; stopped with -k (which waits for it).
class RunningWineserver {
public:
    RunningWineserver(std::filesystem::path prefix, std::string tmpdir)
        : prefix_(std::move(prefix)), tmpdir_(std::move(tmpdir)) {
        started_ = wineserver(prefix_, tmpdir_, "-p") == 0;
    }
    ~RunningWineserver() { Stop(); }
    RunningWineserver(const RunningWineserver&) = delete;
    RunningWineserver& operator=(const RunningWineserver&) = delete;
    bool Started() const { return started_; }
    void Stop() {
        if (started_) wineserver(prefix_, tmpdir_, "-k");
        started_ = false;
    }

private:
    std::filesystem::path prefix_;
    std::string tmpdir_;
    bool started_ = false;
};

// The server started with our temporary folder, or with another one than ours (then it is
// found by its lock, wherever its folder is).
void WritesAreRefusedWhileAServerRuns(bool other_tmpdir) {
    Sandbox box;
    std::string tmpdir;
    if (other_tmpdir) {
        tmpdir = box.HostPath("server-tmp").string();
        std::filesystem::create_directories(tmpdir);
    }
    ASSERT_EQ(vandrel::test::SetString(HKEY_CURRENT_USER, "Software\\Other", "keep", "kept"), ERROR_SUCCESS);
    const std::vector<std::string> stored = {"C:\\One\\one.exe", "C:\\Two\\two.exe"};
    BrowserPathList old_list(stored.begin(), stored.end());
    SaveBrowserPathList(old_list);
    ASSERT_EQ(ReadStoredList(), stored);
    const std::filesystem::path user_reg = box.Prefix() / "user.reg";
    const std::string before = ReadBytes(user_reg);

    RunningWineserver server(box.Prefix(), tmpdir);
    ASSERT_TRUE(server.Started());
    {
        BoxCounter boxes;
        EXPECT_FALSE(WriteRegString("Software\\Other", "keep", HKEY_CURRENT_USER, "changed"));
        EXPECT_FALSE(WriteRegString("Software\\New", "value", HKEY_CURRENT_USER, "new"));
        EXPECT_EQ(boxes.Boxes(), 2);
        BrowserPathList new_list = {"C:\\A\\a.exe", "C:\\B\\b.exe", "C:\\C\\c.exe"};
        SaveBrowserPathList(new_list);
        EXPECT_EQ(boxes.Boxes(), 5) << "one box per value of the save";

        EXPECT_TRUE(ReadBytes(user_reg) == before) << "the file changed while the server ran";
        EXPECT_EQ(ReadStoredList(), stored);
        EXPECT_EQ(ReadRegString("Software\\Other", "keep", HKEY_CURRENT_USER, "gone"), "kept");
        EXPECT_EQ(ReadRegString("Software\\New", "value", HKEY_CURRENT_USER, "absent"), "absent");
    }
    // The folder beside the hive holds no leftovers of the refused writes.
    for (const auto& entry : std::filesystem::directory_iterator(box.Prefix())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    server.Stop();
    BoxCounter boxes;
    EXPECT_TRUE(WriteRegString("Software\\New", "value", HKEY_CURRENT_USER, "new"));
    EXPECT_EQ(ReadRegString("Software\\New", "value", HKEY_CURRENT_USER, "absent"), "new");
    EXPECT_EQ(boxes.Boxes(), 0);
}

TEST(Wineserver, WritesAreRefusedWithTheBoxNothingChangesAndReadsWork) {
    if (std::system("command -v wineserver >/dev/null 2>&1") != 0) GTEST_SKIP() << "no wineserver here";
    WritesAreRefusedWhileAServerRuns(false);
}

TEST(Wineserver, AServerStartedWithAnotherTemporaryFolderIsFoundToo) {
    if (std::system("command -v wineserver >/dev/null 2>&1") != 0) GTEST_SKIP() << "no wineserver here";
    WritesAreRefusedWhileAServerRuns(true);
}

} // namespace
