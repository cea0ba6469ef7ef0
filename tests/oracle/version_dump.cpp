// Reads the version resource of each file named in a list (one Windows path a
// line) through this build's version functions, ANSI and wide, and the library's
// classification, with the machine type of the file's header read through the wide
// file functions, and prints one JSON line per file.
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

// For each listed path, gathers what the ANSI and the wide version functions return, the library's
// classification and the machine type in one JSON object. main starts from version_of and adds the
// results of wide_version_of and machine_of under keys of their own. Both version readers ask for
// the size, load the block and then query it, and they share add_fixed_versions because the fixed
// part contains no text. Texts stay exact in two ways: ANSI bytes become one code point each, and
// UTF-16 units are written as hex.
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

// Each 32-bit field packs two parts, the high half first: 0x00040007 reads as 4 and 7. The pointer
// must lead to a complete VS_FIXEDFILEINFO, so callers check the query first.
void add_fixed_versions(const void* pointer, json& out) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(pointer);
    out["product_version"] = {fixed->dwProductVersionMS >> 16, fixed->dwProductVersionMS & 0xffff,
                              fixed->dwProductVersionLS >> 16, fixed->dwProductVersionLS & 0xffff};
    out["file_version"] = {fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xffff,
                           fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xffff};
}

// The three queries the classification makes, and what each gives.
json version_of(const std::string& path) {
    json out = {{"path", path}};
    // A start value that is neither 0 nor a likely result shows in the report whether the call
    // wrote the handle.
    DWORD handle = 0xdeadbeef;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    out["has_info"] = size > 0;
    out["handle"] = handle;
    if (size > 0) {
        // The queries below return pointers into this buffer, so everything reported is copied out
        // while it still exists.
        std::vector<char> buffer(size);
        GetFileVersionInfoA(path.c_str(), 0, size, buffer.data());
        void* pointer = nullptr;
        UINT length = 0;
        if (VerQueryValueA(buffer.data(), "\\", &pointer, &length) && pointer != nullptr) {
            add_fixed_versions(pointer, out);
        }
        pointer = nullptr;
        if (VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &pointer, &length) && pointer != nullptr) {
            const auto* pair = static_cast<const std::uint16_t*>(pointer);
            // Only the first translation pair is read, and the company name is looked up in that
            // pair's string table alone.
            out["translation"] = {pair[0], pair[1]};
            char name[64];
            // Four digits for each half are part of the block's name: 0x0409 and 0x04b0 give
            // \StringFileInfo\040904b0\CompanyName, which is 36 characters and fits the array.
            std::snprintf(name, sizeof(name), "\\StringFileInfo\\%04x%04x\\CompanyName", pair[0], pair[1]);
            pointer = nullptr;
            if (VerQueryValueA(buffer.data(), name, &pointer, &length) && pointer != nullptr) {
                out["company"] = bytes(static_cast<const char*>(pointer));
            }
        }
    }
    std::uint32_t minor = 0xdeadbeef;
    out["browser"] = static_cast<int>(GetBrowserVersion(path.c_str(), &minor));
    // Null means the classification left the minor version unwritten, as opposed to a reported 0.
    out["minor"] = minor == 0xdeadbeef ? json(nullptr) : json(minor);
    return out;
}

using WString = std::basic_string<WCHAR>;

std::string units_hex(const WCHAR* text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Stops at the first zero unit and writes the low byte of each unit first, so "A" (0x0041)
    // comes out as 4100.
    for (; *text != 0; ++text) {
        for (const unsigned byte : {static_cast<unsigned>(*text & 0xff), static_cast<unsigned>(*text >> 8)}) {
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        }
    }
    return out;
}

// The machine field of the COFF header, or null when the file has no PE header.
json machine_of(const WString& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Keeps a file that cannot be opened apart from one that opens but has no PE header, which
    // gives null.
    if (file == INVALID_HANDLE_VALUE) return "unopened";
    json machine = nullptr;
    unsigned char header[64];
    DWORD read = 0;
    if (ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header && header[0] == 'M' &&
        header[1] == 'Z') {
        // The last four bytes of the 64-byte DOS header hold the offset of the PE header, lowest
        // byte first: 80 00 00 00 means 128.
        const LONG at = static_cast<LONG>(header[60] | header[61] << 8 | header[62] << 16 | header[63] << 24);
        unsigned char coff[6];
        if (SetFilePointer(file, at, nullptr, FILE_BEGIN) == static_cast<DWORD>(at) &&
            ReadFile(file, coff, sizeof coff, &read, nullptr) && read == sizeof coff && coff[0] == 'P' &&
            coff[1] == 'E' && coff[2] == 0 && coff[3] == 0) {
            // The machine field follows the four signature bytes: 64 86 gives 0x8664, printed as
            // 34404, for an x64 file.
            machine = coff[4] | coff[5] << 8;
        }
    }
    CloseHandle(file);
    return machine;
}

// The same three queries through the wide functions; texts as the hex of their UTF-16LE units.
json wide_version_of(const WString& path) {
    json out;
    DWORD handle = 0xdeadbeef;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    out["has_info"] = size > 0;
    out["handle"] = handle;
    if (size == 0) {
        out["error"] = GetLastError();
        return out;
    }
    std::vector<char> buffer(size);
    out["read"] = GetFileVersionInfoW(path.c_str(), 0, size, buffer.data()) != FALSE;
    void* pointer = nullptr;
    UINT length = 0;
    if (VerQueryValueW(buffer.data(), VANDREL_WIDE("\\"), &pointer, &length) && pointer != nullptr) {
        add_fixed_versions(pointer, out);
    }
    pointer = nullptr;
    if (VerQueryValueW(buffer.data(), VANDREL_WIDE("\\VarFileInfo\\Translation"), &pointer, &length) &&
        pointer != nullptr) {
        const auto* pair = static_cast<const std::uint16_t*>(pointer);
        out["translation"] = {pair[0], pair[1]};
        char name[64];
        std::snprintf(name, sizeof(name), "\\StringFileInfo\\%04x%04x\\CompanyName", pair[0], pair[1]);
        WCHAR wide_name[64];
        // The name holds ASCII characters only, so the active code page cannot change it; the
        // length -1 makes the call copy the terminator too.
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide_name, 64);
        pointer = nullptr;
        if (VerQueryValueW(buffer.data(), wide_name, &pointer, &length) && pointer != nullptr) {
            out["company"] = units_hex(static_cast<const WCHAR*>(pointer));
            // This is the length the call states, while units_hex stops at the first zero unit, so
            // the two are reported separately.
            out["company_length"] = length;
        }
    }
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
        // The list is opened in binary mode, so a line ending in CR LF keeps its CR, which would
        // otherwise become part of the path.
        if (!path.empty() && path.back() == '\r') path.pop_back();
        if (path.empty()) continue;
        json report = version_of(path);
        // One unit per byte plus the terminator is enough, because a conversion from the ANSI code
        // page does not yield more units than bytes.
        std::vector<WCHAR> wide(path.size() + 1);
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
        report["wide"] = wide_version_of(WString(wide.data()));
        report["machine"] = machine_of(WString(wide.data()));
        std::cout << report.dump() << '\n';
    }
    std::cout.flush();
    return 0;
}
