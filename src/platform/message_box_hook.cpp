// The replaceable message box of the seam, on both builds.
#include "platform/win32_api.h"

#include <atomic>

namespace vandrel::platform {
namespace {

int CallMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}

std::atomic<MessageBoxFunction> current_function{&CallMessageBoxA};

} // namespace

int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return current_function.load()(owner, text, caption, type);
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
    return current_function.exchange(function != nullptr ? function : &CallMessageBoxA);
}

} // namespace vandrel::platform
