// Release channels: what the install folder, the registration names, the
// updater's "ap" and the version resource say.
#ifndef VANDREL_INVENTORY_CHANNEL_H
#define VANDREL_INVENTORY_CHANNEL_H

#include <string>

#include "inventory/wide_text.h"

namespace vandrel::inventory {

// Each gives "stable", "beta", "dev", "canary", "nightly", "developer", "esr", or empty when it cannot tell.

// A StartMenuInternet name ("Google Chrome Beta", "OperaDeveloper"); a per-user suffix is ignored.
std::string ChannelOfStartMenuName(const WideString& name);
// A ProgId ("ChromeBHTML", "MSEdgeDHTML", "BraveSSHTM.<suffix>").
std::string ChannelOfProgId(const WideString& prog_id);
// A Chromium updater's "ap" value ("x64-stable", "1.1-beta").
std::string ChannelOfUpdaterTag(const WideString& ap);
// The install folders of the executable's path ("...\Google\Chrome SxS\Application\chrome.exe").
std::string ChannelOfFolder(const WideString& path);
// A Gecko browser from its product name and version string ("Firefox Nightly", "62.0a1", "115.3.0esr").
std::string ChannelOfGecko(const WideString& product, const WideString& version);
// An Opera product name ("Opera beta Internet Browser").
std::string ChannelOfOperaProduct(const WideString& product);

} // namespace vandrel::inventory

#endif
