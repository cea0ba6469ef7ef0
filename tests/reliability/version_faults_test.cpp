// The version reader under failing system calls: every call of a classification
// fails in turn, with each errno, and the answer is the right one or the neutral one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/posix/syscalls.h"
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

TEST(FaultInjection, RestoresTheTableAndCountsCalls) {
    const auto before = vandrel::posix::syscalls().open;
    Sandbox box;
    const std::string path = vandrel::test::WriteNetscape(box, "ns/netscp.exe", 7, 1);
    {
        FaultInjection faults;
        EXPECT_NE(vandrel::posix::syscalls().open, before);
        EXPECT_EQ(GetBrowserVersion(path.c_str(), nullptr), BROWSER_NS_7);
        EXPECT_GE(faults.Count(Call::open), 1) << faults.Summary();
        EXPECT_EQ(faults.Count(Call::open), faults.Count(Call::close)) << faults.Summary();
        EXPECT_EQ(faults.Failures(), 0);
    }
    EXPECT_EQ(vandrel::posix::syscalls().open, before);
}

TEST(FaultInjection, FailsExactlyTheNthCallOnceOrFromThenOn) {
    Sandbox box;
    const std::string one = vandrel::test::WriteNetscape(box, "ns/one.exe", 7, 1);
    const std::string two = vandrel::test::WriteNetscape(box, "ns/two.exe", 4, 79);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(one.c_str(), &handle);
    ASSERT_GT(size, 0u);
    FaultInjection faults;
    // Each size query of another file opens that file once.
    faults.FailNth(Call::open, 2, EIO);
    EXPECT_EQ(GetFileVersionInfoSizeA(two.c_str(), &handle), size);
    EXPECT_EQ(GetFileVersionInfoSizeA(one.c_str(), &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(one.c_str(), &handle), size);
    EXPECT_EQ(faults.Failures(), 1);
    EXPECT_EQ(faults.FailedCalls(), "open");

    faults.FailNth(Call::open, 1, EACCES, true);
    EXPECT_EQ(GetFileVersionInfoSizeA(two.c_str(), &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(one.c_str(), &handle), 0u);
    EXPECT_EQ(faults.Failures(), 3);
    faults.Clear();
    EXPECT_EQ(GetFileVersionInfoSizeA(two.c_str(), &handle), size);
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
    for (const Case& c : cases) {
        int calls = 0;
        {
            FaultInjection counter;
            ASSERT_EQ(GetBrowserVersion(c.path.c_str(), nullptr), c.expected) << c.path;
            calls = counter.FailableTotal();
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
    }
}

} // namespace
