// One record per file: candidates grouped by identity, their sources, channels and scopes merged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/record_merge.h"

namespace {

using namespace vandrel::inventory;

// Tests how candidates for the same file become one record, on plain values, without registry or
// disk. candidate() builds the inputs from a UTF-8 path, a source and, where a test needs them, a
// scope and a channel. GroupByFile gets its file lookup as a parameter, so fake_identity can
// decide which paths are the same file and which do not exist. The later tests fill a FileGroup by
// hand and check what is derived from it: the source names, the channel and the scope.
Candidate candidate(const char* path, Source source, std::optional<Scope> scope = std::nullopt,
                    const char* channel = "") {
    return {FromUtf8(path), source, scope, channel};
}

// Paths that name the same file: case aside, "C:\PROGRA~1" stands for "C:\Program Files"; "C:\Gone" exists not.
WideString fake_identity(const WideString& path) {
    WideString lower = ToLower(path);
    const WideString short_name = Wide("c:\\progra~1");
    // The prefix is compared in lower case, so the lowering above has to come first.
    // "C:\PROGRA~1\A\a.exe" becomes "c:\program files\a\a.exe", the same identity as "C:\Program
    // Files\A\A.EXE".
    if (lower.compare(0, short_name.size(), short_name) == 0) lower = Wide("c:\\program files") + lower.substr(short_name.size());
    // An empty identity means that there is no such file, and GroupByFile is expected to drop the
    // candidate.
    return lower.find(Wide("c:\\gone")) == 0 ? WideString() : lower;
}

TEST(RecordMergeTest, GroupsByIdentityInTheOrderFirstFound) {
    int lookups = 0;
    auto counting = [&lookups](const WideString& path) {
        ++lookups;
        return fake_identity(path);
    };
    const Candidates candidates = {
        candidate("C:\\Program Files\\B\\b.exe", Source::kFolder),
        candidate("C:\\Gone\\a.exe", Source::kStartMenu),
        candidate("C:\\PROGRA~1\\A\\a.exe", Source::kClassic),
        candidate("C:\\Program Files\\A\\A.EXE", Source::kStartMenu),
        candidate("c:\\program files\\b\\B.exe", Source::kAppPaths),
        candidate("C:\\PROGRAM FILES\\B\\b.exe", Source::kStored),
    };
    // Lowered, the six paths leave four different spellings: the B path (three times), the Gone
    // path, the short A path and the long A path. That is why four lookups are expected, though
    // only two groups result.
    const std::vector<FileGroup> groups = GroupByFile(candidates, counting);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].path, Wide("C:\\Program Files\\B\\b.exe"));
    EXPECT_EQ(groups[0].candidates.size(), 3u);
    // A group keeps the path of its first candidate, here the short spelling, although a long one
    // follows.
    EXPECT_EQ(groups[1].path, Wide("C:\\PROGRA~1\\A\\a.exe"));
    EXPECT_EQ(groups[1].candidates.size(), 2u);
    // Spellings that differ only in case are looked up once.
    EXPECT_EQ(lookups, 4);
}

TEST(RecordMergeTest, FoundByFollowsTheSourceOrderEachOnce) {
    FileGroup group;
    // Ten candidates in mixed order, with kFolder twice, must give nine names in the fixed order.
    for (Source source : {Source::kStored, Source::kFolder, Source::kStartMenu, Source::kFolder, Source::kProgId,
                          Source::kClassic, Source::kVendor, Source::kUninstall, Source::kAppPaths,
                          Source::kRegisteredApps}) {
        group.candidates.push_back(candidate("C:\\a.exe", source));
    }
    EXPECT_EQ(FoundBy(group), (std::vector<std::string>{"start-menu", "registered-apps", "app-paths", "progid",
                                                         "uninstall", "vendor", "folder", "classic", "stored"}));
    EXPECT_TRUE(IsRegistered(group));
    // App Paths and ProgId entries alone do not count as a registration as a browser.
    group.candidates = {candidate("C:\\a.exe", Source::kAppPaths), candidate("C:\\a.exe", Source::kProgId)};
    EXPECT_FALSE(IsRegistered(group));
}

TEST(RecordMergeTest, RegisteredChannelPrefersTheUpdaterThenTheRegistrations) {
    FileGroup group;
    group.candidates = {candidate("C:\\a.exe", Source::kProgId, Scope::kMachine, "beta"),
                        candidate("C:\\a.exe", Source::kStartMenu, Scope::kMachine, "dev"),
                        candidate("C:\\a.exe", Source::kFolder)};
    // The start menu's "dev" wins over the ProgId's "beta" although it was added later, so rank
    // decides and not position. The vendor entry added next outranks both.
    EXPECT_EQ(RegisteredChannel(group), "dev");
    group.candidates.push_back(candidate("C:\\a.exe", Source::kVendor, Scope::kMachine, "canary"));
    EXPECT_EQ(RegisteredChannel(group), "canary");
    group.candidates = {candidate("C:\\a.exe", Source::kFolder)};
    EXPECT_EQ(RegisteredChannel(group), "");
}

TEST(RecordMergeTest, ScopeByProfileFolderThenByRegistration) {
    Folders folders;
    folders.local_app_data = FromUtf8("C:\\users\\Zo\xC3\xAB\\AppData\\Local");
    folders.profile = FromUtf8("C:\\users\\Zo\xC3\xAB");
    FileGroup machine_named;
    // The path "x" plays no part, since ScopeOf gets the file's path as an argument of its own.
    machine_named.candidates = {candidate("x", Source::kStored), candidate("x", Source::kStartMenu, Scope::kUser),
                                candidate("x", Source::kAppPaths, Scope::kMachine)};
    FileGroup user_named;
    user_named.candidates = {candidate("x", Source::kStored), candidate("x", Source::kStartMenu, Scope::kUser)};
    FileGroup unnamed;
    unnamed.candidates = {candidate("x", Source::kStored)};

    // The bytes C3 8B are the capital of the profile's C3 AB, so the folder test must ignore case
    // beyond ASCII too.
    const WideString in_profile = FromUtf8("C:\\USERS\\ZO\xC3\x8B\\Desktop\\b.exe");
    const WideString elsewhere = Wide("C:\\Portable\\b.exe");
    // The profile folder outweighs even a machine registration. Elsewhere one machine candidate
    // outweighs a user one, and a group with no scope at all counts as "machine".
    EXPECT_EQ(ScopeOf(machine_named, in_profile, folders), "user");
    EXPECT_EQ(ScopeOf(machine_named, elsewhere, folders), "machine");
    EXPECT_EQ(ScopeOf(user_named, elsewhere, folders), "user");
    EXPECT_EQ(ScopeOf(unnamed, elsewhere, folders), "machine");
    // A folder whose name merely starts like the profile's is not inside it.
    EXPECT_EQ(ScopeOf(unnamed, FromUtf8("C:\\users\\Zo\xC3\xAB" "2\\b.exe"), folders), "machine");
}

} // namespace
