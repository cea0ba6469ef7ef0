// Writers killed at random moments: a child process saves lists (or rewrites other
// values) in a loop and is killed with SIGKILL. After every kill user.reg parses,
// everything the child did not touch is intact byte for byte, and the stored list
// is one that the child stored or a front part of one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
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
using vandrel::reliability::ValueLinesByKey;
using vandrel::test::Sandbox;

constexpr int kListKills = 200;
constexpr int kValueKills = 100;

// The list of save number k: 1 to 6 entries, each naming its save and place.
std::vector<std::string> list_of(int k) {
    std::vector<std::string> list;
    for (int i = 0; i < 1 + k % 6; ++i) {
        list.push_back("C:\\Saves\\s" + std::to_string(k) + "\\e" + std::to_string(i) + ".exe");
    }
    return list;
}

// The save number an entry names, or -1.
int save_of(const std::string& entry) {
    int k = -1;
    int i = -1;
    return std::sscanf(entry.c_str(), "C:\\Saves\\s%d\\e%d.exe", &k, &i) == 2 ? k : -1;
}

// The text that value v gets in rewrite number k.
std::string churn_text(int k, int v) {
    return "rewrite " + std::to_string(k) + " of v" + std::to_string(v) + std::string(static_cast<std::size_t>(k % 40), 'x');
}

// Unrelated keys of several value types, as a host and Wine leave them.
void write_unrelated() {
    using vandrel::test::SetString;
    using vandrel::test::SetValue;
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Other\\App", "name", "keep me"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Other\\App", nullptr, "default"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, "Software\\Other\\App", "dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, "Software\\Other\\Bytes", "blob", REG_BINARY, std::string(300, '\xa5')),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, "Software\\Other\\Multi", "multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Korvalen\\Networking\\Other", "near", "neighbour"), ERROR_SUCCESS);
}

// Forks a child that runs work(first number) for ever and kills it after a random
// pause once it has started; returns when the child is gone.
template <typename Work>
void run_and_kill(int first, std::mt19937& random, Work work) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        for (int k = first;; ++k) work(k);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Up to a few saves' worth of time, so that kills land at every step of a save.
    std::uniform_int_distribution<int> pause(0, 25000);
    usleep(static_cast<useconds_t>(pause(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
}

class CrashConsistency : public ::testing::Test {
protected:
    void SetUp() override {
        write_unrelated();
        const auto entries = list_of(0);
        BrowserPathList first(entries.begin(), entries.end());
        SaveBrowserPathList(first);
        baseline_ = ReadBytes(user_reg());
        ASSERT_TRUE(HasUserHiveHeader(baseline_));
    }

    std::filesystem::path user_reg() const { return box_.Prefix() / "user.reg"; }

    // The file's form and every value line of the keys outside the ones the child may
    // write (a rewrite may merge the sections of one key, but never change a value).
    void ExpectUntouchedIntact(const std::vector<std::string>& touched, const std::string& when) {
        const std::string now = ReadBytes(user_reg());
        ASSERT_TRUE(HasUserHiveHeader(now)) << when << ":\n" << now;
        auto before = ValueLinesByKey(baseline_);
        auto after = ValueLinesByKey(now);
        ASSERT_GE(before.size(), 4u) << "the unrelated keys of the start";
        for (const std::string& key : touched) {
            before.erase(key);
            after.erase(key);
        }
        EXPECT_EQ(before, after) << when;
        // And the same through the library's own reads.
        EXPECT_EQ(ReadRegString("Software\\Other\\App", "name", HKEY_CURRENT_USER, "gone"), "keep me") << when;
        EXPECT_EQ(ReadRegString("Software\\Korvalen\\Networking\\Other", "near", HKEY_CURRENT_USER, "gone"),
                  "neighbour")
            << when;
        const auto blob = vandrel::test::GetValue(HKEY_CURRENT_USER, "Software\\Other\\Bytes", "blob");
        ASSERT_TRUE(blob.has_value()) << when;
        EXPECT_EQ(blob->bytes, std::string(300, '\xa5')) << when;
    }

    Sandbox box_;
    std::string baseline_;
};

const std::vector<std::string> kListKeys = {
    "Software\\\\Korvalen\\\\Networking\\\\Browser Settings\\\\Browser Paths",
    "Software\\\\Korvalen\\\\Networking\\\\Browser Settings",
};

TEST_F(CrashConsistency, KilledSavesLeaveAStoredListOrAFrontPartOfOne) {
    std::mt19937 random(20261222);
    int partial = 0;
    int empty = 0;
    int next = 1;
    for (int kill_number = 0; kill_number < kListKills; ++kill_number) {
        const int first = next;
        run_and_kill(first, random, [](int k) {
            const auto entries = list_of(k);
            BrowserPathList list(entries.begin(), entries.end());
            SaveBrowserPathList(list);
        });
        next = first + 1000;
        const std::string when = "after kill " + std::to_string(kill_number);
        ExpectUntouchedIntact(kListKeys, when);
        const std::vector<std::string> stored = ReadStoredList();
        if (stored.empty()) {
            ++empty;
            continue;
        }
        const int k = save_of(stored.front());
        ASSERT_GE(k, 0) << when << ": " << stored.front();
        const auto whole = list_of(k);
        ASSERT_LE(stored.size(), whole.size()) << when;
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), whole.begin())) << when;
        if (stored.size() < whole.size()) ++partial;
    }
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(box_.Prefix())) {
        if (entry.path().extension() == ".tmp") ++leftovers;
    }
    std::printf("%d kills: %d left a whole list, %d a front part, %d an empty list; %d temporary files left\n",
                kListKills, kListKills - partial - empty, partial, empty, leftovers);
    RecordProperty("kills", kListKills);
    RecordProperty("front_parts", partial);
}

TEST_F(CrashConsistency, KilledRewritesOfOtherValuesLeaveOneOfTheirTextsAndTheListAlone) {
    constexpr int kValues = 5;
    const std::vector<std::string> stored_before = ReadStoredList();
    ASSERT_EQ(stored_before, list_of(0));
    std::mt19937 random(1222);
    int next = 1;
    for (int kill_number = 0; kill_number < kValueKills; ++kill_number) {
        const int first = next;
        run_and_kill(first, random, [](int k) {
            for (int v = 0; v < kValues; ++v) {
                WriteRegString("Software\\Churn", ("v" + std::to_string(v)).c_str(), HKEY_CURRENT_USER,
                               churn_text(k, v).c_str());
            }
        });
        next = first + 1000;
        const std::string when = "after kill " + std::to_string(kill_number);
        ExpectUntouchedIntact({"Software\\\\Churn"}, when);
        EXPECT_EQ(ReadStoredList(), stored_before) << when;
        for (int v = 0; v < kValues; ++v) {
            const KString text = ReadRegString("Software\\Churn", ("v" + std::to_string(v)).c_str(),
                                               HKEY_CURRENT_USER, "");
            if (text.IsEmpty()) continue;  // not written yet
            int k = -1;
            int got_v = -1;
            ASSERT_EQ(std::sscanf(text, "rewrite %d of v%d", &k, &got_v), 2) << when << ": " << text;
            EXPECT_EQ(got_v, v) << when;
            EXPECT_EQ(text, churn_text(k, v).c_str()) << when;
        }
    }
}

} // namespace
