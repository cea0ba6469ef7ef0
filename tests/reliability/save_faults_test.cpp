// Saving the list while system calls fail: the failure point is moved over every
// call of a save, with each errno, once and from then on. A failed value shows one
// box, its write gives false and the file is as it was before that value; a value
// reported written reads back; the unrelated keys and the file's form survive.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "hive_check.h"
#include "list/browser_list.h"
#include "support/fault_injection.h"
#include "support/registry.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::reliability::BoxCounter;
using vandrel::reliability::HasUserHiveHeader;
using vandrel::reliability::ReadBytes;
using vandrel::reliability::ReplaceBytes;
using vandrel::reliability::WithoutEmptyKey;
using vandrel::test::Call;
using vandrel::test::FaultInjection;
using vandrel::test::Sandbox;

constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EINTR};

const std::vector<std::string> kOldList = {"C:\\Old\\one.exe", "C:\\Old\\two.exe", "C:\\Old\\three.exe",
                                           "C:\\Old\\four.exe"};
const std::vector<std::string> kNewList = {"C:\\Program Files\\Netscape\\Netscp.exe", "C:\\Web\\msie6.exe",
                                           "C:\\Caf\xe9\\\"quoted\"\\x.exe"};

constexpr const char kEscapedKey[] = "Software\\\\Korvalen\\\\Networking\\\\Browser Settings\\\\Browser Paths";

std::string describe(int nth, int error, bool persistent) {
    return "call " + std::to_string(nth) + " fails with errno " + std::to_string(error) +
           (persistent ? " from then on" : " once");
}

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // The wineserver probe lists the temporary folder: an empty one of our own keeps
        // the number of calls of a save the same from one run to the next.
        const char* tmp = std::getenv("TMPDIR");
        saved_tmp_ = tmp != nullptr ? tmp : "";
        had_tmp_ = tmp != nullptr;
        std::filesystem::create_directory(box_.Prefix() / "tmp");
        setenv("TMPDIR", (box_.Prefix() / "tmp").c_str(), 1);
        ASSERT_EQ(vandrel::test::SetString(HKEY_CURRENT_USER, "Software\\Unrelated", "keep", "kept"), ERROR_SUCCESS);
        ASSERT_EQ(vandrel::test::SetValue(HKEY_CURRENT_USER, "Software\\Unrelated\\Deeper", "bytes", REG_BINARY,
                                           std::string("\0\1\2\xff", 4)),
                  ERROR_SUCCESS);
        BrowserPathList old(kOldList.begin(), kOldList.end());
        SaveBrowserPathList(old);
        ASSERT_EQ(vandrel::test::StoredPaths(), kOldList);
        baseline_ = ReadBytes(user_reg());
        ASSERT_TRUE(HasUserHiveHeader(baseline_));
    }

    void TearDown() override {
        if (had_tmp_) {
            setenv("TMPDIR", saved_tmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    std::filesystem::path user_reg() const { return box_.Prefix() / "user.reg"; }

    // The state before each run, written past the library so that its cache must notice.
    void Restore() { ReplaceBytes(user_reg(), baseline_); }

    // After a run, with no fault active: the unrelated keys and the file's form.
    void ExpectUnrelatedIntact() const {
        EXPECT_TRUE(HasUserHiveHeader(ReadBytes(user_reg())));
        EXPECT_EQ(ReadRegString("Software\\Unrelated", "keep", HKEY_CURRENT_USER, "missing"), "kept");
        const auto bytes = vandrel::test::GetValue(HKEY_CURRENT_USER, "Software\\Unrelated\\Deeper", "bytes");
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(bytes->bytes, std::string("\0\1\2\xff", 4));
    }

    Sandbox box_;
    std::string baseline_;
    std::string saved_tmp_;
    bool had_tmp_ = false;
};

// The save's own steps, one WriteRegString per entry, each watched from outside.
TEST_F(SaveFaults, EachFailedValueShowsOneBoxGivesFalseAndLeavesTheFileAsItWas) {
    int calls = 0;
    {
        Restore();
        FaultInjection counter;
        RegDeleteKeyA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        for (std::size_t i = 0; i < kNewList.size(); ++i) {
            const std::string name = "Path" + std::to_string(i);
            ASSERT_TRUE(WriteRegString(BROWSER_PATHS_KEY, name.c_str(), HKEY_CURRENT_USER, kNewList[i].c_str()));
        }
        calls = counter.FailableTotal();
        RecordProperty("calls_per_save", calls);
        std::printf("a save of %zu values makes %d calls: %s\n", kNewList.size(), calls, counter.Summary().c_str());
    }
    ASSERT_GT(calls, 0);
    int runs = 0;
    int failed_values = 0;
    std::vector<std::string> changed;  // failed values that changed the file nonetheless
    for (const int error : kErrors) {
        for (const bool persistent : {false, error != EINTR}) {
            for (int nth = 1; nth <= calls; ++nth) {
                SCOPED_TRACE(describe(nth, error, persistent));
                Restore();
                BoxCounter boxes;
                std::vector<bool> written(kNewList.size(), false);
                // When even the undo of a failed addition fails, the addition stays:
                // nothing is left that could take it back.
                bool undo_failed = false;
                {
                    FaultInjection faults;
                    faults.FailNthOfAny(nth, error, persistent);
                    RegDeleteKeyA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
                    for (std::size_t i = 0; i < kNewList.size(); ++i) {
                        const std::string before = ReadBytes(user_reg());
                        const int boxes_before = boxes.Boxes();
                        const std::string name = "Path" + std::to_string(i);
                        written[i] =
                            WriteRegString(BROWSER_PATHS_KEY, name.c_str(), HKEY_CURRENT_USER, kNewList[i].c_str());
                        if (written[i]) {
                            EXPECT_EQ(boxes.Boxes(), boxes_before) << "value " << i;
                        } else {
                            ++failed_values;
                            EXPECT_EQ(boxes.Boxes(), boxes_before + 1) << "value " << i;
                            // The key that the write created may stay, empty, as it would on Windows.
                            undo_failed = undo_failed || faults.FailedCalls().find("ftruncate") != std::string::npos;
                            if (!undo_failed &&
                                WithoutEmptyKey(ReadBytes(user_reg()), kEscapedKey) != WithoutEmptyKey(before, kEscapedKey)) {
                                changed.push_back(describe(nth, error, persistent) + ", value " +
                                                  std::to_string(i) + ", failed: " + faults.FailedCalls());
                            }
                        }
                    }
                    // A save can make fewer calls than the counted one (the wineserver's
                    // folder is looked up once and kept); then this point was not reached.
                    if (faults.Failures() == 0) {
                        EXPECT_LT(faults.FailableTotal(), nth);
                    }
                }
                ++runs;
                ExpectUnrelatedIntact();
                for (std::size_t i = 0; i < kNewList.size(); ++i) {
                    const std::string name = "Path" + std::to_string(i);
                    const KString got = ReadRegString(BROWSER_PATHS_KEY, name.c_str(), HKEY_CURRENT_USER, "=");
                    if (written[i]) {
                        EXPECT_EQ(got, kNewList[i].c_str()) << "value " << i;
                    } else if (!undo_failed && !(got == "=") && !(got == kOldList[i].c_str())) {
                        // Missing, or the old value when the delete had failed; not the new one.
                        changed.push_back(describe(nth, error, persistent) + ", value " + std::to_string(i) +
                                          " reported failed reads back as " + static_cast<const char*>(got));
                    }
                }
            }
        }
    }
    std::string first;
    for (std::size_t i = 0; i < changed.size() && i < 12; ++i) first += changed[i] + "\n";
    EXPECT_TRUE(changed.empty()) << changed.size() << " failed values changed the file, the first:\n" << first;
    RecordProperty("fault_runs", runs);
    std::printf("%d runs with a failing call, %d failed values\n", runs, failed_values);
}

// SaveBrowserPathList itself: as many boxes as values that did not get stored.
TEST_F(SaveFaults, SaveBrowserPathListShowsOneBoxPerValueNotStored) {
    BrowserPathList list(kNewList.begin(), kNewList.end());
    int calls = 0;
    {
        Restore();
        FaultInjection counter;
        SaveBrowserPathList(list);
        calls = counter.FailableTotal();
    }
    for (const int error : kErrors) {
        for (const bool persistent : {false, error != EINTR}) {
            for (int nth = 1; nth <= calls; ++nth) {
                SCOPED_TRACE(describe(nth, error, persistent));
                Restore();
                BoxCounter boxes;
                bool undo_failed = false;
                {
                    FaultInjection faults;
                    faults.FailNthOfAny(nth, error, persistent);
                    SaveBrowserPathList(list);
                    undo_failed = faults.FailedCalls().find("ftruncate") != std::string::npos;
                }
                ExpectUnrelatedIntact();
                int missing = 0;
                for (std::size_t i = 0; i < kNewList.size(); ++i) {
                    const std::string name = "Path" + std::to_string(i);
                    const KString got = ReadRegString(BROWSER_PATHS_KEY, name.c_str(), HKEY_CURRENT_USER, "=");
                    if (!(got == kNewList[i].c_str())) {
                        ++missing;
                        EXPECT_TRUE(got == "=" || got == kOldList[i].c_str()) << "value " << i << ": " << got;
                    }
                }
                if (undo_failed) {
                    EXPECT_GE(boxes.Boxes(), missing);  // a failed value whose undo failed may be stored
                } else {
                    EXPECT_EQ(boxes.Boxes(), missing);
                }
                if (!persistent) {
                    EXPECT_LE(boxes.Boxes(), 1);
                }
            }
        }
    }
}

// A save of the very list the store holds changes nothing on disk: it makes no call that
// writes, syncs, renames or locks. A list that differs in its last byte makes them all.
TEST_F(SaveFaults, SavingTheStoredListAgainWritesAndSyncsNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> list;
        bool changes;
    };
    std::vector<std::string> last_differs = kOldList;
    last_differs.back().back() = 'X';
    const std::vector<Case> cases = {
        {"the stored list", kOldList, false},
        {"the last byte differs", last_differs, true},
        {"one entry fewer", {kOldList.begin(), kOldList.end() - 1}, true},
    };
    const Call changing[] = {Call::write, Call::fsync, Call::fdatasync, Call::ftruncate, Call::rename,
                             Call::unlink, Call::mkdir, Call::lock};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();
        ASSERT_EQ(vandrel::test::StoredPaths(), kOldList);
        const std::string before = ReadBytes(user_reg());
        BrowserPathList list(c.list.begin(), c.list.end());
        BoxCounter boxes;
        std::string summary;
        int changing_calls = 0;
        {
            FaultInjection counter;
            SaveBrowserPathList(list);
            for (const Call call : changing) changing_calls += counter.Count(call);
            summary = counter.Summary();
        }
        EXPECT_EQ(boxes.Boxes(), 0);
        EXPECT_EQ(vandrel::test::StoredPaths(), c.list);
        if (c.changes) {
            EXPECT_GT(changing_calls, 0) << summary;
            EXPECT_FALSE(ReadBytes(user_reg()) == before);
        } else {
            EXPECT_EQ(changing_calls, 0) << summary;
            EXPECT_TRUE(ReadBytes(user_reg()) == before);
        }
    }
}

// After a delete that a sub key blocks, an old value that cannot be removed is one failure:
// one box, counted by the save like a value not written, and the values still written.
TEST_F(SaveFaults, AnOldValueThatCannotBeRemovedIsReportedAndCounted) {
    ASSERT_EQ(vandrel::test::SetString(HKEY_CURRENT_USER, std::string(BROWSER_PATHS_KEY) + "\\Below", "inner", "x"),
              ERROR_SUCCESS);
    const std::vector<std::string> one = {kNewList[0]};
    BrowserPathList list(one.begin(), one.end());
    BoxCounter boxes;
    int failed = 0;
    {
        FaultInjection faults;
        // The removal's rewrite is the save's first write; the value's append comes after it.
        faults.FailNth(Call::rename, 1, EIO);
        failed = SaveBrowserPathListCounted(list);
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(boxes.Boxes(), 1);
    const auto path0 = vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path0");
    ASSERT_TRUE(path0);
    EXPECT_EQ(path0->bytes, kNewList[0] + '\0');
    EXPECT_EQ(vandrel::test::StoredPaths().size(), kOldList.size());
}

// A disk that stays full: every value fails, each with its own box, and nothing changes on disk.
TEST_F(SaveFaults, AFullDiskRefusesEveryValueAndKeepsTheFile) {
    for (const Call call : {Call::write, Call::open}) {
        SCOPED_TRACE(vandrel::test::CallName(call));
        Restore();
        const std::string before = ReadBytes(user_reg());
        BoxCounter boxes;
        {
            FaultInjection faults;
            faults.FailNth(call, 1, ENOSPC, true);
            for (std::size_t i = 0; i < kNewList.size(); ++i) {
                const std::string name = "Path" + std::to_string(i + 10);
                EXPECT_FALSE(WriteRegString(BROWSER_PATHS_KEY, name.c_str(), HKEY_CURRENT_USER, kNewList[i].c_str()));
            }
        }
        EXPECT_EQ(boxes.Boxes(), static_cast<int>(kNewList.size()));
        EXPECT_TRUE(ReadBytes(user_reg()) == before);
        EXPECT_EQ(vandrel::test::StoredPaths(), kOldList);
        ExpectUnrelatedIntact();
        // No temporary file is left beside the hive.
        for (const auto& entry : std::filesystem::directory_iterator(box_.Prefix())) {
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
    }
}

} // namespace
