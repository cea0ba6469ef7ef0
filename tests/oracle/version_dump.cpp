// Reads the version resource of each file named in a list (one Windows path a
// line) through this build's version functions and the library's classification,
// and prints one JSON line per file.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win32_api.h"
#include "vandrel.h"

namespace {

using nlohmann::json;

json bytes(const char* text) {
    // Latin-1: one code point per byte, so the comparison is exact.
    std::string utf8;
    for (const unsigned char byte : std::string(text)) {
        if (byte < 0x80) {
            utf8.push_back(static_cast<char>(byte));
        } else {
            utf8.push_back(static_cast<char>(0xc0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3f)));
        }
    }
    return utf8;
}

// The three queries the classification makes, and what each gives.
json version_of(const std::string& path) {
    json out = {{"path", path}};
    DWORD handle = 0xdeadbeef;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    out["has_info"] = size > 0;
    out["handle"] = handle;
    if (size > 0) {
        std::vector<char> buffer(size);
        GetFileVersionInfoA(path.c_str(), 0, size, buffer.data());
        void* pointer = nullptr;
        UINT length = 0;
        if (VerQueryValueA(buffer.data(), "\\", &pointer, &length) && pointer != nullptr) {
            const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(pointer);
            out["product_version"] = {fixed->dwProductVersionMS >> 16, fixed->dwProductVersionMS & 0xffff,
                                      fixed->dwProductVersionLS >> 16, fixed->dwProductVersionLS & 0xffff};
            out["file_version"] = {fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xffff,
                                   fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xffff};
        }
        pointer = nullptr;
        if (VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &pointer, &length) && pointer != nullptr) {
            const auto* pair = static_cast<const std::uint16_t*>(pointer);
            out["translation"] = {pair[0], pair[1]};
            char name[64];
            std::snprintf(name, sizeof(name), "\\StringFileInfo\\%04x%04x\\CompanyName", pair[0], pair[1]);
            pointer = nullptr;
            if (VerQueryValueA(buffer.data(), name, &pointer, &length) && pointer != nullptr) {
                out["company"] = bytes(static_cast<const char*>(pointer));
            }
        }
    }
    std::uint32_t minor = 0xdeadbeef;
    out["browser"] = static_cast<int>(GetBrowserVersion(path.c_str(), &minor));
    out["minor"] = minor == 0xdeadbeef ? json(nullptr) : json(minor);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: version_dump LIST (one Windows path a line)\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string path;
    while (std::getline(in, path)) {
        if (!path.empty() && path.back() == '\r') path.pop_back();
        if (!path.empty()) std::cout << version_of(path).dump() << '\n';
    }
    std::cout.flush();
    return 0;
}
