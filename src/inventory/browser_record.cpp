// Building one inventory record from a file and what the sources said of it.
#include "inventory/browser_record.h"

#include "inventory/channel.h"
#include "inventory/file_facts.h"
#include "inventory/file_identity.h"

namespace vandrel::inventory {

// Turns one file and what the sources said of it into an inventory record, or into nothing.
// BuildRecord reads the version resource first, since family, name, version and channel all rest
// on it; FamilyOf then accepts or rejects the file before the remaining facts are gathered.
// ChannelOf gets the settled family, which decides the order in which the channel rules are asked.
std::string ChannelOf(const std::string& family, const VersionStrings& strings, const WideString& version,
                      const std::string& registered, const WideString& long_path) {
    // For Firefox a registered "beta" is ignored: product "Firefox" with version "129.0" still
    // gives "stable".
    if (family == "firefox") return registered == "esr" ? registered : ChannelOfGecko(strings.product, version);
    if (family == "opera") {
        std::string by_product = ChannelOfOperaProduct(strings.product);
        if (!by_product.empty()) return by_product;
    }
    if (!registered.empty()) return registered;
    return ChannelOfFolder(long_path);
}

std::optional<InstalledBrowser> BuildRecord(const FileGroup& group, const Folders& folders) {
    const std::optional<VersionFacts> facts = ReadVersionFacts(group.path);
    if (!facts) return std::nullopt;
    const BROWSER classic = ClassicOf(group.path);
    FamilyMatch match = FamilyOf(facts->strings, classic);
    if (match.kind == FamilyKind::kNotBrowser) return std::nullopt;
    if (match.kind == FamilyKind::kUnknown) {
        // An unknown file needs both a registration and a product name, so past this point an
        // empty product belongs to a known family.
        if (!IsRegistered(group) || facts->strings.product.empty()) return std::nullopt;
        match.family = "other";
    }

    const WideString long_path = LongPathOf(group.path);
    InstalledBrowser record;
    record.path = ToUtf8(long_path);
    record.family = match.family;
    record.name = ToUtf8(facts->strings.product.empty() ? facts->strings.description : facts->strings.product);
    record.version = ToUtf8(facts->version);
    record.channel = ChannelOf(record.family, facts->strings, facts->version, RegisteredChannel(group), long_path);
    record.arch = MachineOf(group.path);
    record.scope = ScopeOf(group, long_path, folders);
    record.found_by = FoundBy(group);
    record.classic = classic;
    return record;
}

} // namespace vandrel::inventory
