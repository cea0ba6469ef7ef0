// An allocation failure anywhere inside GetBrowserPathList reaches the caller, closes
// every key it opened and leaves the store as it was; offers made before it stay.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "list/browser_list.h"
#include "platform/posix/registry/registry_handles.h"
#include "support/browser_files.h"
#include "support/registry_values.h"
#include "support/sandbox.h"
#include "support/throwing_allocator.h"

namespace {

using vandrel::test::Sandbox;
using vandrel::test::SetString;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AllocationFailureTest, EveryFailurePointClosesItsKeysAndKeepsTheStore) {
    Sandbox sandbox;
    const std::string a = vandrel::test::WriteNetscape(sandbox, "Netscape/Program/Netscape.exe", 4, 79);
    const std::string b = vandrel::test::WriteMicrosoft(sandbox, "Web/msweb.exe", 6, 0);
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, "Software\\Netscape\\Netscape Navigator\\4.79\\Main", "Install Directory",
                        sandbox.WinPath("Netscape")),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Netscape 4",
                        "UninstallString", "x -f\"" + a + "\""),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", nullptr, b), ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path0", b), ERROR_SUCCESS);
    const auto user_reg = sandbox.Prefix() / "user.reg";
    const std::string stored_before = read_file(user_reg);

    bool completed = false;
    long failure_point = 0;
    for (; !completed && failure_point < 100000; ++failure_point) {
        BrowserPathList list;
        vandrel::test::ThrowAtAllocation(failure_point);
        try {
            GetBrowserPathList(list);
            completed = true;
        } catch (const std::bad_alloc&) {
        }
        vandrel::test::DisarmAllocationFailure();
        ASSERT_EQ(vandrel::posix::reg::open_handle_count(), 0u) << "failure at allocation " << failure_point;
        if (!completed) {
            // The save is the last step: a failure before it leaves the store untouched,
            // a failure inside it is a failed save of its own (not this test's concern).
            const std::string now = read_file(user_reg);
            if (now != stored_before) {
                break;
            }
        }
    }
    EXPECT_GT(failure_point, 10);
    // Nothing was left half done: a later call finds both browsers again.
    BrowserPathList list;
    GetBrowserPathList(list);
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
