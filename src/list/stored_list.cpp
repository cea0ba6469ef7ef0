// The stored browser path list: one REG_SZ value "Path<n>" per entry below HKEY_CURRENT_USER.
#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/registry.h"

namespace {

constexpr const char kValueNameFormat[] = "Path%d";
constexpr const char kStopText[] = "=";

} // namespace

bool StoredPathReader::Next(KString& text) {
    KString name;
    name.Format(kValueNameFormat, number_);
    ++number_;
    KString value = ReadRegString(BROWSER_PATHS_KEY, name, HKEY_CURRENT_USER, kStopText);
    if (value == kStopText) {
        return false;
    }
    text = value;
    return true;
}

void SaveBrowserPathList(BrowserPathList& list) { SaveBrowserPathListCounted(list); }

int SaveBrowserPathListCounted(const BrowserPathList& list) {
    // The delete fails harmlessly when there is no key, or leaves it when a sub key stands below.
    RegDeleteKeyA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
    int number = 0;
    int failed = 0;
    for (const std::string& entry : list) {
        KString name;
        name.Format(kValueNameFormat, number);
        ++number;
        // The entry's text up to its first NUL; a failed write has shown its box and keeps its number.
        KString text(entry.c_str());
        if (!WriteRegString(BROWSER_PATHS_KEY, name, HKEY_CURRENT_USER, text)) ++failed;
    }
    return failed;
}
