// KString: construction, comparison, search, sub-strings, trimming, buffers.
#include <gtest/gtest.h>

#include "platform/win32_api.h"
#include "support/kstring.h"

namespace {

TEST(KStringTest, NullPointerIsTheEmptyText) {
    KString null_text(static_cast<const char*>(nullptr));
    EXPECT_TRUE(null_text.IsEmpty());
    EXPECT_STREQ(KString("abc") + nullptr, "abc");
}

TEST(KStringTest, MidPastTheEndGivesEmptyText) {
    const KString abc("abc");
    EXPECT_STREQ(abc.Mid(1, -1), "bc");
    EXPECT_STREQ(abc.Mid(4, 1), "");
}

TEST(KStringTest, ToBstrOfEmptyTextIsNotNull) {
    BSTR empty = KString("").ToBstr();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

} // namespace
