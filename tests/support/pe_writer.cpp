// Test fixtures: PE executables and version resources written byte by byte.
#include "support/pe_writer.h"

#include <algorithm>

#include <cstdio>
#include <stdexcept>

namespace vandrel::test {
namespace {

// Assembles small executables in memory as byte strings, without calling the system. A version
// description becomes nested resource blocks, the blocks are wrapped in a three-level resource
// tree, and BuildPe places that tree in a .rsrc section behind the headers and a tiny code
// section. The builders towards the end fill in descriptions and options and hand them down the
// same path. Header and tree positions are fixed numbers, used both for writing and for the
// offsets reported in PeImage, so a layout change has to be made in both places.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kHeadersSize = 0x200;
constexpr std::uint32_t kTextRva = 0x1000;
constexpr std::uint32_t kTextOffset = 0x200;
constexpr std::uint32_t kResourceRva = 0x2000;
constexpr std::uint32_t kResourceOffset = 0x400;
constexpr std::size_t kPeHeaderOffset = 0x80;

// Rounds up by integer division, so the alignment must not be zero. With 0x200, a size of 600
// gives (600 + 511) / 512 * 512 = 1024; zero and exact multiples stay as they are.
std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void append16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

void append32(std::string& out, std::uint32_t value) {
    append16(out, static_cast<std::uint16_t>(value & 0xffff));
    append16(out, static_cast<std::uint16_t>(value >> 16));
}

// Alignment is counted from the start of the given string, so a piece padded on its own stays
// aligned only if it is later placed at a multiple of four.
void pad4(std::string& out) {
    while (out.size() % 4 != 0) out.push_back('\0');
}

} // namespace

// The fixtures are ours, so bad input is a test bug.
std::string Utf16Le(const std::string& utf8, bool with_nul) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Number of bytes that follow the lead byte: c3 (as in c3 a9) is below 0xe0 and gives one.
        const int extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
        // A byte from 0x80 to 0xbf cannot start a character, and the last following byte must lie
        // inside the text. The check has to come before the loop below, which reads those bytes by
        // index.
        if ((lead >= 0x80 && lead < 0xc0) || i + static_cast<std::size_t>(extra) >= utf8.size()) {
            throw std::invalid_argument("fixture text is not UTF-8");
        }
        // The mask narrows with the length of the sequence: 0x1f, 0x0f, 0x07. For c3 a9 this keeps
        // 3, and the loop makes it 3 << 6 | 0x29 = 0xe9.
        std::uint32_t code = extra == 0 ? lead : lead & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3f);
        }
        i += static_cast<std::size_t>(extra) + 1;
        // Codes past 16 bits become a surrogate pair. U+1F600 leaves 0xf600, whose upper ten bits
        // give d83d and lower ten bits de00.
        if (code >= 0x10000) {
            code -= 0x10000;
            append16(out, static_cast<std::uint16_t>(0xd800 + (code >> 10)));
            append16(out, static_cast<std::uint16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            append16(out, static_cast<std::uint16_t>(code));
        }
    }
    if (with_nul) append16(out, 0);
    return out;
}

namespace {

// One block of the version resource: wLength, wValueLength, wType, key, value, children.
std::string block(const std::string& key, const std::string& value, std::uint16_t value_length, std::uint16_t type,
                  const std::vector<std::string>& children) {
    // Room for the three header words, which are filled in last because the total length is known
    // only after the children are in.
    std::string out(6, '\0');
    out += Utf16Le(key, true);
    pad4(out);
    out += value;
    for (const std::string& child : children) {
        // Padding goes before a child and not after it, so the last child's length and this
        // block's own length count no trailing padding. The parent adds it when another child
        // follows.
        pad4(out);
        out += child;
    }
    // The length covers header, key, padding, value and children. "Translation" with one pair
    // takes 6 + 24 bytes, padded to 32, plus 4 for the value: 36. The field has 16 bits, so a
    // block must stay below 64 KiB.
    PutLe16(out, 0, static_cast<std::uint16_t>(out.size()));
    PutLe16(out, 2, value_length);
    PutLe16(out, 4, type);
    return out;
}

// Writes thirteen 32-bit words, 52 bytes in all. A version is split into two words with the more
// significant part in the upper half: 4.72.3110.0 becomes 0x00040048 and 0x0c260000.
std::string fixed_file_info(const VersionInfo& info) {
    const auto ms = [](const FourPartVersion& v) { return static_cast<std::uint32_t>(v.major) << 16 | v.minor; };
    const auto ls = [](const FourPartVersion& v) { return static_cast<std::uint32_t>(v.build) << 16 | v.revision; };
    std::string out;
    append32(out, 0xfeef04bd);  // signature
    append32(out, 0x00010000);  // structure version
    append32(out, ms(info.file_version));
    append32(out, ls(info.file_version));
    append32(out, ms(info.product_version));
    append32(out, ls(info.product_version));
    append32(out, 0x3f);        // flags mask
    append32(out, 0);           // flags
    append32(out, 0x00040004);  // VOS_NT_WINDOWS32
    append32(out, 1);           // VFT_APP
    append32(out, 0);           // subtype
    append32(out, 0);           // date
    append32(out, 0);
    return out;
}

// Language 0x0409 with code page 0x04b0 gives "040904b0". An override is stored unchanged, so a
// test can make the name disagree with the translation.
std::string table_name(const StringTable& table) {
    if (!table.name_override.empty()) return table.name_override;
    char name[16];
    std::snprintf(name, sizeof(name), "%04x%04x", table.translation.language, table.translation.code_page);
    return name;
}

// The resource tree: one type, one name (id 1), its languages in ascending order, a
// data entry for each, then the data, each piece 4-byte aligned.
std::string resource_section(const PeOptions& options, std::uint32_t rva) {
    std::vector<std::pair<std::uint16_t, std::string>> languages = options.other_languages;
    languages.emplace_back(options.resource_language, *options.resource);
    // Resource directories list their numeric ids in ascending order, as lookups expect. The sort
    // is stable, so if a language occurs twice, the entry from other_languages stays ahead of the
    // main resource.
    std::stable_sort(languages.begin(), languages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    const auto header = [&out](std::size_t count) {
        append32(out, 0);  // characteristics
        append32(out, 0);  // time stamp
        append32(out, 0);  // version
        append16(out, 0);  // named entries
        append16(out, static_cast<std::uint16_t>(count));
    };
    header(1);
    append32(out, options.resource_type);
    // The top bit says that the offset leads to another directory rather than to a data entry. A
    // directory header takes 16 bytes and an entry 8, so the second directory starts at 24 and the
    // third at 48.
    append32(out, 0x80000000u | 24);
    header(1);
    append32(out, 1);
    append32(out, 0x80000000u | 48);
    header(languages.size());
    // Data entries follow the language list: at 72 for one language, at 80 for two.
    const std::uint32_t entries_at = 48 + 16 + 8 * static_cast<std::uint32_t>(languages.size());
    for (std::size_t i = 0; i < languages.size(); ++i) {
        append32(out, languages[i].first);
        append32(out, entries_at + 16 * static_cast<std::uint32_t>(i));
    }
    std::uint32_t data_at = entries_at + 16 * static_cast<std::uint32_t>(languages.size());
    for (const auto& language : languages) {
        // Tree offsets count from the start of the section, but a data entry holds an address
        // relative to the image base, hence the added rva.
        append32(out, rva + data_at);  // data entry: RVA of the data
        append32(out, static_cast<std::uint32_t>(language.second.size()));
        append32(out, 0);              // code page
        append32(out, 0);
        // This step must round exactly as the resize in the next loop does, or later entries would
        // point beside their data. The stated size above stays unrounded: 5 bytes are recorded as
        // 5 and occupy 8.
        data_at += static_cast<std::uint32_t>((language.second.size() + 3) & ~std::size_t{3});
    }
    for (const auto& language : languages) {
        out += language.second;
        out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
    }
    return out;
}

} // namespace

// Overwrites bytes in place and never grows the string; at() throws std::out_of_range when the
// offset lies past the end. The image must therefore have its size before fields are stored.
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<char>(value & 0xff);
    bytes.at(offset + 1) = static_cast<char>(value >> 8);
}

void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    PutLe16(bytes, offset, static_cast<std::uint16_t>(value & 0xffff));
    PutLe16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Builds from the inside out, since a block needs its finished children to state its length:
// strings, then tables, then the two file info blocks, then the root.
std::string BuildVersionResource(const VersionInfo& info) {
    std::vector<std::string> children;
    if (!info.string_tables.empty()) {
        std::vector<std::string> tables;
        for (const StringTable& table : info.string_tables) {
            std::vector<std::string> strings;
            for (const auto& [name, value] : table.strings) {
                const std::string text = Utf16Le(value, true);
                // Text values state their length in UTF-16 units including the final nul, not in
                // bytes: "abc" takes 8 bytes and is recorded as 4.
                strings.push_back(block(name, text, static_cast<std::uint16_t>(text.size() / 2), 1, {}));
            }
            tables.push_back(block(table_name(table), "", 0, 1, strings));
        }
        children.push_back(block("StringFileInfo", "", 0, 1, tables));
    }
    if (info.has_var_file_info) {
        std::string pairs;
        for (const Translation& t : info.translations) {
            append16(pairs, t.language);
            append16(pairs, t.code_page);
        }
        // A binary value (type 0) states its length in bytes, 4 for each pair. Without
        // translations the block is still written, with an empty value.
        const std::string var = block("Translation", pairs, static_cast<std::uint16_t>(pairs.size()), 0, {});
        children.push_back(block("VarFileInfo", "", 0, 1, {var}));
    }
    const std::string fixed = info.has_fixed_info ? fixed_file_info(info) : std::string();
    return block("VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()), 0, children);
}

PeImage BuildPe(const PeOptions& options) {
    return BuildPe(options, options.pe32_plus ? Machine::x64 : Machine::x86);
}

PeImage BuildPe(const PeOptions& options, Machine machine) {
    PeImage image;
    const bool has_resource = options.resource.has_value();
    const std::string rsrc = has_resource ? resource_section(options, kResourceRva) : std::string();
    const auto rsrc_size = static_cast<std::uint32_t>(rsrc.size());
    const std::uint16_t sections = has_resource ? 2 : 1;
    // The size in memory is rounded to whole 0x1000 pages, unlike the 0x200 steps in the file. A
    // 600-byte resource gives 0x2000 + 0x1000 = 0x3000.
    const std::uint32_t image_size =
        has_resource ? kResourceRva + align_up(rsrc_size, kSectionAlignment) : kTextRva + kSectionAlignment;

    std::string& out = image.bytes;
    out.assign(kHeadersSize, '\0');
    out[0] = 'M';
    out[1] = 'Z';
    PutLe32(out, 0x3c, kPeHeaderOffset);
    image.pe_header_offset = kPeHeaderOffset;
    // The explicit length keeps the two nul bytes, which a plain C string would lose.
    out.replace(kPeHeaderOffset, 4, std::string("PE\0\0", 4));

    // COFF file header
    const std::size_t coff = kPeHeaderOffset + 4;
    // Fixed fields plus 16 directories of 8 bytes: 112 + 128 for PE32+, 96 + 128 for PE32. The
    // section table starts right behind, so this also decides its position.
    const std::uint16_t optional_size = options.pe32_plus ? 240 : 224;
    PutLe16(out, coff, static_cast<std::uint16_t>(machine));
    PutLe16(out, coff + 2, sections);
    PutLe16(out, coff + 16, optional_size);
    PutLe16(out, coff + 18, options.pe32_plus ? 0x0022 : 0x0102);  // executable, large-address / 32-bit

    // Optional header; the two formats differ in the image base and the stack and heap sizes.
    const std::size_t opt = coff + 20;
    image.optional_header_offset = opt;
    PutLe16(out, opt, options.pe32_plus ? 0x20b : 0x10b);
    out[opt + 2] = 1;                            // linker version
    PutLe32(out, opt + 4, kFileAlignment);       // size of code
    PutLe32(out, opt + 8, has_resource ? align_up(rsrc_size, kFileAlignment) : 0);
    PutLe32(out, opt + 16, kTextRva);            // entry point
    PutLe32(out, opt + 20, kTextRva);            // base of code
    if (options.pe32_plus) {
        PutLe32(out, opt + 24, 0x40000000);      // image base 0x140000000
        PutLe32(out, opt + 28, 0x1);
    } else {
        PutLe32(out, opt + 24, has_resource ? kResourceRva : kTextRva);  // base of data
        PutLe32(out, opt + 28, 0x00400000);      // image base
    }
    PutLe32(out, opt + 32, kSectionAlignment);
    PutLe32(out, opt + 36, kFileAlignment);
    PutLe16(out, opt + 40, 4);                   // OS version 4.0
    PutLe16(out, opt + 48, options.pe32_plus ? 5 : 4);  // subsystem version
    PutLe32(out, opt + 56, image_size);
    PutLe32(out, opt + 60, kHeadersSize);
    PutLe16(out, opt + 68, 2);                   // Windows GUI
    std::size_t directories = 0;
    if (options.pe32_plus) {
        PutLe32(out, opt + 72, 0x100000);        // stack reserve
        PutLe32(out, opt + 80, 0x1000);          // stack commit
        PutLe32(out, opt + 88, 0x100000);        // heap reserve
        PutLe32(out, opt + 96, 0x1000);          // heap commit
        PutLe32(out, opt + 108, 16);
        directories = opt + 112;
    } else {
        PutLe32(out, opt + 72, 0x100000);
        PutLe32(out, opt + 76, 0x1000);
        PutLe32(out, opt + 80, 0x100000);
        PutLe32(out, opt + 84, 0x1000);
        PutLe32(out, opt + 92, 16);
        directories = opt + 96;
    }
    if (has_resource) {
        // The resource directory is the third entry, index 2. Without a resource it stays zero
        // from the initial fill.
        PutLe32(out, directories + 2 * 8, kResourceRva);
        PutLe32(out, directories + 2 * 8 + 4, rsrc_size);
    }

    // Section table: .text with one "ret", then .rsrc.
    const std::size_t table = opt + optional_size;
    image.section_table_offset = table;
    const auto section = [&out](std::size_t at, const char* name, std::uint32_t virtual_size, std::uint32_t rva,
                                std::uint32_t raw_size, std::uint32_t raw_offset, std::uint32_t flags) {
        // Section names fill exactly 8 bytes, so the literals passed in carry their own nul
        // padding; a shorter one would be read past its end.
        out.replace(at, 8, std::string(name, 8));
        PutLe32(out, at + 8, virtual_size);
        PutLe32(out, at + 12, rva);
        PutLe32(out, at + 16, raw_size);
        PutLe32(out, at + 20, raw_offset);
        PutLe32(out, at + 36, flags);
    };
    section(table, ".text\0\0\0", 1, kTextRva, kFileAlignment, kTextOffset, 0x60000020);
    if (has_resource) {
        section(table + 40, ".rsrc\0\0\0", rsrc_size, kResourceRva, align_up(rsrc_size, kFileAlignment),
                kResourceOffset, 0x40000040);
    }

    // Ends the file at 0x400, which is kResourceOffset, so the resource can simply be appended
    // below.
    out.resize(kTextOffset + kFileAlignment, '\0');
    out[kTextOffset] = static_cast<char>(0xc3);
    if (has_resource) {
        image.resource_section_offset = kResourceOffset;
        image.resource_section_rva = kResourceRva;
        image.type_directory_offset = kResourceOffset;
        image.name_directory_offset = kResourceOffset + 24;
        image.language_directory_offset = kResourceOffset + 48;
        // 72 and 88 are the positions in a tree with one language: 48 + 16 + 8, then one 16-byte
        // data entry.
        image.data_entry_offset = kResourceOffset + 72;
        image.resource_data_offset = kResourceOffset + 88;
        out += rsrc;
        out.resize(kResourceOffset + align_up(rsrc_size, kFileAlignment), '\0');
    }
    // Extends the file only; a smaller file_size changes nothing, and the added bytes belong to no
    // section.
    if (options.file_size > out.size()) out.resize(options.file_size, '\0');
    return image;
}

std::string MakeExe(const VersionInfo& info, bool pe32_plus) {
    PeOptions options;
    options.pe32_plus = pe32_plus;
    options.resource = BuildVersionResource(info);
    return BuildPe(options).bytes;
}

std::string MakeExe(const VersionInfo& info, Machine machine) {
    PeOptions options;
    // Ties the optional header format to the machine, so that x64 and arm64 get the 64-bit layout.
    options.pe32_plus = machine != Machine::x86;
    options.resource = BuildVersionResource(info);
    return BuildPe(options, machine).bytes;
}

VersionInfo ProductVersionInfo(const ProductStrings& product) {
    VersionInfo info;
    info.file_version = product.fixed_file_version;
    info.product_version = product.fixed_product_version;
    info.translations = {product.translation};
    StringTable table;
    table.translation = product.translation;
    table.name_override = product.table_name;
    // Pointers avoid copying the texts; they refer to the caller's product, which outlives the
    // loop.
    const std::pair<const char*, const std::string*> strings[] = {
        {"CompanyName", &product.company},          {"FileDescription", &product.description},
        {"FileVersion", &product.file_version},     {"InternalName", &product.internal_name},
        {"OriginalFilename", &product.original_filename}, {"ProductName", &product.product},
        {"ProductVersion", &product.product_version},
    };
    for (const auto& [name, text] : strings) {
        if (!text->empty()) table.strings.emplace_back(name, *text);
    }
    info.string_tables = {table};
    return info;
}

FourPartVersion DottedVersion(const std::string& text) {
    std::uint16_t parts[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    for (std::uint16_t& part : parts) {
        std::uint32_t number = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            number = number * 10 + static_cast<std::uint32_t>(text[at++] - '0');
        }
        part = static_cast<std::uint16_t>(number);
        if (at >= text.size() || text[at] != '.') break;
        ++at;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

// The internal name and table name stay empty, so ProductVersionInfo writes no InternalName and
// derives the table name from the default translation.
ProductStrings ChromiumStyleProduct(const std::string& company, const std::string& product,
                                    const std::string& file_name, const std::string& version) {
    ProductStrings strings;
    strings.company = company;
    strings.product = product;
    strings.description = product;
    strings.original_filename = file_name;
    strings.file_version = version;
    strings.product_version = version;
    strings.fixed_file_version = DottedVersion(version);
    strings.fixed_product_version = strings.fixed_file_version;
    return strings;
}

// No version strings are stored, so the numbers can be found in the fixed block alone.
VersionInfo BrowserVersionInfo(const std::string& company, std::uint16_t major, std::uint16_t minor) {
    VersionInfo info;
    info.file_version = {major, minor, 0, 0};
    info.product_version = {major, minor, 0, 0};
    info.translations = {Translation{0x0409, 0x04b0}};
    StringTable table;
    table.translation = Translation{0x0409, 0x04b0};
    table.strings = {{"CompanyName", company}};
    info.string_tables = {table};
    return info;
}

std::string MakeBrowserExe(const std::string& company, std::uint16_t major, std::uint16_t minor) {
    return MakeExe(BrowserVersionInfo(company, major, minor));
}

// Default options hold no resource, so the image has a single section and an empty resource
// directory entry.
std::string MakeExeWithoutVersion() { return BuildPe(PeOptions{}).bytes; }

} // namespace vandrel::test
