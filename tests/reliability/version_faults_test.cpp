// The version reader under failing system calls: every call of a classification
// fails in turn, with each errno, and the answer is the right one or the neutral one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32_api.h"
#include "support/browser_files.h"
#include "support/fault_injection.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::Call;
using vandrel::test::FaultInjection;
using vandrel::test::Sandbox;

constexpr int kErrors[] = {EIO, EACCES, ENOSPC, EINTR};

// Writes the file again with the same bytes: a kept buffer of it goes.
void write_again(const Sandbox& box, const std::string& relative) {
    std::ifstream in(box.HostPath(relative), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(box.HostPath(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A failed read is not remembered: the size query that met it gives 0, and
// the next one reads the file again; a failure that lasts gives 0 for every
// file that must be read.
TEST(VersionFaults, AFailedOpenIsNotRemembered) {
    Sandbox box;
    const std::string one = vandrel::test::WriteNetscape(box, "ns/one.exe", 7, 1);
    const std::string two = vandrel::test::WriteNetscape(box, "ns/two.exe", 4, 79);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(one.c_str(), &handle);
    ASSERT_GT(size, 0u);
    write_again(box, "ns/one.exe");
    FaultInjection faults;
    // Each size query of a file not read since it was written opens it once.
    faults.FailNth(Call::open, 2, EIO);
    EXPECT_EQ(GetFileVersionInfoSizeA(two.c_str(), &handle), size);
    EXPECT_EQ(GetFileVersionInfoSizeA(one.c_str(), &handle), 0u);
    ASSERT_EQ(faults.FailedCalls(), "open");  // the failure met the query it was meant for
    EXPECT_EQ(GetFileVersionInfoSizeA(one.c_str(), &handle), size);
    EXPECT_EQ(GetBrowserVersion(one.c_str(), nullptr), BROWSER_NS_7);

    write_again(box, "ns/one.exe");
    write_again(box, "ns/two.exe");
    faults.FailNth(Call::open, 1, EACCES, true);
    EXPECT_EQ(GetFileVersionInfoSizeA(two.c_str(), &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(one.c_str(), &handle), 0u);
    EXPECT_EQ(GetBrowserVersion(two.c_str(), nullptr), BROWSER_UNKNOWN);
    faults.Clear();
    EXPECT_EQ(GetFileVersionInfoSizeA(two.c_str(), &handle), size);
    EXPECT_EQ(GetBrowserVersion(two.c_str(), nullptr), BROWSER_NS_4_5);
}

// Classifying a browser, a file without version resource that the name rule
// decides, and a non-browser: with any one call failing, or every call from one
// on, the answer is the true one or BROWSER_UNKNOWN, and the minor is written
// only with a true answer.
TEST(VersionFaults, EveryFailingCallGivesTheTrueOrTheNeutralResult) {
    Sandbox box;
    struct Case {
        std::string path;
        BROWSER expected;
        std::uint32_t minor;  // the minor written with the expected result
        bool writes_minor;
    };
    const Case cases[] = {
        {vandrel::test::WriteMicrosoft(box, "ms/ie.exe", 4, 72), BROWSER_MS_4_NEW, 72, true},
        {vandrel::test::WriteNetscape(box, "ns/navigator.exe", 4, 79), BROWSER_NS_4_5, 0, false},
        {box.WriteFile("six/netscp6.exe", vandrel::test::MakeExeWithoutVersion()), BROWSER_NS_6, 0, true},
        {box.WriteFile("tool/viewer.exe", vandrel::test::MakeBrowserExe("Viewer Works", 6, 0)), BROWSER_UNKNOWN, 0,
         false},
    };
    {
        // Path lookups keep their folder watch descriptors for the life of the
        // process: they start before the count, in a prefix of their own.
        Sandbox other;
        DWORD ignored = 0;
        GetFileVersionInfoSizeA(other.WinPath("none.exe").c_str(), &ignored);
    }
    for (const Case& c : cases) {
        int calls = 0;
        {
            FaultInjection counter;
            ASSERT_EQ(GetBrowserVersion(c.path.c_str(), nullptr), c.expected) << c.path;
            calls = counter.FailableTotal();
            // Every file the classification opened it has closed again.
            EXPECT_EQ(counter.Count(Call::open), counter.Count(Call::close)) << counter.Summary();
        }
        ASSERT_GT(calls, 0);
        // Folder listings are cached, so later runs may make fewer calls than the first.
        int injected = 0;
        for (const int error : kErrors) {
            // An interrupted call is retried, so EINTR comes once: for ever it would never end.
            for (const bool persistent : {false, error != EINTR}) {
                for (int nth = 1; nth <= calls; ++nth) {
                    FaultInjection faults;
                    faults.FailNthOfAny(nth, error, persistent);
                    std::uint32_t minor = 0xdeadbeef;
                    const BROWSER got = GetBrowserVersion(c.path.c_str(), &minor);
                    SCOPED_TRACE(c.path + " call " + std::to_string(nth) + " errno " + std::to_string(error) +
                                 (persistent ? " from then on" : " once"));
                    injected += faults.Failures();
                    if (got == c.expected) {
                        EXPECT_EQ(minor, c.writes_minor ? c.minor : 0xdeadbeef);
                    } else if (got == BROWSER_UNKNOWN) {
                        EXPECT_EQ(minor, 0xdeadbeefu);
                    } else {
                        ADD_FAILURE() << "wrong class " << got;
                    }
                }
            }
        }
        EXPECT_GE(injected, calls) << c.path;
        // No failure outlives its run.
        EXPECT_EQ(GetBrowserVersion(c.path.c_str(), nullptr), c.expected) << c.path;
    }
}

} // namespace
