// Which browser family an executable belongs to, from the strings of its version resource.
#ifndef VANDREL_INVENTORY_BROWSER_FAMILY_H
#define VANDREL_INVENTORY_BROWSER_FAMILY_H

#include <string>

#include "inventory/wide_text.h"
#include "vandrel.h"

namespace vandrel::inventory {

// The strings of a version resource that tell browsers apart.
struct VersionStrings {
    WideString product;            // ProductName
    WideString company;            // CompanyName
    WideString description;        // FileDescription
    WideString original_filename;  // OriginalFilename
    WideString internal_name;      // InternalName
};

enum class FamilyKind {
    kBrowser,     // family holds its name
    kNotBrowser,  // a known helper of a browser: updater, installer, WebView2, launcher
    kUnknown,     // nothing in the table
};

struct FamilyMatch {
    FamilyKind kind = FamilyKind::kUnknown;
    std::string family;
};

// Looks the strings up in the table: helpers first, then the families, forks
// before the browsers they come from (forks keep their parent's company name).
// A file the table does not know but that GetBrowserVersion classifies counts
// as "ie" or "netscape".
FamilyMatch FamilyOf(const VersionStrings& strings, BROWSER classic);

} // namespace vandrel::inventory

#endif
