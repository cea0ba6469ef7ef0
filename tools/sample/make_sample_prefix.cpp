// Makes the sample prefix: the classic browsers that the four operations know, and today's
// browsers laid out as their installers lay them out, with decoys beside them.
//
//   vandrel_make_sample [--reg-files FOLDER] PREFIX-FOLDER     (POSIX)
//   vandrel_make_sample [--reg-files FOLDER]                   (under Wine)
//
// With --reg-files the registry values are not set but written to FOLDER/sample-64.reg and
// FOLDER/sample-32.reg, for Wine's 64-bit and 32-bit registry editors to load.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host_path.h"
#include "sample_layout.h"
#include "sample_registry.h"
#include "vandrel.h"

namespace {

using vandrel::sample::Folders;
using vandrel::sample::Layout;
using vandrel::sample::SampleFile;

// The user a prefix made afresh belongs to: a name outside ASCII.
constexpr char kDefaultLocalAppData[] = "C:\\users\\Zo\xc3\xab\\AppData\\Local";

bool write_file(const std::string& windows_path, const std::string& bytes) {
    const auto path = vandrel::sample::HostPath(windows_path);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool write_exe(const SampleFile& file, const Folders& folders) {
    const std::string path = vandrel::sample::Expand(file.path, folders);
    if (!file.has_version) {
        vandrel::test::PeOptions options;
        options.pe32_plus = file.machine != vandrel::test::Machine::x86;
        return write_file(path, vandrel::test::BuildPe(options, file.machine).bytes);
    }
    return write_file(path, vandrel::test::MakeExe(vandrel::test::ProductVersionInfo(file.product), file.machine));
}

} // namespace

int main(int argc, char** argv) {
    std::string reg_folder;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reg-files") == 0 && i + 1 < argc) {
            reg_folder = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::string error;
    if (!vandrel::sample::UsePrefix(static_cast<int>(rest.size()), rest.data(), error)) {
        std::cerr << error << '\n';
        return 2;
    }
    Layout layout = vandrel::sample::ClassicLayout();
    std::vector<Layout> parts = {vandrel::sample::ModernLayout()};
    // A prefix that Wine booted has its own Internet Explorer and http handler already.
    if (!std::filesystem::exists(vandrel::sample::HostPath("C:\\windows\\system32\\kernel32.dll"))) {
        parts.push_back(vandrel::sample::WinePrefixLayout());
    }
    for (const Layout& part : parts) {
        layout.files.insert(layout.files.end(), part.files.begin(), part.files.end());
        layout.values.insert(layout.values.end(), part.values.begin(), part.values.end());
        layout.other_files.insert(layout.other_files.end(), part.other_files.begin(), part.other_files.end());
        layout.stored.insert(layout.stored.end(), part.stored.begin(), part.stored.end());
    }

    bool ok = true;
    Folders folders;
    folders.local_app_data = vandrel::sample::LocalAppData();
    if (folders.local_app_data.empty()) {
        folders.local_app_data = kDefaultLocalAppData;
        ok = vandrel::sample::SetLocalAppData(folders.local_app_data);
    }
    for (const SampleFile& file : layout.files) ok = write_exe(file, folders) && ok;
    for (const auto& [path, bytes] : layout.other_files) {
        ok = write_file(vandrel::sample::Expand(path, folders), bytes) && ok;
    }
    if (reg_folder.empty()) {
        for (const std::string& key : vandrel::sample::ApplyValues(layout.values, folders)) {
            std::cerr << "vandrel_make_sample: could not set a value of " << key << '\n';
            ok = false;
        }
    } else {
        ok = vandrel::sample::WriteRegFiles(layout.values, folders, reg_folder) && ok;
    }
    BrowserPathList stored;
    for (const std::string& path : layout.stored) stored.push_back(vandrel::sample::Expand(path, folders));
    SaveBrowserPathList(stored);
    if (!ok) {
        std::cerr << "vandrel_make_sample: could not write the whole sample\n";
        return 1;
    }
    return 0;
}
