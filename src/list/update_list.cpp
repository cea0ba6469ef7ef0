// Candidate intake: a path or command line enters the list when it names an existing browser.
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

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

// Moves the first entry whose key is the given one to the front; false when none has it.
bool move_to_front(BrowserPathList& list, const KString& key) {
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (key_of(entry->c_str()) == key) {
            // The node itself moves: its text stays byte for byte, and nothing
            // is allocated, so the entry cannot be lost on the way.
            list.splice(list.begin(), list, entry);
            return true;
        }
    }
    return false;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A drive path with its "." and ".." names resolved by name, as Windows
// resolves them, and every run of separators made one backslash. The short
// form keeps such spellings, and the shell parses none of them. Other texts
// come back as they are.
KString resolved_by_name(const KString& path) {
    const char* text = path;
    const std::size_t length = std::strlen(text);
    if (length < 3 || text[1] != ':' || !is_separator(text[2])) return path;
    std::vector<std::string> names;
    std::string name;
    const auto end_name = [&] {
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        name.clear();
    };
    for (const char* p = text + 2; *p != '\0';) {
        if (is_separator(*p)) {
            end_name();
            ++p;
            continue;
        }
        // A double-byte character whose trail byte is a backslash stays whole.
        const std::size_t size = _mbclen(reinterpret_cast<const unsigned char*>(p)) == 2 && p[1] != '\0' ? 2 : 1;
        name.append(p, size);
        p += size;
    }
    end_name();
    std::string resolved(text, 2);
    resolved += '\\';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) resolved += '\\';
        resolved += names[i];
    }
    return KString(resolved);
}

} // namespace

void UpdateList(BrowserPathList& list, KString candidate) {
    candidate = key_of(candidate);
    if (_access(candidate, 0) != 0) return;
    const BROWSER browser = GetBrowserVersion(candidate, nullptr);
    if (browser == BROWSER_UNKNOWN || browser == BROWSER_MS_4_OLD) return;
    if (move_to_front(list, candidate)) return;

    // The shell is asked for the file that the candidate names, in a spelling
    // that it parses.
    const KString lookup = resolved_by_name(candidate);
    const KString long_path = shell_long_path(lookup);
    // The shell cuts a long path at 259 bytes and still reports success: a
    // path of that length may be cut short, so it is not appended, nor is none.
    if (long_path.IsEmpty() || std::strlen(long_path) >= MAX_PATH - 1) return;
    // Nor a long path that does not name the candidate's file again.
    if (!(key_of(long_path) == lookup)) return;
    // Spelled with "." or ".." or doubled separators, the candidate had
    // another key than the entries of its file: an entry with the long path's
    // key moves to the front instead of a duplicate being appended.
    if (!(lookup == candidate) && move_to_front(list, lookup)) return;
    list.push_back(static_cast<const char*>(long_path));
}
