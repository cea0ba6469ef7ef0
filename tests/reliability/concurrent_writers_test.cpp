// Eight processes save and read the list at once, and each keeps a value of its
// own: no value of another key is lost, the file is never torn, and every entry a
// read gives stands at its own place in a list that some process stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hive_check.h"
#include "list/browser_list.h"
#include "support/registry.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::reliability::HasUserHiveHeader;
using vandrel::reliability::ReadBytes;
using vandrel::reliability::ReadStoredList;
using vandrel::test::Sandbox;

constexpr int kProcesses = 8;
constexpr int kRounds = 40;

std::vector<std::string> list_of(int p, int k) {
    std::vector<std::string> list;
    for (int i = 0; i < 1 + (p + k) % 5; ++i) {
        list.push_back("C:\\P" + std::to_string(p) + "\\s" + std::to_string(k) + "\\e" + std::to_string(i) + ".exe");
    }
    return list;
}

// Empty when every entry of the read stands at its own place in a list that some
// process stored: nothing torn, nothing foreign, nothing shifted.
std::string check_entries(const std::vector<std::string>& read) {
    for (std::size_t at = 0; at < read.size(); ++at) {
        int p = -1;
        int k = -1;
        int i = -1;
        if (std::sscanf(read[at].c_str(), "C:\\P%d\\s%d\\e%d.exe", &p, &k, &i) != 3 || i != static_cast<int>(at) ||
            list_of(p, k).size() <= at || list_of(p, k)[at] != read[at]) {
            return "entry " + std::to_string(at) + " is " + read[at];
        }
    }
    return "";
}

// Empty when the read is a stored list or a front part of one; else what is wrong.
std::string check_read(const std::vector<std::string>& read) {
    const std::string entries = check_entries(read);
    if (!entries.empty()) return entries;
    if (read.empty()) return "";
    int p = -1;
    int k = -1;
    int i = -1;
    if (std::sscanf(read.front().c_str(), "C:\\P%d\\s%d\\e%d.exe", &p, &k, &i) != 3) return read.front();
    const auto whole = list_of(p, k);
    if (read.size() > whole.size() || !std::equal(read.begin(), read.end(), whole.begin())) {
        std::string text = "mixed read:";
        for (const auto& entry : read) text += " " + entry;
        return text;
    }
    return "";
}

std::string own_key(int p) { return "Software\\Mine\\P" + std::to_string(p); }

// One process: saves, reads, and rewrites its own value; the problems go to the pipe.
[[noreturn]] void writer(int p, int report) {
    int problems = 0;
    int mixed_reports = 0;
    for (int k = 0; k < kRounds; ++k) {
        const auto entries = list_of(p, k);
        BrowserPathList list(entries.begin(), entries.end());
        SaveBrowserPathList(list);
        const auto read = ReadStoredList();
        const std::string torn = check_entries(read);
        const std::string mixed = check_read(read);
        if (!torn.empty() || (!mixed.empty() && mixed_reports++ < 3)) {
            const std::string line = std::string(torn.empty() ? "MIXED " : "TORN ") + "P" + std::to_string(p) +
                                     " round " + std::to_string(k) + ": " + (torn.empty() ? mixed : torn) + "\n";
            if (write(report, line.data(), line.size()) < 0) _exit(4);
        }
        const std::string mine = std::to_string(k);
        if (!WriteRegString(own_key(p).c_str(), "round", HKEY_CURRENT_USER, mine.c_str()) ||
            !(ReadRegString(own_key(p).c_str(), "round", HKEY_CURRENT_USER, "") == mine.c_str())) {
            const std::string line = "P" + std::to_string(p) + " lost its own value in round " + mine + "\n";
            if (write(report, line.data(), line.size()) < 0) _exit(4);
            ++problems;
        }
    }
    _exit(problems == 0 ? 0 : 1);
}

// The outcome of one load run, shared by the tests below.
struct LoadResult {
    bool ran = false;
    std::string torn;   // torn files, torn or foreign entries, lost values
    std::string mixed;  // reads that mix the lists of several saves
    int looks = 0;
    std::vector<std::string> own_values;
    std::string other;
    std::string final_read;
};

LoadResult run_load() {
    LoadResult result;
    Sandbox box;
    if (vandrel::test::SetString(HKEY_CURRENT_USER, "Software\\Other", "keep", "kept") != ERROR_SUCCESS) return result;
    if (vandrel::test::SetString(HKEY_CURRENT_USER, "Software\\Other", "keep", "kept") != ERROR_SUCCESS) return result;
    int report[2];
    if (pipe(report) != 0) return result;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        if (child < 0) return result;
        if (child == 0) {
            close(report[0]);
            writer(p, report[1]);
        }
        children.push_back(child);
    }
    close(report[1]);
    // Meanwhile: the file is whole at every look, and so are the other keys.
    int looks = 0;
    std::string problems;
    char buffer[4096];
    for (;;) {
        const std::string bytes = ReadBytes(box.Prefix() / "user.reg");
        if (!HasUserHiveHeader(bytes)) result.torn += "torn file at look " + std::to_string(looks) + "\n";
        if (!(ReadRegString("Software\\Other", "keep", HKEY_CURRENT_USER, "") == "kept")) result.torn += "lost Other\n";
        const auto read = ReadStoredList();
        const std::string torn = check_entries(read);
        if (!torn.empty()) result.torn += "parent: " + torn + "\n";
        const std::string mixed = check_read(read);
        if (!mixed.empty() && result.mixed.size() < 2000) result.mixed += "parent: " + mixed + "\n";
        ++looks;
        int status = 0;
        if (waitpid(-1, &status, WNOHANG) == 0) continue;
        // One child ended: wait for the rest, then drain the reports.
        for (;;) {
            if (waitpid(-1, &status, 0) < 0) break;
        }
        break;
    }
    for (;;) {
        const ssize_t got = read(report[0], buffer, sizeof buffer);
        if (got <= 0) break;
        problems.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    // Child reports: a line each, MIXED or TORN first.
    std::size_t at = 0;
    while (at < problems.size()) {
        const std::size_t end = problems.find('\n', at);
        const std::string line = problems.substr(at, end - at);
        (line.rfind("MIXED ", 0) == 0 ? result.mixed : result.torn) += line + "\n";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    for (int p = 0; p < kProcesses; ++p) {
        result.own_values.emplace_back(static_cast<const char*>(
            ReadRegString(own_key(p).c_str(), "round", HKEY_CURRENT_USER, "")));
    }
    result.other = static_cast<const char*>(ReadRegString("Software\\Other", "keep", HKEY_CURRENT_USER, ""));
    result.final_read = check_entries(ReadStoredList());
    result.looks = looks;
    result.ran = true;
    std::printf("%d processes x %d rounds, %d looks by the parent\n", kProcesses, kRounds, looks);
    return result;
}

const LoadResult& load() {
    static const LoadResult result = run_load();
    return result;
}

TEST(ConcurrentWriters, NoLostKeysNoTornFileNoTornEntries) {
    const LoadResult& result = load();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.torn, "");
    for (int p = 0; p < kProcesses; ++p) {
        EXPECT_EQ(result.own_values[static_cast<std::size_t>(p)], std::to_string(kRounds - 1)) << "P" << p;
    }
    EXPECT_EQ(result.other, "kept");
}

// Each save deletes the key and then writes its values one by one, and each read
// takes them one by one; saves and reads of the list are not serialised, so a read,
// and the list stored at the end, can mix the lists of several saves. What holds is
// that every entry is whole and stands at its own place; how often lists mixed is
// reported, not judged.
TEST(ConcurrentWriters, MixedListsHoldOnlyWholeEntriesAtTheirPlaces) {
    const LoadResult& result = load();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.final_read, "") << "the list stored at the end";
    RecordProperty("mixed_reads", static_cast<int>(std::count(result.mixed.begin(), result.mixed.end(), '\n')));
}

} // namespace
