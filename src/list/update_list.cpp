// Candidate intake: a path or command line enters the list when it names an existing browser.
#include <memory>
#include <type_traits>

#include "identify/browser_version.h"
#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/exe_path.h"

namespace {

template <typename Interface>
struct ReleaseInterface {
    void operator()(Interface* object) const { object->Release(); }
};
template <typename Interface>
using InterfaceHolder = std::unique_ptr<Interface, ReleaseInterface<Interface>>;

struct FreeBstr {
    void operator()(std::remove_pointer_t<BSTR>* text) const { SysFreeString(text); }
};
using BstrHolder = std::unique_ptr<std::remove_pointer_t<BSTR>, FreeBstr>;

// An item identifier list, given back to the shell's allocator when it goes.
struct FreeItemIdList {
    void operator()(ITEMIDLIST* item) const {
        IMalloc* allocator = nullptr;
        if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator != nullptr) {
            InterfaceHolder<IMalloc> holder(allocator);
            holder->Free(item);
        }
    }
};
using ItemIdListHolder = std::unique_ptr<ITEMIDLIST, FreeItemIdList>;

// The comparison key of a text: its lower-case short executable path.
KString key_of(const char* text) {
    KString key = GetShortExePath(text);
    key.ToLower();
    return key;
}

// The long path the shell gives for a file, or the empty text when any step fails.
KString shell_long_path(const KString& path) {
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || desktop == nullptr) return KString();
    InterfaceHolder<IShellFolder> folder(desktop);

    LPITEMIDLIST parsed = nullptr;
    HRESULT result = E_FAIL;
    {
        BstrHolder name(path.ToBstr());
        if (!name) return KString();
        ULONG eaten = 0;
        result = folder->ParseDisplayName(nullptr, nullptr, name.get(), &eaten, &parsed, nullptr);
    }
    folder.reset();
    ItemIdListHolder item(parsed);
    if (FAILED(result) || !item) return KString();

    KString long_path;
    const BOOL found = SHGetPathFromIDListA(item.get(), long_path.LockBuffer(MAX_PATH));
    long_path.UnlockBuffer(-1);
    return found ? long_path : KString();
}

} // namespace

void UpdateList(BrowserPathList& list, KString candidate) {
    candidate = key_of(candidate);
    if (_access(candidate, 0) != 0) return;
    const BROWSER browser = GetBrowserVersion(candidate, nullptr);
    if (browser == BROWSER_UNKNOWN || browser == BROWSER_MS_4_OLD) return;

    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (key_of(entry->c_str()) == candidate) {
            // The node itself moves: its text stays byte for byte, and nothing
            // is allocated, so the entry cannot be lost on the way.
            list.splice(list.begin(), list, entry);
            return;
        }
    }

    // Only a long path that names the candidate's file again is appended: a
    // shell that cuts long paths short would otherwise leave a wrong entry.
    const KString long_path = shell_long_path(candidate);
    if (long_path.IsEmpty() || !(key_of(long_path) == candidate)) return;
    list.push_back(static_cast<const char*>(long_path));
}
