// Fixture files, the same on both builds.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/world.h"

namespace vandrel::bench {

// Maps the Windows path to disk and rewrites the file only when its content differs, so repeated
// runs leave matching files untouched. The cheap size comparison comes first; a missing file
// yields an error size that fails it and leads to the write.
void WriteHostFile(const std::string& windows_path, const std::string& bytes) {
    const auto path = HostPath(windows_path);
    std::error_code error;
    if (std::filesystem::file_size(path, error) == bytes.size()) {
        std::ifstream in(path, std::ios::binary);
        const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (held == bytes) return;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace vandrel::bench
