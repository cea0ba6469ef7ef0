// The check of the hive files at the start of each walk: kept by watches while nothing
// happens to them, so that what another process does before a walk is still seen by it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32_api.h"
#include "support/fault_injection.h"
#include "support/registry.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using vandrel::test::Call;

const std::string kMachineHeader =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n";
const std::string kUserHeader =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n";

// Each file holds its value and a key "O"; the changes below rename that key to "N".
std::string MachineText(const std::string& value) {
    return kMachineHeader + "\n[Software\\\\M] 1\n\"v\"=\"" + value + "\"\n\n[Software\\\\O] 1\n";
}
std::string UserText(const std::string& value) {
    return kUserHeader + "\n[Software\\\\U] 1\n\"v\"=\"" + value + "\"\n\n[Software\\\\O] 1\n";
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value "1" made "2" and the key "O" made "N": the same size.
std::string Changed(std::string text) {
    text[text.find("1\"\n")] = '2';
    text[text.find("\\\\O]") + 2] = 'N';
    return text;
}

// Rewrites the file in place with the same size; its time of change a second later (a
// file system's clock may not tell the rewrite from the last one by itself).
void ChangeInPlace(const fs::path& file) {
    struct stat before = {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    WriteText(file, Changed(ReadText(file)));
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct Hives {
    HKEY root;
    const char* key;
    const char* file;
    char mark;
};
const Hives kMachine = {HKEY_LOCAL_MACHINE, "Software\\M", "system.reg", 'm'};
const Hives kUser = {HKEY_CURRENT_USER, "Software\\U", "user.reg", 'u'};

// One open from the root: a single look at the file.
bool Opens(const Hives& hives, const char* key) {
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(hives.root, key, 0, KEY_READ, &opened);
    if (status == ERROR_SUCCESS) RegCloseKey(opened);
    return status == ERROR_SUCCESS;
}

std::string Value(const Hives& hives) {
    const KString value = ReadRegString(hives.key, "v", hives.root, "none");
    return static_cast<const char*>(value);
}

// Each case in a prefix of its own.
class HiveFileWatchTest : public ::testing::Test {
protected:
    void TearDown() override { setenv("VANDREL_PREFIX", sandbox_.Prefix().c_str(), 1); }
    // The prefix at folder, its files written and both read once.
    fs::path NewPrefix(const fs::path& folder) {
        fs::create_directories(folder);
        WriteText(folder / "system.reg", MachineText("m1"));
        WriteText(folder / "user.reg", UserText("u1"));
        setenv("VANDREL_PREFIX", folder.c_str(), 1);
        EXPECT_EQ(Value(kMachine), "m1");
        EXPECT_EQ(Value(kUser), "u1");
        return folder;
    }

    vandrel::test::Sandbox sandbox_;
};

// A design guard: once both files were looked at, walks take no stat while nothing
// happens to them; then a change is seen by the next walk.
TEST_F(HiveFileWatchTest, WalksOfUnchangedFilesTakeNoStatAndTheNextOneAfterAChangeSeesIt) {
    const fs::path prefix = NewPrefix(sandbox_.Prefix() / "guard");
    {
        vandrel::test::FaultInjection counting;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Value(kMachine), "m1");
            EXPECT_EQ(Value(kUser), "u1");
        }
        EXPECT_EQ(counting.Count(Call::stat), 0) << counting.Summary();
    }
    for (const Hives* hives : {&kMachine, &kUser}) {
        SCOPED_TRACE(hives->file);
        ChangeInPlace(prefix / hives->file);
        EXPECT_TRUE(Opens(*hives, "Software\\N"));
        EXPECT_EQ(Value(*hives), std::string(1, hives->mark) + "2");
    }
}

TEST_F(HiveFileWatchTest, WhatAnotherProcessDoesBeforeAWalkIsSeenByIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& prefix, const fs::path& file)> change;
        const char* expected; // the value then read ("2": the changed one); null: no key
    };
    const auto rename_way = [](const fs::path& moved) {
        const fs::path aside = moved.string() + ".old";
        fs::rename(moved, aside);
        fs::copy(aside, moved, fs::copy_options::recursive);
    };
    const Case cases[] = {
        {"rewritten in place, longer",
         [](const fs::path&, const fs::path& file) {
             std::string text = Changed(ReadText(file));
             text.insert(text.find("2\"\n"), "0");
             WriteText(file, text);
         },
         "02"},
        {"rewritten in place, same size", [](const fs::path&, const fs::path& file) { ChangeInPlace(file); }, "2"},
        {"appended to",
         [](const fs::path&, const fs::path& file) {
             const std::string text = ReadText(file);
             const char mark = text[text.find("1\"\n") - 1];
             std::ofstream out(file, std::ios::binary | std::ios::app);
             out << "\n[Software\\\\" << (mark == 'm' ? 'M' : 'U') << "] 2\n\"v\"=\"" << mark << "3\"\n";
             out << "\n[Software\\\\N] 1\n";
         },
         "3"},
        {"written through another name of the file",
         [](const fs::path& prefix, const fs::path& file) {
             const fs::path other = prefix.parent_path() / (prefix.filename().string() + "-link");
             fs::create_hard_link(file, other);
             const std::string text = Changed(ReadText(other));
             std::fstream out(other, std::ios::binary | std::ios::in | std::ios::out);
             out << text;
         },
         "2"},
        {"replaced by rename, same size and times",
         [](const fs::path&, const fs::path& file) {
             struct stat before = {};
             stat(file.c_str(), &before);
             const fs::path temp = file.string() + ".new";
             WriteText(temp, Changed(ReadText(file)));
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             utimensat(AT_FDCWD, temp.c_str(), times, 0);
             fs::rename(temp, file);
         },
         "2"},
        {"deleted", [](const fs::path&, const fs::path& file) { fs::remove(file); }, nullptr},
        {"the prefix folder moved and a copy put in its place",
         [rename_way](const fs::path& prefix, const fs::path& file) {
             rename_way(prefix);
             ChangeInPlace(file);
         },
         "2"},
        {"a folder on the way moved and a copy put in its place",
         [rename_way](const fs::path& prefix, const fs::path& file) {
             rename_way(prefix.parent_path());
             ChangeInPlace(file);
         },
         "2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const Hives* hives : {&kMachine, &kUser}) {
            SCOPED_TRACE(std::string(hives->file) + " " + c.what);
            const fs::path prefix = NewPrefix(sandbox_.Prefix() / ("way" + std::to_string(n)) / "prefix");
            ++n;
            const fs::path file = prefix / hives->file;
            c.change(prefix, file);
            // The first look sees it.
            if (c.expected != nullptr) {
                EXPECT_TRUE(Opens(*hives, "Software\\N"));
                EXPECT_EQ(Value(*hives), std::string(1, hives->mark) + c.expected);
            } else {
                EXPECT_FALSE(Opens(*hives, hives->key));
            }
        }
    }
}

// A hive replaced by rename between two walks is seen by the second, round after round
// (each round's watches set again after the last).
TEST_F(HiveFileWatchTest, AHiveReplacedByRenameBetweenTwoWalksIsSeen) {
    const fs::path prefix = NewPrefix(sandbox_.Prefix() / "renamed");
    for (int round = 2; round < 6; ++round) {
        for (const Hives* hives : {&kMachine, &kUser}) {
            const bool machine = hives == &kMachine;
            const std::string value = std::string(1, hives->mark) + std::to_string(round);
            const fs::path temp = prefix / "replacement";
            WriteText(temp, machine ? MachineText(value) : UserText(value));
            fs::rename(temp, prefix / hives->file);
            EXPECT_EQ(Value(*hives), value);
            EXPECT_EQ(Value(machine ? kUser : kMachine), std::string(1, machine ? 'u' : 'm') + std::to_string(round - (machine ? 1 : 0)));
        }
    }
}

// Where the watches cannot vouch for the files (a symbolic link on the way, a hive file
// that is a link), each walk checks them with a stat as before.
TEST_F(HiveFileWatchTest, APrefixReachedThroughALinkIsCheckedAtEachWalk) {
    const fs::path real = sandbox_.Prefix() / "real";
    NewPrefix(real);
    const fs::path link = sandbox_.Prefix() / "link";
    fs::create_directory_symlink(real, link);
    setenv("VANDREL_PREFIX", link.c_str(), 1);
    EXPECT_EQ(Value(kMachine), "m1");
    EXPECT_EQ(Value(kUser), "u1");
    {
        // Stats, and no watches tried again at each walk.
        vandrel::test::FaultInjection counting;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Value(kMachine), "m1");
        EXPECT_GE(counting.Count(Call::stat), 5);
        EXPECT_EQ(counting.Count(Call::inotify_add_watch), 0) << counting.Summary();
    }
    // The link pointed at another prefix.
    const fs::path other = sandbox_.Prefix() / "other";
    fs::create_directories(other);
    WriteText(other / "system.reg", Changed(MachineText("m1")));
    WriteText(other / "user.reg", Changed(UserText("u1")));
    fs::remove(link);
    fs::create_directory_symlink(other, link);
    EXPECT_TRUE(Opens(kMachine, "Software\\N"));
    EXPECT_TRUE(Opens(kUser, "Software\\N"));

    // A hive file that is a link, its target changed in place.
    const fs::path target = sandbox_.Prefix() / "target.reg";
    WriteText(target, UserText("u5"));
    fs::remove(other / "user.reg");
    fs::create_symlink(target, other / "user.reg");
    EXPECT_EQ(Value(kUser), "u5");
    std::string text = ReadText(target);
    text.insert(text.find("5\"\n"), "0");
    WriteText(target, text);
    EXPECT_EQ(Value(kUser), "u05");
}

// A forked child takes none of its parent's events: each process sees what the other did.
TEST_F(HiveFileWatchTest, AParentAndItsForkedChildEachSeeTheOthersChange) {
    const fs::path prefix = NewPrefix(sandbox_.Prefix() / "forked");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reads (taking any event it could), changes system.reg, and reads that.
        bool ok = Value(kMachine) == "m1" && Value(kUser) == "u1";
        WriteText(prefix / "system.reg", MachineText("m7"));
        ok = ok && Value(kMachine) == "m7";
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Value(kMachine), "m7");
    ChangeInPlace(prefix / "user.reg");
    EXPECT_EQ(Value(kUser), "u2");
}

} // namespace
