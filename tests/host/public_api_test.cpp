// A host of the shared library: only the public header, the four exports and KString across the boundary.
#include <gtest/gtest.h>

#include <type_traits>

#include "support/pe_writer.h"
#include "support/sandbox.h"
#include "vandrel.h"

namespace {

// The candidate crosses the boundary by value, so the host's own text cannot
// change; a reference here would let the library change it.
static_assert(std::is_same_v<decltype(&UpdateList), void (*)(BrowserPathList&, KString)>,
              "UpdateList takes the candidate by value");

using vandrel::test::MakeBrowserExe;
using vandrel::test::Sandbox;

TEST(PublicApiTest, ListOperationsThroughTheSharedLibrary) {
    Sandbox sandbox;
    const std::string browser =
        sandbox.WriteFile("Web Browser/Browser.exe", MakeBrowserExe("Microsoft Corporation", 4, 72));

    std::uint32_t minor = 0xdeadbeef;
    EXPECT_EQ(GetBrowserVersion(browser.c_str(), &minor), BROWSER_MS_4_NEW);
    EXPECT_EQ(minor, 72u);

    // The host builds the candidate; the library destroys its copy.
    BrowserPathList list;
    UpdateList(list, KString(("\"" + browser + "\" -new").c_str()));
    ASSERT_EQ(list, BrowserPathList{browser});

    // Nodes inserted by the library are freed by the host.
    SaveBrowserPathList(list);
    BrowserPathList again;
    GetBrowserPathList(again);
    EXPECT_EQ(again, BrowserPathList{browser});
    list.clear();
    SaveBrowserPathList(list);
}

TEST(PublicApiTest, KStringAcrossTheBoundary) {
    KString text("C:\\PROGRAM FILES\\Web");
    text.ToLower();
    EXPECT_STREQ(text, "c:\\program files\\web");
    KString name;
    name.Format("Path%d", 10);
    EXPECT_STREQ(name + "!", "Path10!");
    EXPECT_EQ(text.FindLast('\\'), 16);
}

} // namespace
