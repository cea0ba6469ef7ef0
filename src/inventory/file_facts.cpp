// Reading an executable's version resource and PE header through the wide calls.
#include "inventory/file_facts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inventory/translation_choice.h"

namespace vandrel::inventory {
namespace {

// A located piece of the resource, or null.
const void* query(const void* block, const WideString& sub_block, UINT& length) {
    LPVOID found = nullptr;
    // The unit of the length depends on the sub-block: characters for a string value, bytes for
    // the root and Translation blocks. It is zeroed first, so that a failed lookup leaves no stale
    // count with the caller.
    length = 0;
    if (!VerQueryValueW(block, sub_block.c_str(), &found, &length)) return nullptr;
    // The result points into the block itself, so it is valid only while the caller keeps that
    // buffer.
    return found;
}

// "\StringFileInfo\<table>\<name>", built in one string: the names are ASCII.
WideString string_path(const WideString& table, const char* name) {
    static constexpr char kFront[] = "\\StringFileInfo\\";
    WideString path;
    path.reserve(sizeof kFront + table.size() + std::strlen(name));
    for (const char* c = kFront; *c != '\0'; ++c) path += static_cast<WCHAR>(*c);
    path += table;
    path += '\\';
    for (const char* c = name; *c != '\0'; ++c) path += static_cast<WCHAR>(*c);
    return path;
}

// A string of a string table, up to its NUL or its stated length.
WideString query_string(const void* block, const WideString& table, const char* name) {
    UINT length = 0;
    const auto* text = static_cast<const WCHAR*>(query(block, string_path(table, name), length));
    if (text == nullptr) return {};
    std::size_t size = 0;
    while (size < length && text[size] != 0) ++size;
    return Trim(WideString(text, size));
}

// "040904b0": language and code page as eight lower-case hex digits.
WideString table_name(std::uint16_t language, std::uint16_t code_page) {
    // Language 0x0409 and code page 0x04b0 give 0x040904b0. The loop then takes four bits at a
    // time from the top, so leading zeros stay and the name always has eight digits.
    const std::uint32_t both = (static_cast<std::uint32_t>(language) << 16) | code_page;
    WideString name;
    for (int shift = 28; shift >= 0; shift -= 4) name += static_cast<WCHAR>("0123456789abcdef"[(both >> shift) & 0xF]);
    return name;
}

// The tables to try: the translation chosen for the user's language, the
// other listed ones in their order, then the usual ones.
std::vector<WideString> table_names(const void* block) {
    std::vector<Translation> listed;
    UINT length = 0;
    const void* translations = query(block, Wide("\\VarFileInfo\\Translation"), length);
    if (translations != nullptr) {
        // Each entry is two 16-bit words, the language and then the code page. A trailing piece
        // shorter than four bytes is ignored.
        for (UINT at = 0; at + 4 <= length; at += 4) {
            std::uint16_t pair[2] = {0, 0};
            std::memcpy(pair, static_cast<const unsigned char*>(translations) + at, sizeof pair);
            listed.push_back(Translation{pair[0], pair[1]});
        }
    }
    std::vector<WideString> names;
    const std::optional<std::size_t> chosen = ChooseTranslation(listed, GetUserDefaultUILanguage());
    if (chosen) names.push_back(table_name(listed[*chosen].language, listed[*chosen].code_page));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // An empty optional differs from every index, so when nothing was chosen all listed
        // translations are added here. Otherwise only the chosen one is left out, as it already
        // stands first.
        if (i != chosen) names.push_back(table_name(listed[i].language, listed[i].code_page));
    }
    // These may repeat a listed name. That costs only another lookup, since ReadVersionFacts stops
    // at the first table with usable strings.
    for (const char* usual : {"040904b0", "040904e4", "000004b0", "000004e4"}) names.push_back(Wide(usual));
    return names;
}

bool is_digit(WCHAR c) { return c >= '0' && c <= '9'; }

// The leading word of a version string when it starts with a digit ("11.00.19041.1 (WinBuild...)").
WideString version_word(const WideString& text) {
    if (text.empty() || !is_digit(text[0])) return {};
    // The example above yields "11.00.19041.1". A text such as "v1.2" was already turned away for
    // its first character, which lets the caller fall back to its next source.
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '(') ++end;
    return text.substr(0, end);
}

WideString fixed_product_version(const void* block) {
    UINT length = 0;
    const void* fixed = query(block, Wide("\\"), length);
    // The length, in bytes here, must cover the whole structure before it is copied out.
    if (fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) return {};
    VS_FIXEDFILEINFO info{};
    std::memcpy(&info, fixed, sizeof info);
    if (info.dwSignature != 0xFEEF04BDu) return {};
    // Each DWORD holds two 16-bit parts, the high half first: MS 0x000B0000 and LS 0x4A610001 give
    // "11.0.19041.1".
    const std::string text = std::to_string(info.dwProductVersionMS >> 16) + "." +
                             std::to_string(info.dwProductVersionMS & 0xFFFF) + "." +
                             std::to_string(info.dwProductVersionLS >> 16) + "." +
                             std::to_string(info.dwProductVersionLS & 0xFFFF);
    return Wide(text.c_str());
}

// A file handle closed on every way out.
class FileHandle {
public:
    // Takes ownership of the handle. Copying is deleted because two owners would close the same
    // handle twice.
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (IsOpen()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; both count as not open, and
    // neither is closed.
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// Succeeds only when all the requested bytes were read, so a file that ends early counts as a
// failure. The offset is signed and counts from the start of the file, so callers must keep it
// within the range of a positive LONG.
bool read_at(const FileHandle& file, LONG offset, void* buffer, DWORD size) {
    if (SetFilePointer(file.Get(), offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD read = 0;
    return ReadFile(file.Get(), buffer, size, &read, nullptr) && read == size;
}

// Builds the number byte by byte, so neither the alignment of the buffer nor the byte order of the
// machine matters: 80 00 00 00 gives 0x80.
std::uint32_t le32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace

std::optional<VersionFacts> ReadVersionFacts(const WideString& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    // A damaged resource may claim any size: no real one comes near this.
    constexpr DWORD kLargestResource = 16u << 20;
    // A size of zero is how the call reports that there is no readable version resource.
    if (size == 0 || size > kLargestResource) return std::nullopt;
    const auto block = std::make_unique<unsigned char[]>(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.get())) return std::nullopt;

    VersionFacts facts;
    WideString product_version;
    WideString file_version;
    for (const WideString& table : table_names(block.get())) {
        VersionStrings strings{query_string(block.get(), table, "ProductName"),
                               query_string(block.get(), table, "CompanyName"),
                               query_string(block.get(), table, "FileDescription"),
                               query_string(block.get(), table, "OriginalFilename"),
                               query_string(block.get(), table, "InternalName")};
        product_version = query_string(block.get(), table, "ProductVersion");
        file_version = query_string(block.get(), table, "FileVersion");
        // An original filename or internal name alone does not make a table usable; the search
        // goes on to the next one.
        if (!strings.product.empty() || !strings.company.empty() || !strings.description.empty()) {
            facts.strings = strings;
            break;
        }
        // Versions from a rejected table must not outlive it: if no table is accepted, both stay
        // empty and the fixed version below is used.
        product_version.clear();
        file_version.clear();
    }
    facts.version = version_word(product_version);
    if (facts.version.empty()) facts.version = version_word(file_version);
    if (facts.version.empty()) facts.version = fixed_product_version(block.get());
    // Facts are returned even when no table was accepted; the strings are then empty, and the
    // version may be too.
    return facts;
}

std::string MachineOf(const WideString& path) {
    // Sharing read, write and delete lets the open succeed while other programs have the file open
    // for any of these.
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return {};
    unsigned char dos[64];
    if (!read_at(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return {};
    // The DOS header stores the offset of the PE header at 0x3C, in its last four bytes.
    const std::uint32_t pe_offset = le32(dos + 0x3C);
    unsigned char pe[6];
    // The limit of 256 MiB also keeps the cast to LONG from turning negative. The six bytes are
    // the four of the signature and the two of the machine field.
    if (pe_offset > 0x10000000u || !read_at(file, static_cast<LONG>(pe_offset), pe, sizeof pe)) return {};
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return {};
    // The machine field is little-endian: the bytes 64 86 give 0x8664, hence "x64".
    switch (static_cast<unsigned>(pe[4]) | (static_cast<unsigned>(pe[5]) << 8)) {
    case 0x014C: return "x86";
    case 0x8664: return "x64";
    case 0xAA64: return "arm64";
    default: return {};
    }
}

bool IsFile(const WideString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace vandrel::inventory
