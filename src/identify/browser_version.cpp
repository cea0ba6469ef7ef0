// Browser identification: the company name and product version of an executable's
// version resource, or two known file names when it has none.
#include "identify/browser_version.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/win32_api.h"

namespace {

// One query; the pointer is cleared first, so only a located piece is non-null.
const void* query(const void* block, const char* sub_block) {
    LPVOID found = nullptr;
    UINT length = 0;
    VerQueryValueA(block, sub_block, &found, &length);
    return found;
}

BROWSER netscape_generation(unsigned major, unsigned minor) {
    switch (major) {
    case 2: return BROWSER_NS_2;
    case 3: return BROWSER_NS_3;
    case 4: return minor < 50 ? BROWSER_NS_4_0 : BROWSER_NS_4_5;
    case 6: return BROWSER_NS_6;
    case 7: return BROWSER_NS_7;
    default: return BROWSER_UNKNOWN;
    }
}

BROWSER microsoft_generation(unsigned major, unsigned minor, std::uint32_t* const out_minor) {
    switch (major) {
    case 4:
        if (out_minor != nullptr) *out_minor = minor;
        return minor > 70 ? BROWSER_MS_4_NEW : minor == 70 ? BROWSER_MS_4_70 : BROWSER_MS_4_OLD;
    case 5: return BROWSER_MS_5;
    case 6: return BROWSER_MS_6;
    case 7: return BROWSER_MS_7;
    default: return BROWSER_UNKNOWN;
    }
}

// Files without usable version information: two Netscape names, matched case-sensitively.
BROWSER by_file_name(const char* path, std::uint32_t* const minor) {
    const KString text(path);
    BROWSER result = BROWSER_UNKNOWN;
    if (text.Find("netscp6.exe") != -1) {
        result = BROWSER_NS_6;
    } else if (text.Find("Netscp.exe") != -1) {
        result = BROWSER_NS_7;
    } else {
        return BROWSER_UNKNOWN;
    }
    if (minor != nullptr) *minor = 0;
    return result;
}

BROWSER by_version_info(const void* info, std::uint32_t* const minor) {
    const void* fixed = query(info, "\\");
    if (fixed == nullptr) return BROWSER_UNKNOWN;
    // Only dwProductVersionMS: major in the upper 16 bits, minor in the lower.
    DWORD product_ms = 0;
    std::memcpy(&product_ms, static_cast<const unsigned char*>(fixed) + offsetof(VS_FIXEDFILEINFO, dwProductVersionMS),
                sizeof(product_ms));
    const auto major = static_cast<std::uint16_t>(product_ms >> 16);
    const auto minor_version = static_cast<std::uint16_t>(product_ms & 0xffff);

    const void* translation = query(info, "\\VarFileInfo\\Translation");
    if (translation == nullptr) return BROWSER_UNKNOWN;
    WORD pair[2] = {0, 0};  // language, code page
    std::memcpy(pair, translation, sizeof(pair));

    KString name;
    name.Format("\\StringFileInfo\\%04x%04x\\CompanyName", static_cast<unsigned>(pair[0]),
                static_cast<unsigned>(pair[1]));
    const void* company_text = query(info, name);
    if (company_text == nullptr) return BROWSER_UNKNOWN;

    KString company(static_cast<const char*>(company_text));
    company.ToLower();
    if (company.Find("netscape") != -1) return netscape_generation(major, minor_version);
    if (company.Find("microsoft") != -1) return microsoft_generation(major, minor_version, minor);
    return BROWSER_UNKNOWN;
}

} // namespace

const BROWSER GetBrowserVersion(const char* path, std::uint32_t* const minor) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0 || handle != 0) return by_file_name(path, minor);

    const auto info = std::make_unique<unsigned char[]>(size);
    // A read that fails after a size was reported leaves nothing to classify.
    if (!GetFileVersionInfoA(path, 0, size, info.get())) return BROWSER_UNKNOWN;
    return by_version_info(info.get(), minor);
}
