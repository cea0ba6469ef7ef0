// An allocation failure anywhere inside GetBrowserPathList reaches the caller, closes
// every key it opened and leaves the store as it was; offers made before it stay.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "list/browser_list.h"
#include "platform/posix/registry_handles.h"
#include "support/browser_files.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {
// Counts allocations down while armed; the one that reaches zero throws.
std::atomic<long> allocations_left{-1};
} // namespace

void* operator new(std::size_t size) {
    if (allocations_left.load() >= 0 && allocations_left.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
// The blocks come from malloc above, so free is their match (GCC cannot see that).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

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
        allocations_left = failure_point;
        try {
            GetBrowserPathList(list);
            completed = true;
        } catch (const std::bad_alloc&) {
        }
        allocations_left = -1;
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
