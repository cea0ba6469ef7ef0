// The C interface: a list handle around a BrowserPathList, and the four
// operations with every exception turned into a status at the boundary.
#include "vandrel_c.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "capi/guarded_call.h"
#include "list/browser_list.h"
#include "vandrel.h"

// Puts a BrowserPathList behind an opaque handle and forwards the C calls to it and to the C++
// operations. The functions check their pointers first, then run whatever may allocate or touch
// the system inside Guarded, where an exception becomes a status. A handle starts in
// vandrel_list_create, is filled by vandrel_list_append, vandrel_update_list or
// vandrel_get_browser_path_list, and ends in vandrel_list_free. There is no lock and no other
// shared state here, so the caller must keep calls on one handle apart.
struct vandrel_list {
    BrowserPathList entries;
};

namespace {

// The public header spells the type as unsigned int because it does not include stdint.h; this
// stops the build on a platform where that is not 32 bits wide.
static_assert(sizeof(vandrel_uint32) == sizeof(std::uint32_t), "vandrel_uint32 must have 32 bits");
// Browser values cross the boundary by a plain cast, so a number changed on one side only would
// hand hosts the wrong browser. A new BROWSER value needs its C twin and a line here.
static_assert(static_cast<int>(VANDREL_BROWSER_UNKNOWN) == BROWSER_UNKNOWN &&
                  static_cast<int>(VANDREL_BROWSER_MS_4_NEW) == BROWSER_MS_4_NEW &&
                  static_cast<int>(VANDREL_BROWSER_NS_4_0) == BROWSER_NS_4_0 &&
                  static_cast<int>(VANDREL_BROWSER_MS_4_70) == BROWSER_MS_4_70 &&
                  static_cast<int>(VANDREL_BROWSER_NS_3) == BROWSER_NS_3 &&
                  static_cast<int>(VANDREL_BROWSER_MS_4_OLD) == BROWSER_MS_4_OLD &&
                  static_cast<int>(VANDREL_BROWSER_NS_2) == BROWSER_NS_2 &&
                  static_cast<int>(VANDREL_BROWSER_NS_4_5) == BROWSER_NS_4_5 &&
                  static_cast<int>(VANDREL_BROWSER_MS_5) == BROWSER_MS_5 &&
                  static_cast<int>(VANDREL_BROWSER_NS_6) == BROWSER_NS_6 &&
                  static_cast<int>(VANDREL_BROWSER_MS_6) == BROWSER_MS_6 &&
                  static_cast<int>(VANDREL_BROWSER_NS_7) == BROWSER_NS_7 &&
                  static_cast<int>(VANDREL_BROWSER_MS_7) == BROWSER_MS_7,
              "the C browser numbers are those of BROWSER");

// GetBrowserVersion hands back 16-bit minors, so this value means "not written".
constexpr std::uint32_t kNoMinor = 0xffffffffu;

using vandrel::capi::Guarded;

// A save whose values were all written is OK; each failed one has shown its box.
vandrel_status status_of_save(int failed_values) {
    // The count is reduced to yes or no: 1 failed value and 5 give the same status.
    return failed_values == 0 ? VANDREL_OK : VANDREL_ERROR_STORE_WRITE;
}

// The entry at index, or null past the end.
const std::string* entry_at(const vandrel_list& list, std::size_t index) {
    // This check must precede std::next, because stepping past end() is undefined.
    if (index >= list.entries.size()) return nullptr;
    // std::next steps from the front, so the list type needs no index operator. The result points
    // into the list itself and lasts only as long as that entry.
    return &*std::next(list.entries.begin(), static_cast<std::ptrdiff_t>(index));
}

} // namespace

extern "C" {

const char* vandrel_status_text(vandrel_status status) noexcept {
    switch (status) {
    case VANDREL_OK: return "ok";
    case VANDREL_ERROR_INVALID_ARGUMENT: return "invalid argument";
    case VANDREL_ERROR_OUT_OF_MEMORY: return "out of memory";
    case VANDREL_ERROR_BUFFER_TOO_SMALL: return "buffer too small";
    case VANDREL_ERROR_INTERNAL: return "internal error";
    case VANDREL_ERROR_STORE_WRITE: return "can not update the registry";
    }
    // Reached by a number that is no enumerator, so the caller still gets a printable text.
    return "unknown status";
}

vandrel_status vandrel_list_create(vandrel_list** list) noexcept {
    if (list == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    *list = nullptr;
    // The handle is assigned only after the allocation has succeeded; if it throws, the caller
    // keeps the null set above and gets the out of memory status.
    return Guarded([&] {
        *list = std::make_unique<vandrel_list>().release();
        return VANDREL_OK;
    });
}

// Ownership returns to a unique_ptr, whose destructor frees the list with its entries.
void vandrel_list_free(vandrel_list* list) noexcept { std::unique_ptr<vandrel_list> owned(list); }

vandrel_status vandrel_list_size(const vandrel_list* list, size_t* size) noexcept {
    if (list == nullptr || size == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    *size = list->entries.size();
    return VANDREL_OK;
}

vandrel_status vandrel_list_get(const vandrel_list* list, size_t index, char* buffer, size_t buffer_size,
                                size_t* needed) noexcept {
    if (list == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    const std::string* entry = entry_at(*list, index);
    if (entry == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    // One byte is added for the NUL: "C:\a.exe" has 8 characters and needs 9.
    const std::size_t size = entry->size() + 1;
    // Written before the buffer is judged, so a call that fails on the buffer still reports the
    // size.
    if (needed != nullptr) *needed = size;
    if (buffer == nullptr && buffer_size != 0) return VANDREL_ERROR_INVALID_ARGUMENT;
    // The size needed is at least 1, so a null buffer with size 0 always returns here and never
    // reaches the memcpy.
    if (buffer_size < size) return VANDREL_ERROR_BUFFER_TOO_SMALL;
    // The copy goes by length, not up to the first NUL, so embedded NULs survive; the terminator
    // is added separately.
    std::memcpy(buffer, entry->data(), entry->size());
    buffer[entry->size()] = '\0';
    return VANDREL_OK;
}

vandrel_status vandrel_list_at(const vandrel_list* list, size_t index, const char** entry,
                               size_t* length) noexcept {
    if (list == nullptr || entry == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    const std::string* found = entry_at(*list, index);
    if (found == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    *entry = found->c_str();
    // The length lets a host see text behind an embedded NUL, where strlen would stop early.
    if (length != nullptr) *length = found->size();
    return VANDREL_OK;
}

vandrel_status vandrel_list_clear(vandrel_list* list) noexcept {
    if (list == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    // Only the entries go; the handle stays usable and can be filled again.
    list->entries.clear();
    return VANDREL_OK;
}

vandrel_status vandrel_list_append(vandrel_list* list, const char* entry) noexcept {
    if (list == nullptr || entry == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        // Duplicates and empty texts are appended like any other entry; UpdateList is the call
        // that looks at what the list already holds.
        list->entries.emplace_back(entry);
        return VANDREL_OK;
    });
}

vandrel_status vandrel_update_list(vandrel_list* list, const char* candidate) noexcept {
    if (list == nullptr || candidate == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        // The KString is built inside the guarded body, so running out of memory during the
        // conversion also becomes a status.
        UpdateList(list->entries, KString(candidate));
        return VANDREL_OK;
    });
}

vandrel_status vandrel_save_browser_path_list(const vandrel_list* list) noexcept {
    if (list == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        // Failed values come back as a count and not as an exception, so they give the store
        // status, while a throw is mapped by Guarded.
        return status_of_save(SaveBrowserPathListCounted(list->entries));
    });
}

vandrel_status vandrel_get_browser_path_list(vandrel_list* list) noexcept {
    if (list == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        // The count concerns only the storing, so entries already merged stay in the caller's list
        // when it is not 0.
        return status_of_save(GetBrowserPathListCounted(list->entries));
    });
}

vandrel_status vandrel_get_browser_version(const char* path, vandrel_browser* browser, vandrel_uint32* minor,
                                           int* minor_written) noexcept {
    if (path == nullptr || browser == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        // Zero could not serve as the marker, because it is a real result when the file name
        // decides.
        std::uint32_t value = kNoMinor;
        const BROWSER kind = GetBrowserVersion(path, &value);
        // Microsoft 4.72 leaves 72 here, so a minor was written; Microsoft 5 leaves the marker, so
        // none was.
        const bool written = value != kNoMinor;
        *browser = static_cast<vandrel_browser>(kind);
        // The outputs are filled only after GetBrowserVersion has returned, so an exception leaves
        // them all as they were.
        if (written && minor != nullptr) *minor = value;
        if (minor_written != nullptr) *minor_written = written ? 1 : 0;
        return VANDREL_OK;
    });
}

} // extern "C"
