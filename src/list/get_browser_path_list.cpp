// GetBrowserPathList: discovery, then the stored paths offered one by one, then the list stored again.
#include "list/browser_list.h"

void GetBrowserPathList(BrowserPathList& list) { GetBrowserPathListCounted(list); }

int GetBrowserPathListCounted(BrowserPathList& list) {
    DiscoverInstalledBrowsers(list);
    // Each stored text is offered before the next one is read.
    StoredPathReader reader;
    KString text;
    while (reader.Next(text)) {
        UpdateList(list, text);
    }
    return SaveBrowserPathListCounted(list);
}
