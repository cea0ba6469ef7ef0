// Wine as the reader of registry files: loads each file named in a list with RegLoadKeyA
// (which parses the file with the same code that loads user.reg when Wine starts) under
// HKEY_USERS, writes every key and value found, and unloads it again. One process reads
// them all.
//
// Usage: hive_load_check <list of Windows paths, one a line> <output file>
// Output, per file: "file <path> <result of RegLoadKeyA>", then "key <path>" and
// "value <key path>|<name hex>|<type>|<data hex>" lines, then "end".
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kMount[] = "VandrelHiveCheck";

std::string hex(const unsigned char* bytes, DWORD size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

void dump(HKEY key, const std::string& path, std::FILE* out) {
    std::vector<char> name(32768);
    std::vector<unsigned char> data(1 << 20);
    for (DWORD index = 0;; ++index) {
        auto name_length = static_cast<DWORD>(name.size());
        auto data_length = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueA(key, index, name.data(), &name_length, nullptr, &type, data.data(), &data_length) !=
            ERROR_SUCCESS) {
            break;
        }
        std::fprintf(out, "value %s|%s|%lu|%s\n", path.c_str(),
                     hex(reinterpret_cast<const unsigned char*>(name.data()), name_length).c_str(),
                     static_cast<unsigned long>(type), hex(data.data(), data_length).c_str());
    }
    for (DWORD index = 0;; ++index) {
        auto name_length = static_cast<DWORD>(name.size());
        if (RegEnumKeyExA(key, index, name.data(), &name_length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        const std::string sub_path = path.empty() ? std::string(name.data()) : path + "\\" + name.data();
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name.data(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            std::fprintf(out, "key %s\n", sub_path.c_str());
            dump(sub, sub_path, out);
            RegCloseKey(sub);
        }
    }
}

// Loading and unloading hives needs these two privileges enabled.
void enable(const char* privilege) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, privilege, &privileges.Privileges[0].Luid)) {
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hive_load_check <list> <output>\n");
        return 2;
    }
    enable("SeRestorePrivilege");
    enable("SeBackupPrivilege");
    std::ifstream list(argv[1]);
    std::FILE* out = std::fopen(argv[2], "w");
    if (!list || out == nullptr) return 2;
    std::string path;
    while (std::getline(list, path)) {
        if (!path.empty() && path.back() == '\r') path.pop_back();
        if (path.empty()) continue;
        const LONG loaded = RegLoadKeyA(HKEY_USERS, kMount, path.c_str());
        std::fprintf(out, "file %s %ld\n", path.c_str(), static_cast<long>(loaded));
        if (loaded == ERROR_SUCCESS) {
            HKEY key = nullptr;
            if (RegOpenKeyExA(HKEY_USERS, kMount, 0, KEY_READ, &key) == ERROR_SUCCESS) {
                dump(key, "", out);
                RegCloseKey(key);
            }
            RegUnLoadKeyA(HKEY_USERS, kMount);
        }
        std::fprintf(out, "end\n");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
