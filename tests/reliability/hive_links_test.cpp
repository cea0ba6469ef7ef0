// Writes stay inside the prefix: a link in place of user.reg, of its lock file or of a
// temporary file name never carries a write to a file outside the prefix folder. Each
// case compares the outside file's bytes before and after, and the stored list either
// reads back as saved or every write failed with its box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "hive_check.h"
#include "list/browser_list.h"
#include "platform/posix/syscalls.h"
#include "support/registry.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using vandrel::reliability::BoxCounter;
using vandrel::reliability::ReadBytes;
using vandrel::reliability::ReadStoredList;
using vandrel::reliability::ReplaceBytes;
using vandrel::test::Sandbox;

const std::vector<std::string> kOld = {"C:\\Old\\one.exe", "C:\\Old\\two.exe"};
const std::vector<std::string> kNew = {"C:\\New\\a.exe", "C:\\New\\b.exe", "C:\\New\\c.exe"};

// A folder beside the prefix, outside it, removed at the end.
class Outside {
public:
    explicit Outside(const fs::path& prefix) : folder_(prefix.string() + "-outside") {
        fs::create_directories(folder_);
    }
    ~Outside() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;
    fs::path operator/(const std::string& name) const { return folder_ / name; }

private:
    fs::path folder_;
};

// The number of values that failed to save.
int Save(const std::vector<std::string>& entries) {
    const BrowserPathList list(entries.begin(), entries.end());
    return SaveBrowserPathListCounted(list);
}

// Whether the path exists as a symbolic link still (not followed).
bool IsLink(const fs::path& path) { return fs::is_symlink(fs::symlink_status(path)); }

// Links planted at each temporary file name just before the layer creates it, pointing to
// the outside file: the hook of the system call table that opens files.
fs::path planted_target;
int planted = 0;
int (*real_open)(const char*, int, mode_t) = nullptr;
int open_after_planting(const char* path, int flags, mode_t mode) {
    const std::string name(path);
    if ((flags & O_CREAT) != 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 && planted < 3) {
        if (symlink(planted_target.c_str(), path) == 0) ++planted;
    }
    return real_open(path, flags, mode);
}

enum class Link { hive_symlink, hive_hard_link, lock_symlink, lock_dangling_symlink, temp_name_symlink };

TEST(HiveLinks, NoWriteReachesAFileOutsideThePrefix) {
    struct Case {
        const char* what;
        Link link;
        bool saved; // false: every write fails with its box
    };
    const Case cases[] = {
        // Wine writes through such a link; replacing it would part the prefix from its setup.
        {"user.reg a symbolic link to a file outside", Link::hive_symlink, false},
        // Rewritten whole: the other name keeps its bytes.
        {"user.reg a hard link of a file outside", Link::hive_hard_link, true},
        {"the lock file a symbolic link to a file outside", Link::lock_symlink, false},
        {"the lock file a link to a missing file outside", Link::lock_dangling_symlink, false},
        // The name taken is passed over for the next.
        {"links planted at the temporary names", Link::temp_name_symlink, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        Save(kOld);
        ASSERT_TRUE(WriteRegString("Software\\Other", "keep", HKEY_CURRENT_USER, "old"));
        ASSERT_EQ(ReadStoredList(), kOld);
        const fs::path user_reg = box.Prefix() / "user.reg";
        const fs::path lock = box.Prefix() / ".user.reg.lock";
        Outside outside(box.Prefix());
        const fs::path target = outside / "victim.reg";
        ReplaceBytes(target, ReadBytes(user_reg));
        switch (c.link) {
        case Link::hive_symlink:
            fs::remove(user_reg);
            fs::create_symlink(target, user_reg);
            break;
        case Link::hive_hard_link:
            fs::remove(user_reg);
            fs::create_hard_link(target, user_reg);
            break;
        case Link::lock_symlink:
            fs::remove(lock);
            fs::create_symlink(target, lock);
            break;
        case Link::lock_dangling_symlink:
            fs::remove(lock);
            fs::remove(target);
            fs::create_symlink(target, lock);
            break;
        case Link::temp_name_symlink:
            break;
        }
        const bool target_existed = fs::exists(target);
        const std::string before = target_existed ? ReadBytes(target) : std::string();

        auto& table = vandrel::posix::syscalls();
        real_open = table.open;
        planted_target = target;
        planted = 0;
        if (c.link == Link::temp_name_symlink) table.open = open_after_planting;
        BoxCounter boxes;
        // First a value set in an existing key, the case that would be appended to the file.
        const bool value_written = WriteRegString("Software\\Other", "keep", HKEY_CURRENT_USER, "kept");
        const int failed = Save(kNew);
        table.open = real_open;
        if (c.link == Link::temp_name_symlink) {
            EXPECT_GT(planted, 0);
        }

        EXPECT_EQ(fs::exists(target), target_existed);
        if (target_existed) {
            EXPECT_TRUE(ReadBytes(target) == before) << "the outside file changed";
        }
        if (c.saved) {
            EXPECT_EQ(boxes.Boxes(), 0);
            EXPECT_TRUE(value_written);
            EXPECT_EQ(failed, 0);
            EXPECT_EQ(ReadStoredList(), kNew);
            EXPECT_EQ(ReadRegString("Software\\Other", "keep", HKEY_CURRENT_USER, "gone"), "kept");
        } else {
            EXPECT_FALSE(value_written);
            EXPECT_EQ(failed, static_cast<int>(kNew.size()));
            // One box per value of the save, and one for the value set before it (the new
            // list is the longer one: there is no old value to remove).
            EXPECT_EQ(boxes.Boxes(), failed + 1);
        }
        if (c.link == Link::hive_symlink) {
            EXPECT_TRUE(IsLink(user_reg)) << "the link is left as it was";
            EXPECT_EQ(ReadStoredList(), kOld) << "reading goes on through the link";
        }
        if (c.link == Link::lock_symlink || c.link == Link::lock_dangling_symlink) {
            EXPECT_TRUE(IsLink(lock));
        }
        if (c.link == Link::temp_name_symlink) {
            int links = 0;
            for (const auto& entry : fs::directory_iterator(box.Prefix())) links += IsLink(entry.path()) ? 1 : 0;
            EXPECT_EQ(links, planted) << "the planted links are left, nothing else";
        }
    }
}

} // namespace
