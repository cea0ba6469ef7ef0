// Test fixtures: small PE executables (PE32 or PE32+) with an optional version resource,
// built in memory byte by byte. Write them with Sandbox::WriteFile.
#ifndef VANDREL_TEST_PE_WRITER_H
#define VANDREL_TEST_PE_WRITER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vandrel::test {

// A four-part version number, most significant first: 4.72.3110.0.
struct FourPartVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;
};

// One entry of the translation table: language first, then code page (0x0409, 0x04b0).
struct Translation {
    std::uint16_t language = 0x0409;
    std::uint16_t code_page = 0x04b0;
};

// The strings of one StringFileInfo block, named by its translation. Names and
// values are UTF-8; they are stored as UTF-16 as the resource format wants.
struct StringTable {
    Translation translation;
    std::vector<std::pair<std::string, std::string>> strings;
    // The block's name as stored; empty gives the usual eight lower-case hex digits.
    std::string name_override;
};

// The content of a VS_VERSIONINFO resource.
struct VersionInfo {
    FourPartVersion file_version;
    FourPartVersion product_version;
    bool has_fixed_info = true;               // false: the root block carries no VS_FIXEDFILEINFO
    bool has_var_file_info = true;            // false: no VarFileInfo block at all
    std::vector<Translation> translations;    // VarFileInfo\Translation, in this order (may be empty)
    std::vector<StringTable> string_tables;   // StringFileInfo blocks, in this order (none: no StringFileInfo)
};

// The raw bytes of an RT_VERSION resource holding info.
std::string BuildVersionResource(const VersionInfo& info);

// The machine type of the COFF header, as Windows builds for these processors carry it.
enum class Machine : std::uint16_t { x86 = 0x014c, x64 = 0x8664, arm64 = 0xaa64 };

// How the executable is laid out.
struct PeOptions {
    bool pe32_plus = false;                   // PE32+ (x86-64) instead of PE32 (i386)
    // The resource's data; none: the file has no resource section at all.
    std::optional<std::string> resource;
    std::uint16_t resource_type = 16;         // RT_VERSION; another type hides the version resource
    std::uint16_t resource_language = 0x0409;
    std::size_t file_size = 0;                // zero bytes appended up to this size (when larger)
    // Further languages of the same version resource: (language, resource data).
    std::vector<std::pair<std::uint16_t, std::string>> other_languages;
};

// The file image and where its parts lie, so tests can damage chosen bytes.
struct PeImage {
    std::string bytes;
    std::size_t pe_header_offset = 0;         // the "PE\0\0" signature (e_lfanew)
    std::size_t optional_header_offset = 0;
    std::size_t section_table_offset = 0;
    std::size_t resource_section_offset = 0;  // file offset of .rsrc (0 without one)
    std::uint32_t resource_section_rva = 0;
    // File offsets of the resource tree: the type directory (the root), the
    // name directory, the language directory, the data entry and the data.
    std::size_t type_directory_offset = 0;
    std::size_t name_directory_offset = 0;
    std::size_t language_directory_offset = 0;
    std::size_t data_entry_offset = 0;
    std::size_t resource_data_offset = 0;
};

// The machine type of the header is x64 for PE32+, x86 for PE32, or the one given.
PeImage BuildPe(const PeOptions& options);
PeImage BuildPe(const PeOptions& options, Machine machine);

// A PE32 executable with a version resource of info.
std::string MakeExe(const VersionInfo& info, bool pe32_plus = false);
// An executable for that machine (PE32 for x86, PE32+ for x64 and arm64) with a version resource of info.
std::string MakeExe(const VersionInfo& info, Machine machine);

// The strings a shipped application states about itself, and its fixed versions.
// Empty strings are left out of the table.
struct ProductStrings {
    std::string company;
    std::string product;                      // ProductName
    std::string description;                  // FileDescription
    std::string original_filename;
    std::string internal_name;
    std::string file_version;                 // FileVersion as text, e.g. "11.00.19041.1 (WinBuild.160101.0800)"
    std::string product_version;              // ProductVersion as text
    FourPartVersion fixed_file_version;
    FourPartVersion fixed_product_version;
    Translation translation;                  // the table's name and the only Translation entry
    std::string table_name;                   // the table's name as stored; empty: lower-case hex of translation
};
VersionInfo ProductVersionInfo(const ProductStrings& product);

// The numbers of a dotted version text, "131.0.6778.86"; a part that is not a number ends it.
FourPartVersion DottedVersion(const std::string& text);
// What a Chromium-family executable states: the product name also as its description, one
// version text as file and product version, the same fixed versions, US English.
ProductStrings ChromiumStyleProduct(const std::string& company, const std::string& product,
                                    const std::string& file_name, const std::string& version);

// Translation 0409/04b0 with CompanyName = company; file and product version major.minor.0.0.
VersionInfo BrowserVersionInfo(const std::string& company, std::uint16_t major, std::uint16_t minor);
// A PE32 executable with that version resource.
std::string MakeBrowserExe(const std::string& company, std::uint16_t major, std::uint16_t minor);

// A valid PE32 executable without any resource.
std::string MakeExeWithoutVersion();

// UTF-8 text as UTF-16LE bytes, as Windows stores text; throws on text that is not UTF-8.
std::string Utf16Le(const std::string& utf8, bool with_nul);

// Little-endian stores into a byte image, for building and damaging fixtures.
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value);

} // namespace vandrel::test

#endif
