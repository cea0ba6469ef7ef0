// The C interface of the browser inventory: a handle around the records of
// ListInstalledBrowsers, each field handed out as a NUL-terminated UTF-8 text.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "capi/guarded_call.h"
#include "vandrel_browsers.h"
#include "vandrel_c.h"

// Wraps one snapshot of the installed browsers in a heap object and serves it to C callers field
// by field. vandrel_browsers_find fills both vectors before it hands the handle out, and the
// readers take it as const, so the text pointers stay good until vandrel_browsers_free. The
// vectors run in parallel: found_by[i] belongs to records[i], and one bounds check covers both.
// The readers of a single record go through record_at, which turns a null handle and an index past
// the end into the same null result.
struct vandrel_browsers {
    std::vector<vandrel::InstalledBrowser> records;
    std::vector<std::string> found_by;  // each record's sources joined by ","
};

namespace {

// Hosts pass these as bare numbers: a field inserted in the middle would push
// VANDREL_FIELD_FOUND_BY from 7 to 8 and stop the build here.
static_assert(VANDREL_FIELD_PATH == 0 && VANDREL_FIELD_FOUND_BY == 7, "the field numbers are part of the interface");

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // The comma goes in front of a name, and only once there is text, so {"a", "b"} gives
        // "a,b" and an empty list gives an empty text.
        if (!text.empty()) text += ',';
        text += name;
    }
    return text;
}

const vandrel::InstalledBrowser* record_at(const vandrel_browsers* browsers, std::size_t index) {
    // The null test must come first, since the size is read through the handle. With 2 records,
    // index 2 already gives null.
    if (browsers == nullptr || index >= browsers->records.size()) return nullptr;
    return &browsers->records[index];
}

} // namespace

extern "C" {

vandrel_status vandrel_browsers_find(vandrel_browsers** browsers) noexcept {
    if (browsers == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    *browsers = nullptr;
    // The caller's handle is null by now, so an exception inside the body leaves it null.
    return vandrel::capi::Guarded([&] {
        // The unique_ptr owns the half-built inventory until release(), so a throw while listing
        // or joining frees it.
        auto found = std::make_unique<vandrel_browsers>();
        found->records = vandrel::ListInstalledBrowsers();
        found->found_by.reserve(found->records.size());
        // One text is pushed per record, in record order, which keeps the two vectors in step.
        for (const vandrel::InstalledBrowser& record : found->records) {
            found->found_by.push_back(joined(record.found_by));
        }
        *browsers = found.release();
        return VANDREL_OK;
    });
}

// The unique_ptr deletes the handle when it goes out of scope; null deletes nothing.
void vandrel_browsers_free(vandrel_browsers* browsers) noexcept { std::unique_ptr<vandrel_browsers> owned(browsers); }

vandrel_status vandrel_browsers_count(const vandrel_browsers* browsers, size_t* count) noexcept {
    if (browsers == nullptr || count == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    *count = browsers->records.size();
    return VANDREL_OK;
}

vandrel_status vandrel_browsers_text(const vandrel_browsers* browsers, size_t index, vandrel_browser_field field,
                                     const char** text) noexcept {
    const vandrel::InstalledBrowser* record = record_at(browsers, index);
    if (record == nullptr || text == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    switch (field) {
    case VANDREL_FIELD_PATH: *text = record->path.c_str(); return VANDREL_OK;
    case VANDREL_FIELD_FAMILY: *text = record->family.c_str(); return VANDREL_OK;
    case VANDREL_FIELD_NAME: *text = record->name.c_str(); return VANDREL_OK;
    case VANDREL_FIELD_CHANNEL: *text = record->channel.c_str(); return VANDREL_OK;
    case VANDREL_FIELD_VERSION: *text = record->version.c_str(); return VANDREL_OK;
    case VANDREL_FIELD_ARCH: *text = record->arch.c_str(); return VANDREL_OK;
    case VANDREL_FIELD_SCOPE: *text = record->scope.c_str(); return VANDREL_OK;
    // record_at has checked the index against records, and found_by has the same length.
    case VANDREL_FIELD_FOUND_BY: *text = browsers->found_by[index].c_str(); return VANDREL_OK;
    }
    // The switch has no default: a number outside the enumeration, which C callers can pass, ends
    // here with the caller's text pointer unchanged.
    return VANDREL_ERROR_INVALID_ARGUMENT;
}

vandrel_status vandrel_browsers_is_default(const vandrel_browsers* browsers, size_t index,
                                           int* is_default) noexcept {
    const vandrel::InstalledBrowser* record = record_at(browsers, index);
    if (record == nullptr || is_default == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    *is_default = record->is_default ? 1 : 0;
    return VANDREL_OK;
}

// The cast carries the number over unchanged, so it depends on the C and C++ browser numbers being
// equal, as vandrel_c.cpp asserts.
vandrel_status vandrel_browsers_classic(const vandrel_browsers* browsers, size_t index,
                                        vandrel_browser* browser) noexcept {
    const vandrel::InstalledBrowser* record = record_at(browsers, index);
    if (record == nullptr || browser == nullptr) return VANDREL_ERROR_INVALID_ARGUMENT;
    *browser = static_cast<vandrel_browser>(record->classic);
    return VANDREL_OK;
}

} // extern "C"
