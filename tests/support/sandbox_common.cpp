// Sandbox members that are the same on both builds.
#include <fstream>

#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace vandrel::test {

// Turns one relative path into the two forms a test needs: the Windows path given to the library
// and the place on disk where the file is made. The writing members create the file or folder on
// disk first, then return the Windows form of the same relative path. Both forms start from root_
// and win_root_, which the constructor must have set.
std::string Sandbox::WinPath(const std::string& relative) const {
    std::string path = win_root_ + "\\" + relative;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::filesystem::path Sandbox::HostPath(const std::string& relative) const {
    // The name is read as UTF-8 here, while the narrow WinPath keeps its bytes, so a non-ASCII
    // name needs a separate ANSI spelling for the library.
    return relative.empty() ? root_ : root_ / std::filesystem::u8path(relative);
}

std::string Sandbox::WriteFile(const std::string& relative, const std::string& bytes) const {
    const auto path = HostPath(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return WinPath(relative);
}

std::basic_string<WCHAR> Sandbox::WinPath(const std::basic_string<WCHAR>& relative) const {
    // Each byte becomes one unit, which is exact for an ASCII root.
    std::basic_string<WCHAR> path(win_root_.begin(), win_root_.end());
    path += static_cast<WCHAR>('\\');
    for (WCHAR unit : relative) path += unit == '/' ? static_cast<WCHAR>('\\') : unit;
    return path;
}

std::basic_string<WCHAR> Sandbox::WriteFile(const std::basic_string<WCHAR>& relative, const std::string& bytes) const {
    const auto path = root_ / std::filesystem::path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return WinPath(relative);
}

std::string Sandbox::MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(HostPath(relative));
    return WinPath(relative);
}

} // namespace vandrel::test
