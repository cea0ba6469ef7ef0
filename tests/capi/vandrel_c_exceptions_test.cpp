// No exception crosses the C interface: an allocation that throws at any point of any
// call comes back as its status, and the list stays whole and usable.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/browser_files.h"
#include "support/registry_values.h"
#include "support/sandbox.h"
#include "support/throwing_allocator.h"
#include "vandrel_c.h"

namespace {

using vandrel::test::AllocationFailure;
using vandrel::test::Sandbox;

struct ListHolder {
    vandrel_list* list = nullptr;
    ListHolder() { EXPECT_EQ(vandrel_list_create(&list), VANDREL_OK); }
    ~ListHolder() { vandrel_list_free(list); }
};

// Every entry can be reached and read: the list is whole.
void expect_whole(const vandrel_list* list) {
    size_t size = 0;
    ASSERT_EQ(vandrel_list_size(list, &size), VANDREL_OK);
    for (size_t i = 0; i < size; ++i) {
        const char* text = nullptr;
        size_t length = 0;
        ASSERT_EQ(vandrel_list_at(list, i, &text, &length), VANDREL_OK);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::char_traits<char>::length(text), length);
    }
}

struct Operation {
    const char* name;
    std::function<vandrel_status()> call;
};

// Runs each operation with a throw at its first, second, ... allocation until it
// completes without one, for each kind of exception: every failed call gives the
// kind's status. A call may also succeed after a throw: KString's Left and Mid turn
// any exception into the empty text, and the call then goes on without that text.
void expect_statuses_at_every_failure_point(const std::vector<Operation>& operations, const vandrel_list* list) {
    const struct {
        AllocationFailure kind;
        vandrel_status expected;
    } kinds[] = {
        {AllocationFailure::bad_alloc, VANDREL_ERROR_OUT_OF_MEMORY},
        {AllocationFailure::length_error, VANDREL_ERROR_OUT_OF_MEMORY},
        {AllocationFailure::other, VANDREL_ERROR_INTERNAL},
    };
    for (const auto& kind : kinds) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(operation.name);
            long failures = 0;
            for (long point = 0;; ++point) {
                ASSERT_LT(point, 100000) << "never completed";
                vandrel::test::ThrowAtAllocation(point, kind.kind);
                const vandrel_status status = operation.call();
                const bool thrown = vandrel::test::DisarmAllocationFailure();
                if (!thrown) {
                    ASSERT_EQ(status, VANDREL_OK) << "failure point " << point;
                    break;
                }
                if (status != VANDREL_OK) {
                    ASSERT_EQ(status, kind.expected) << "failure point " << point;
                    ++failures;
                }
                expect_whole(list);
            }
            EXPECT_GT(failures, 0) << "no failure reached the caller";
        }
    }
}

// A sandbox with two browsers, one found by discovery, and a list holding one of them.
class VandrelCExceptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        netscape_ = vandrel::test::WriteNetscape(sandbox_, "Netscape/Program/netscape.exe", 4, 79);
        microsoft_ = vandrel::test::WriteMicrosoft(sandbox_, "Web Browser/msweb.exe", 6, 0);
        ASSERT_EQ(vandrel::test::SetString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", nullptr,
                                           "\"" + microsoft_ + "\" -nohome"),
                  ERROR_SUCCESS);
        offer_ = "\"" + netscape_ + "\" -url x";
        ASSERT_EQ(vandrel_list_append(list_.list, microsoft_.c_str()), VANDREL_OK);
    }

    Sandbox sandbox_;
    std::string netscape_;
    std::string microsoft_;
    std::string offer_;
    ListHolder list_;
};

TEST_F(VandrelCExceptionsTest, ListAndClassifyCalls) {
    const std::vector<Operation> operations = {
        {"create", [] {
             vandrel_list* made = nullptr;
             const vandrel_status status = vandrel_list_create(&made);
             EXPECT_EQ(made == nullptr, status != VANDREL_OK);
             vandrel_list_free(made);
             return status;
         }},
        {"append", [&] { return vandrel_list_append(list_.list, "C:\\appended.exe"); }},
        {"update", [&] { return vandrel_update_list(list_.list, offer_.c_str()); }},
        {"classify", [&] {
             vandrel_browser browser = VANDREL_BROWSER_UNKNOWN;
             const vandrel_status status = vandrel_get_browser_version(netscape_.c_str(), &browser, nullptr, nullptr);
             if (status == VANDREL_OK) {
                 EXPECT_EQ(browser, VANDREL_BROWSER_NS_4_5);
             }
             return status;
         }},
    };
    expect_statuses_at_every_failure_point(operations, list_.list);

    // Afterwards the list is still the library's: the offered browser is at the front.
    ASSERT_EQ(vandrel_update_list(list_.list, offer_.c_str()), VANDREL_OK);
    const char* front = nullptr;
    ASSERT_EQ(vandrel_list_at(list_.list, 0, &front, nullptr), VANDREL_OK);
    EXPECT_STREQ(front, netscape_.c_str());
}

// The store calls throw inside the POSIX registry too: a change that throws must
// leave the cached hive usable for the next one.
TEST_F(VandrelCExceptionsTest, StoreCalls) {
    const std::vector<Operation> operations = {
        {"save", [&] { return vandrel_save_browser_path_list(list_.list); }},
        {"discover", [&] { return vandrel_get_browser_path_list(list_.list); }},
    };
    expect_statuses_at_every_failure_point(operations, list_.list);
    // Discovery finds only the browser the list already holds.
    size_t size = 0;
    ASSERT_EQ(vandrel_list_size(list_.list, &size), VANDREL_OK);
    EXPECT_EQ(size, 1u);
    const char* front = nullptr;
    ASSERT_EQ(vandrel_list_at(list_.list, 0, &front, nullptr), VANDREL_OK);
    EXPECT_STREQ(front, microsoft_.c_str());
}

// The inventory builds many texts and records: a throw at any of its allocations gives
// the status, no handle and no leak.
TEST_F(VandrelCExceptionsTest, InventoryCall) {
    const std::vector<Operation> operations = {
        {"browsers", [] {
             vandrel_browsers* found = nullptr;
             const vandrel_status status = vandrel_browsers_find(&found);
             EXPECT_EQ(found == nullptr, status != VANDREL_OK);
             vandrel_browsers_free(found);
             return status;
         }},
    };
    expect_statuses_at_every_failure_point(operations, list_.list);
}

} // namespace
