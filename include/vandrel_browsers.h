/**
 * @file vandrel_browsers.h
 * @brief The browser inventory: every web browser installed on the machine
 * and for the current user, as a read-only list of records.
 *
 * The inventory only reads: it stores nothing, not even the browser path list
 * of vandrel.h. Texts are UTF-8. Like vandrel.h, this header exchanges
 * standard library objects, so host and library must be built with the same
 * compiler and standard library; hosts in other languages use the
 * vandrel_browsers_... functions of vandrel_c.h.
 */
#ifndef VANDREL_BROWSERS_H
#define VANDREL_BROWSERS_H

#include <string>
#include <vector>

#include "vandrel.h"

/** @brief The namespace of the library's newer C++ interface. */
namespace vandrel {

/** @brief One installed browser executable, with what the library knows of it. */
struct InstalledBrowser {
    /** @brief The file's long Windows path, UTF-8. */
    std::string path;
    /**
     * @brief The browser family: "chrome", "chromium", "edge", "brave",
     * "opera", "vivaldi", "yandex", "firefox", "waterfox", "librewolf",
     * "pale-moon", "seamonkey", "tor", "ie", "netscape", or "other" for a
     * registered browser of a family the library does not know.
     */
    std::string family;
    /** @brief The product name as the executable states it, UTF-8. */
    std::string name;
    /**
     * @brief The release channel: "stable", "beta", "dev", "canary",
     * "nightly", "developer", "esr", or empty when unknown.
     */
    std::string channel;
    /**
     * @brief The version users see: the version string of the file's version
     * resource, or else its fixed product version as "a.b.c.d".
     */
    std::string version;
    /** @brief The machine type of the executable: "x86", "x64" or "arm64" (empty if another). */
    std::string arch;
    /** @brief Who it is installed for: "machine" or "user". */
    std::string scope;
    /** @brief Whether it opens http links by default. */
    bool is_default = false;
    /**
     * @brief How it was found, in this order: "start-menu",
     * "registered-apps", "app-paths", "progid", "uninstall", "vendor",
     * "folder", "classic", "stored".
     */
    std::vector<std::string> found_by;
    /** @brief What GetBrowserVersion() says of the same file. */
    BROWSER classic = BROWSER_UNKNOWN;
};

/**
 * @brief Every browser installed for the current user and for the machine.
 *
 * Reads the registry (both views on a 64-bit system) and the install folders;
 * writes nothing. One record per executable file, in a stable order: machine
 * installs before the user's, then by path.
 *
 * @return The records; empty when no browser is found.
 */
VANDREL_API std::vector<InstalledBrowser> ListInstalledBrowsers();

} // namespace vandrel

#endif // VANDREL_BROWSERS_H
