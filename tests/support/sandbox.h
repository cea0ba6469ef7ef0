// A folder of the test's own that the library reaches by Windows paths on both
// builds, with a registry to match: on POSIX a fresh prefix of its own; under
// Wine a fresh folder on C: of the test prefix, with the library's keys cleared.
#ifndef VANDREL_TEST_SANDBOX_H
#define VANDREL_TEST_SANDBOX_H

#include <filesystem>
#include <string>

#include "platform/win32_api.h"

namespace vandrel::test {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // "C:\<sandbox>\" followed by the relative path, '/' turned into '\'.
    std::string WinPath(const std::string& relative = "") const;
    // Where that path lies on disk.
    std::filesystem::path HostPath(const std::string& relative = "") const;
    // Writes a file (parent folders created) and returns its Windows path.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string MakeDir(const std::string& relative) const;
    // The same with any characters: a relative path with '/' separators, the Windows path back.
    std::basic_string<WCHAR> WriteFile(const std::basic_string<WCHAR>& relative, const std::string& bytes) const;
    std::basic_string<WCHAR> WinPath(const std::basic_string<WCHAR>& relative) const;

    // POSIX: the prefix folder; under Wine: empty.
    const std::filesystem::path& Prefix() const { return prefix_; }

private:
    std::filesystem::path prefix_;  // POSIX only
    std::filesystem::path root_;    // the sandbox folder on disk
    std::string win_root_;          // its Windows path, without trailing backslash
    std::string saved_prefix_env_;
    bool had_prefix_env_ = false;
};

// Removes a key and everything below it (fixtures on both builds).
void DeleteKeyTree(HKEY root, const std::string& path);
// The same by a wide path, in the registry view given (0: the program's own).
void DeleteKeyTree(HKEY root, const std::basic_string<WCHAR>& path, REGSAM view = 0);

} // namespace vandrel::test

#endif
