// The inventory's sources: each adds the paths it finds, in its own order, to the candidates.
#ifndef VANDREL_INVENTORY_SOURCES_H
#define VANDREL_INVENTORY_SOURCES_H

#include "inventory/candidate.h"

namespace vandrel::inventory {

// Clients\StartMenuInternet\*: shell\open\command and Capabilities\ApplicationIcon.
void AddStartMenu(const Machine& machine, Candidates& out);
// RegisteredApplications: each Capabilities key's ApplicationIcon and its URLAssociations ProgIds.
void AddRegisteredApps(const Machine& machine, Candidates& out);
// App Paths: every entry's default value.
void AddAppPaths(const Machine& machine, Candidates& out);
// ProgIds of the registered URL and file associations and of .html / .htm (OpenWithProgids, default).
void AddProgIds(const Machine& machine, Candidates& out);
// Uninstall entries: DisplayIcon, and the browsers' executables in InstallLocation.
void AddUninstall(const Machine& machine, Candidates& out);
// The Mozilla brands' CurrentVersion keys and the Chromium updaters' ClientState keys.
void AddVendorKeys(const Machine& machine, Candidates& out);
// The browsers' install folders below Program Files and the user's local application data.
void AddInstallFolders(const Machine& machine, Candidates& out);
// The classic discovery's paths, and the stored list's texts, without storing anything.
void AddClassic(Candidates& out);
void AddStored(Candidates& out);

// The executable names the browsers install, in lower case ("chrome.exe", "firefox.exe", ...).
const std::vector<WideString>& BrowserExeNames();

} // namespace vandrel::inventory

#endif
