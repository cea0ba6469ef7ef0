// POSIX stand-in: the desktop folder, its parsing of file-system paths, item paths and the shell allocator.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/text/codepage.h"
#include "platform/posix/text/oleaut_api.h"
#include "platform/posix/files/path_resolve.h"
#include "platform/posix/files/shell_api.h"

// The stand-in's item identifier list: the long Windows path of the file it names.
struct ITEMIDLIST {
    std::string long_path;
};

namespace {

// True when a name between separators is empty (a doubled separator), "." or
// "..": Wine's shell parses none of these; a single trailing separator is fine.
bool has_dot_or_empty_name(std::u16string_view path) {
    std::size_t start = path.find(u'\\');
    while (start != std::u16string_view::npos && start + 1 < path.size()) {
        const std::size_t end = path.find(u'\\', start + 1);
        const std::u16string_view name =
            path.substr(start + 1, (end == std::u16string_view::npos ? path.size() : end) - start - 1);
        if (name.empty() || name == u"." || name == u"..") return true;
        start = end;
    }
    return false;
}

// Parses absolute drive paths of existing files and folders only: missing,
// quoted or relative paths, and paths with ".", ".." or doubled separators
// give 0x80070002, '/' separators E_INVALIDARG, as Wine's shell does. The
// attribute query is not supported and left untouched.
class DesktopFolder final : public IShellFolder {
public:
    HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR display_name, ULONG* eaten,
                                               LPITEMIDLIST* item, ULONG*) override {
        if (item == nullptr) return E_INVALIDARG;
        *item = nullptr;
        if (display_name == nullptr) return E_INVALIDARG;
        const std::u16string_view name(display_name);
        if (name.find(u'/') != std::u16string_view::npos) return E_INVALIDARG;
        if (has_dot_or_empty_name(name)) return HRESULT_FROM_WIN32_FILE_NOT_FOUND;
        const auto resolved = vandrel::posix::resolve_path(name, vandrel::posix::PathNeeds::attributes);
        if (!resolved || resolved->host_path) return HRESULT_FROM_WIN32_FILE_NOT_FOUND;
        auto parsed = std::make_unique<ITEMIDLIST>(ITEMIDLIST{resolved->long_path()});
        if (eaten != nullptr) *eaten = static_cast<ULONG>(name.size());
        *item = parsed.release();  // owned by the caller now, freed through the shell allocator
        return S_OK;
    }

    // A static object: the count never reaches zero.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Frees the item identifier lists that ParseDisplayName gives out, and nothing else.
class ShellAllocator final : public IMalloc {
public:
    void STDMETHODCALLTYPE Free(void* block) override {
        std::unique_ptr<ITEMIDLIST> item(static_cast<ITEMIDLIST*>(block));
    }

    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

DesktopFolder desktop_folder;
ShellAllocator shell_allocator;

} // namespace

HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder) {
    if (folder == nullptr) return E_INVALIDARG;
    *folder = &desktop_folder;
    return S_OK;
}

// The item's long path, drive letter upper case and every name as on disk;
// FALSE with the empty text when that does not fit MAX_PATH bytes.
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path) {
    if (path == nullptr) return FALSE;
    if (item == nullptr || item->long_path.size() >= MAX_PATH) {
        path[0] = '\0';
        return FALSE;
    }
    std::memcpy(path, item->long_path.c_str(), item->long_path.size() + 1);
    return TRUE;
}

HRESULT WINAPI SHGetMalloc(IMalloc** allocator) {
    if (allocator == nullptr) return E_INVALIDARG;
    *allocator = &shell_allocator;
    return S_OK;
}
