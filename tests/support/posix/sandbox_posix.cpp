// The POSIX sandbox: a fresh prefix folder in the temporary folder, with VANDREL_PREFIX pointed at it.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "support/sandbox.h"

namespace vandrel::test {
namespace {
// The constructor lays out the drive folders and links before it switches the environment
// variable, and the destructor restores the old setting before it deletes the tree. Sandboxes that
// overlap must therefore end in reverse order.
int sandbox_count = 0;
}

Sandbox::Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vandrel-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern afterwards holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a sandbox prefix");
    }
    prefix_ = pattern;
    std::filesystem::create_directories(prefix_ / "drive_c");
    std::filesystem::create_directories(prefix_ / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink("/", prefix_ / "dosdevices" / "z:");
    const std::string name = "vandrel-test-" + std::to_string(getpid()) + "-" + std::to_string(++sandbox_count);
    root_ = prefix_ / "drive_c" / name;
    std::filesystem::create_directories(root_);
    win_root_ = "C:\\" + name;
    if (const char* old = std::getenv("VANDREL_PREFIX")) {
        had_prefix_env_ = true;
        saved_prefix_env_ = old;
    }
    setenv("VANDREL_PREFIX", prefix_.c_str(), 1);
}

Sandbox::~Sandbox() {
    if (had_prefix_env_) {
        setenv("VANDREL_PREFIX", saved_prefix_env_.c_str(), 1);
    } else {
        unsetenv("VANDREL_PREFIX");
    }
    std::error_code ignored;
    // remove_all deletes symbolic links without following them, so the z: link to "/" goes and its
    // target stays. The error code keeps the destructor from throwing.
    std::filesystem::remove_all(prefix_, ignored);
}

} // namespace vandrel::test
