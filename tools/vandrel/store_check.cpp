// The store read back after a save, by the library's own read procedure.
#include "store_check.h"

#include <string>

#include "list/browser_list.h"

namespace vandrel::tool {

bool StoreReadsBack(const BrowserPathList& list, std::size_t& read_back) {
    StoredPathReader reader;
    KString text;
    bool same = true;
    auto entry = list.begin();
    read_back = 0;
    while (reader.Next(text)) {
        ++read_back;
        same = same && entry != list.end() && text == entry->c_str();
        if (entry != list.end()) ++entry;
    }
    return same && read_back == list.size();
}

} // namespace vandrel::tool
