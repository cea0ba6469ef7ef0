// The browser path list: discovery of installed browsers and the stored list.
#ifndef VANDREL_BROWSER_LIST_H
#define VANDREL_BROWSER_LIST_H

#include "support/kstring.h"
#include "vandrel.h"

// The key below HKEY_CURRENT_USER that holds the stored list, one REG_SZ
// value "Path<n>" per entry, numbered from 0 in list order.
constexpr const char BROWSER_PATHS_KEY[] = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths";

// Runs the five registry probes in order and offers every path found to UpdateList.
void DiscoverInstalledBrowsers(BrowserPathList& list);

// SaveBrowserPathList and GetBrowserPathList, each giving the number of values
// of its save that could not be written or removed (every one has shown its error box).
int SaveBrowserPathListCounted(const BrowserPathList& list);
int GetBrowserPathListCounted(BrowserPathList& list);

// Reads the stored list one value at a time, Path0 first, until a value reads
// as the stop text "=" (missing, unreadable, of another type, or exactly "=").
class StoredPathReader {
public:
    // The next stored text; false at the stop condition.
    bool Next(KString& text);

private:
    int number_ = 0;
};

#endif
