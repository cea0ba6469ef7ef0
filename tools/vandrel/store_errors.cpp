// Error boxes of the library turned into lines on standard error, and counted.
#include "store_errors.h"

#include <atomic>
#include <string>

#include "command_text.h"

#include "platform/win32_api.h"

namespace vandrel::tool {
namespace {

std::atomic<int> box_count{0};

int print_box(HWND, LPCSTR text, LPCSTR caption, UINT) {
    ++box_count;
    WriteError(std::string(caption != nullptr ? caption : "") + ": " + (text != nullptr ? text : "") + "\n");
    return IDOK;
}

} // namespace

StoreErrors::StoreErrors() {
    box_count = 0;
    vandrel::platform::SetMessageBoxFunction(&print_box);
}

StoreErrors::~StoreErrors() { vandrel::platform::SetMessageBoxFunction(nullptr); }

int StoreErrors::Count() const { return box_count; }

} // namespace vandrel::tool
