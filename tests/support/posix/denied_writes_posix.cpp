// Denied writes on POSIX: the lock file beside the hive is made a folder, so no write
// can take the lock; reading needs no lock and goes on.
#include <filesystem>

#include "platform/posix/prefix.h"
#include "support/registry_values.h"

namespace vandrel::test {
namespace {

std::filesystem::path lock_path(HKEY root) {
    const char* hive = root == HKEY_CURRENT_USER ? ".user.reg.lock" : ".system.reg.lock";
    return std::filesystem::path(vandrel::posix::current_prefix()) / hive;
}

} // namespace

DeniedWrites::DeniedWrites(HKEY root, const std::string& path) : root_(root), path_(path) {
    std::filesystem::remove(lock_path(root));
    std::filesystem::create_directories(lock_path(root));
}

DeniedWrites::~DeniedWrites() {
    std::error_code ignored;
    std::filesystem::remove_all(lock_path(root_), ignored);
}

} // namespace vandrel::test
