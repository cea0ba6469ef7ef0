// The text of a hive in memory: grown at the end across the size where its block becomes a
// mapping of its own, it holds what a string built the same way holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/posix/registry/hive_text.h"

namespace {

using vandrel::posix::kLargeBlock;
using vandrel::posix::reg::HiveText;

TEST(HiveText, GrowsAtTheEndAsAStringDoesAcrossTheLargeBlockSize) {
    // Started empty, from a small text and from a large one.
    const std::string starts[] = {"", "WINE REGISTRY Version 2\n", std::string(kLargeBlock + 3, 'a')};
    for (const std::string& start : starts) {
        SCOPED_TRACE(start.size());
        HiveText text(start);
        std::string expected = start;
        for (int i = 0; expected.size() < 2 * kLargeBlock + 100; ++i) {
            const std::string line = "\n[Key\\\\" + std::to_string(i) + "] 1\n";
            text += line;
            text += '\n';
            expected += line + '\n';
        }
        // Compared as a whole: a diff of texts this long would take too long to print.
        ASSERT_TRUE(text.view() == expected);
        EXPECT_EQ(text.back(), '\n');

        // Room made for a read keeps the text before it and takes what is written there.
        const std::size_t old_size = text.size();
        text.resize_for_overwrite(old_size + kLargeBlock);
        std::memset(text.data() + old_size, 'r', kLargeBlock);
        text.resize_for_overwrite(old_size + 5);
        EXPECT_TRUE(text.view().substr(0, old_size) == expected);
        EXPECT_EQ(text.view().substr(old_size), "rrrrr");

        // Moved from, a text is empty and can be used again.
        HiveText moved(std::move(text));
        EXPECT_EQ(moved.size(), old_size + 5);
        EXPECT_TRUE(text.empty()); // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
        text += "again";
        EXPECT_EQ(text.view(), "again");
        text = std::move(moved);
        EXPECT_TRUE(text.view().substr(0, old_size) == expected);
        EXPECT_TRUE(moved.empty()); // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    }
}

} // namespace
