// The C interface's save and retrieval report a value that could not be stored,
// whatever function shows the error boxes and however often it was replaced.
#include <gtest/gtest.h>

#include <string>

#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/registry_values.h"
#include "support/sandbox.h"
#include "vandrel_c.h"

namespace {

int first_boxes = 0;
int later_boxes = 0;
int CountFirst(HWND, LPCSTR, LPCSTR, UINT) {
    ++first_boxes;
    return IDOK;
}
int CountLater(HWND, LPCSTR, LPCSTR, UINT) {
    ++later_boxes;
    return IDOK;
}

class CInterfaceStore : public ::testing::Test {
protected:
    void SetUp() override {
        first_boxes = 0;
        later_boxes = 0;
        previous_ = vandrel::platform::SetMessageBoxFunction(&CountFirst);
        ASSERT_EQ(vandrel_list_create(&list_), VANDREL_OK);
        for (const char* entry : {"C:\\One\\one.exe", "C:\\Two\\two.exe"}) {
            ASSERT_EQ(vandrel_list_append(list_, entry), VANDREL_OK);
        }
    }
    void TearDown() override {
        vandrel_list_free(list_);
        vandrel::platform::SetMessageBoxFunction(previous_);
    }

    // Both operations while the store's key refuses writes, then a save that works.
    void ExpectFailuresReported(const int& boxes) {
        // Under Wine the refusing keys are volatile ones made above the store's key.
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Korvalen");
        {
            vandrel::test::DeniedWrites denied(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
            EXPECT_EQ(vandrel_save_browser_path_list(list_), VANDREL_ERROR_STORE_WRITE);
            EXPECT_EQ(boxes, 2);
            vandrel_list* found = nullptr;
            ASSERT_EQ(vandrel_list_create(&found), VANDREL_OK);
            // The list is not emptied first: its entry is stored again, and refused.
            EXPECT_EQ(vandrel_list_append(found, "C:\\Three\\three.exe"), VANDREL_OK);
            EXPECT_EQ(vandrel_get_browser_path_list(found), VANDREL_ERROR_STORE_WRITE);
            EXPECT_EQ(boxes, 3);
            vandrel_list_free(found);
        }
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Korvalen");
        EXPECT_EQ(vandrel_save_browser_path_list(list_), VANDREL_OK);
    }

    vandrel::test::Sandbox sandbox_;
    vandrel_list* list_ = nullptr;
    vandrel::platform::MessageBoxFunction previous_ = nullptr;
};

TEST_F(CInterfaceStore, FailedValuesAreReportedBeforeAndAfterTheBoxIsReplaced) {
    ExpectFailuresReported(first_boxes);
    // A host or the vandrel command puts its own box in place after the first call.
    vandrel::platform::SetMessageBoxFunction(&CountLater);
    ExpectFailuresReported(later_boxes);
    EXPECT_EQ(first_boxes, 3);
}

} // namespace
