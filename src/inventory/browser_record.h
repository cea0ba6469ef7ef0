// The record of one file: identification, channel, version, arch, scope and sources.
#ifndef VANDREL_INVENTORY_BROWSER_RECORD_H
#define VANDREL_INVENTORY_BROWSER_RECORD_H

#include <optional>

#include "inventory/browser_family.h"
#include "inventory/record_merge.h"
#include "vandrel_browsers.h"

namespace vandrel::inventory {

// The record, or nothing when the file is no browser: its version resource
// must name a known family, or, for a file StartMenuInternet or
// RegisteredApplications names, any product ("other"). Helpers of browsers never count.
std::optional<InstalledBrowser> BuildRecord(const FileGroup& group, const Folders& folders);

// The channel of a browser of the family: Firefox by its product name and
// version (an "esr" registration wins), Opera by its product name, the others
// by what registrations say, else by the install folder.
std::string ChannelOf(const std::string& family, const VersionStrings& strings, const WideString& version,
                      const std::string& registered, const WideString& long_path);

} // namespace vandrel::inventory

#endif
